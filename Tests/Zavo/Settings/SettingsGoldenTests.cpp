/*
 * Compares pictures of whole settings pages, and of the restore dialog, with stored references.
 * pageCases() lists the pages, and pageName() turns a case into its reference name and, reshaped,
 * its test name. Both tests set the language before open() builds the page, then apply the light
 * appearance and settle before they grab, so that pending layout work is done by the time the
 * picture is taken.
 */
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/ProductPalette.h"
#include "SettingsTestSupport.h"

#include <QDialog>

namespace zavo::test {
namespace {

struct PageCase {
    SettingsController::Category category;
    LocaleChoice language;
    const char* languageName;
    int width;
};

class SettingsGoldenTest : public SettingsTest, public ::testing::WithParamInterface<PageCase> {};

// A width of 560 adds nothing and a greater one adds "-wide": the general page in Chinese is
// settings/general-zh at 560 and settings/general-zh-wide at 780. Without the suffix the two would
// share one reference.
QString pageName(const PageCase& c) {
    return QStringLiteral("settings/%1-%2%3")
        .arg(SettingsController::rawValue(c.category).toLower(), QString::fromLatin1(c.languageName),
             c.width > 560 ? QStringLiteral("-wide") : QString());
}

// The whole page, scrolled to the top, as the window shows it.
TEST_P(SettingsGoldenTest, PageMatchesItsReference) {
    const PageCase& c = GetParam();
    localizer().setChoice(c.language);
    window.resize(c.width, 900);
    open(c.category);
    ProductPalette::applyAppearance(&window, false);
    settle();
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, pageName(c));
}

std::vector<PageCase> pageCases() {
    std::vector<PageCase> cases;
    const std::vector<std::pair<LocaleChoice, const char*>> languages{
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    for (const auto& [language, name] : languages) {
        for (SettingsController::Category category : SettingsController::categories())
            cases.push_back({category, language, name, 560});
        // Wide enough for the General page's two columns.
        cases.push_back({SettingsController::Category::general, language, name, 780});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(PagesAndLanguages, SettingsGoldenTest, ::testing::ValuesIn(pageCases()),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             // Drops the nine characters of "settings/" and turns hyphens into
                             // underscores, because GoogleTest takes only letters, digits and
                             // underscores in a test name: settings/general-zh-wide becomes
                             // general_zh_wide.
                             QString name = pageName(info.param).mid(9);
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

class SettingsRestoreGoldenTest : public SettingsTest,
                                  public ::testing::WithParamInterface<std::pair<LocaleChoice, const char*>> {
};

TEST_P(SettingsRestoreGoldenTest, DialogMatchesItsReference) {
    localizer().setChoice(GetParam().first);
    open(Category::general);
    // The test looks for the dialog after this call returns, so the click must not wait in a
    // nested event loop until the dialog closes. The lookup goes by name among the window's
    // descendants.
    find<ActionButton>(QStringLiteral("settings-initialize"))->performClick();
    settle();
    auto* dialog = find<QDialog>(QStringLiteral("settings-restore-dialog"));
    ASSERT_NE(dialog, nullptr);
    ProductPalette::applyAppearance(dialog, false);
    settle();
    const QImage picture = dialog->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture,
                        QStringLiteral("settings/restore-%1").arg(QString::fromLatin1(GetParam().second)));
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsRestoreGoldenTest,
                         ::testing::Values(std::pair{LocaleChoice::english, "en"},
                                           std::pair{LocaleChoice::chinese, "zh"},
                                           std::pair{LocaleChoice::thai, "th"}));

} // namespace
} // namespace zavo::test
