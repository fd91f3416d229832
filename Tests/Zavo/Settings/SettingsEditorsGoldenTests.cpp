/*
 * Draws two settings editors off screen and compares each picture with a stored reference, once
 * per language and appearance. The fixture's constructor fixes the time zone and the language
 * before a test body builds its editor, since both can show in the picture. Each test then hands
 * its editor to picture(), which lays it out on a temporary page of the wanted width, and compares
 * the image under a name made from the same case.
 */
#include "GoldenImage.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "KitTestSupport.h"
#include "Output/OutputPreferences.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/OutputSettingsView.h"

#include <QVBoxLayout>
#include <ctime>
#include <memory>

namespace zavo::test {
namespace {

struct LookCase {
    LocaleChoice language;
    const char* languageName;
    bool dark;
};

class SettingsEditorsGoldenTest : public KitTest, public ::testing::WithParamInterface<LookCase> {
protected:
    SettingsEditorsGoldenTest() {
        // The example file name shows a local time: one zone for every machine.
        qputenv("TZ", "UTC");
        // Setting the variable alone may not reach a C library that has already read its zone;
        // tzset makes it read TZ again.
        tzset();
        localizer().setChoice(GetParam().language);
    }

    // For "output-editor" in the dark English case this gives Settings/output-editor-en-dark, so
    // the six cases keep separate references.
    QString name(const char* what) const {
        const LookCase& c = GetParam();
        return QStringLiteral("Settings/%1-%2-%3")
            .arg(QString::fromLatin1(what), QString::fromLatin1(c.languageName),
                 c.dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    // The editor on a settings page of the appearance, as wide as the settings window shows it.
    QImage picture(QWidget* editor, int width) {
        ProductPageView page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        ProductPalette::applyAppearance(&page, GetParam().dark);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(18, 18, 18, 18);
        layout->addWidget(editor);
        layout->addStretch();
        page.setFixedWidth(width);
        page.show();
        QCoreApplication::processEvents();
        // Wrapped text makes the height depend on the width, so it is asked for once the page is
        // shown and its events have run. This resize can itself change what the children need,
        // hence the second pass, which takes the size hint if that is taller.
        page.resize(width, page.layout()->totalHeightForWidth(width));
        QCoreApplication::processEvents();
        page.resize(width, std::max(page.layout()->totalHeightForWidth(width), page.sizeHint().height()));
        QCoreApplication::processEvents();
        QImage image = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The layout made the page the editor's parent, while the caller's unique_ptr owns it.
        // Without this the page would delete the editor on return and the pointer would delete it
        // again.
        editor->setParent(nullptr);
        return image;
    }
};

TEST_P(SettingsEditorsGoldenTest, OutputEditorMatchesItsReference) {
    OutputPreferences::Services services;
    services.chooseFolderPanel = [](QWidget*, const QString&) {
        return std::optional<QString>();
    };
    OutputPreferences preferences(defaults, &localizer(), services);
    ImageOutputOptions options;
    options.format = ImageOutputFormat::jpeg;
    options.quality = 0.85;
    options.scale = ImageOutputScale::custom;
    // 1280 by 720 has the 16:9 shape of the 1920 by 1080 source below, in keeping with the locked
    // aspect.
    options.customWidth = 1280;
    options.customHeight = 720;
    options.aspectLocked = true;
    preferences.setOptions(options);
    OutputSettingsConfiguration configuration;
    configuration.source = [] {
        return std::optional(OutputSettingsSource{{1920, 1080}, std::nullopt});
    };
    configuration.availableFormats = std::vector<ImageOutputFormat>{
        ImageOutputFormat::png, ImageOutputFormat::jpeg, ImageOutputFormat::tiff,
        ImageOutputFormat::bmp, ImageOutputFormat::pdf,  ImageOutputFormat::webp};
    // A fixed moment keeps the example file name the same on every run.
    configuration.now = [] {
        return Date(0);
    };
    auto view = std::make_unique<OutputSettingsView>(preferences, configuration);
    expectMatchesGolden(picture(view.get(), 480), name("output-editor"));
}

TEST_P(SettingsEditorsGoldenTest, FrameEditorMatchesItsReference) {
    const ImageFrameStyle frame(InkColor(0.9, 0.2, 0.2, 1), 6, 0.8, InkColor::white(), 2,
                                ImageFramePlacement::outside);
    auto editor = std::make_unique<LiveCaptureFrameSettings>(frame, [](const auto&) { return true; });
    expectMatchesGolden(picture(editor.get(), 480), name("frame-editor"));
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, SettingsEditorsGoldenTest,
                         ::testing::Values(LookCase{LocaleChoice::english, "en", false},
                                           LookCase{LocaleChoice::english, "en", true},
                                           LookCase{LocaleChoice::chinese, "zh", false},
                                           LookCase{LocaleChoice::chinese, "zh", true},
                                           LookCase{LocaleChoice::thai, "th", false},
                                           LookCase{LocaleChoice::thai, "th", true}));

} // namespace
} // namespace zavo::test
