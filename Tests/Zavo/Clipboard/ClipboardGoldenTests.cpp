#include "Clipboard/ClipboardRecordEditor.h"
#include "ClipboardTestSupport.h"
#include "GoldenImage.h"
#include "Kit/ProductPalette.h"

#include <QLineEdit>
#include <QTabBar>
#include <ctime>

namespace zavo::test {
namespace {

struct LookCase {
    LocaleChoice language;
    const char* languageName;
    bool dark;
};

class ClipboardGoldenTest : public ClipboardWindowTest, public ::testing::WithParamInterface<LookCase> {
protected:
    ClipboardGoldenTest() {
        // Dates show in local time: one zone for every machine.
        qputenv("TZ", "UTC");
        tzset();
    }
    QString name(const char* what) const {
        const LookCase& c = GetParam();
        return QStringLiteral("clipboard/%1-%2-%3")
            .arg(QString::fromLatin1(what), QString::fromLatin1(c.languageName),
                 c.dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
};

// The whole page over a text record, an image record, a pinned favourite with tags and a long mixed-script
// record: the first record focused in the preview. Wide, the list and the preview stand side by side under
// the filter's segments; narrow, they stack under its pop-up.
TEST_P(ClipboardGoldenTest, PageMatchesItsReferenceWideAndNarrow) {
    localizer().setChoice(GetParam().language);
    addText("Meeting notes\nsecond line of the notes", "");
    const auto favourite = addText("Release checklist: build, test, sign, publish", "Release checklist");
    addImage(640, 480);
    addText("สวัสดี 你好 hello — a line long enough to be cut at the end of the summary label when the row is "
            "narrow");
    service->update(favourite, "Release checklist", std::nullopt, std::vector<std::string>{"work", "release"},
                    [](bool) {});
    settle();
    service->setFavorite({current(favourite.id)}, true);
    settle();
    service->setPinned({current(favourite.id)}, true);
    settle();

    ClipboardHistoryController& window = makeController();
    window.window()->setAttribute(Qt::WA_DontShowOnScreen);
    ProductPalette::applyAppearance(window.window(), GetParam().dark);
    for (const auto& [size, what] :
         {std::pair{QSize(1000, 1100), "wide"}, std::pair{QSize(500, 1400), "narrow"}}) {
        window.window()->resize(size);
        window.showWindow();
        settle();
        QCoreApplication::processEvents();
        ASSERT_EQ(window.selectedID(), favourite.id);
        if (std::string(what) == "wide") {
            EXPECT_TRUE(window.filters()->isVisible()) << "segments while their labels fit";
        }
        const QImage picture = window.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        expectMatchesGolden(picture, name(what));
    }
}

// The task's picker over a text, an image and a long mixed-script record, two of them checked: its heading,
// hint, three filters and the footer with the count and the import button.
TEST_P(ClipboardGoldenTest, PickerMatchesItsReference) {
    localizer().setChoice(GetParam().language);
    addText("Meeting notes\nsecond line of the notes", "");
    addImage(640, 480);
    addText("สวัสดี 你好 hello — a line long enough to be cut at the end of the summary label", "");
    ClipboardHistoryController& picker = makeController(nullptr, true);
    picker.window()->setAttribute(Qt::WA_DontShowOnScreen);
    ProductPalette::applyAppearance(picker.window(), GetParam().dark);
    picker.onImportSelection = [](auto, auto, Completion<bool>) {
    };
    picker.window()->resize(880, 680);
    picker.beginTaskImportPresentation();
    picker.showWindow();
    settle();
    // The text checked last is the one previewed: no image load to wait for.
    picker.toggleChecked(picker.visibleEntries()[1].id);
    picker.toggleChecked(picker.visibleEntries()[0].id);
    QCoreApplication::processEvents();
    const QImage picture = picker.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, name("picker"));
}

TEST_P(ClipboardGoldenTest, EditorMatchesItsReference) {
    localizer().setChoice(GetParam().language);
    const auto record = addText("Line one\nLine two", "Shopping list");
    service->update(record, "Shopping list", std::string("Line one\nLine two"),
                    std::vector<std::string>{"home", "weekly"}, [](bool) {});
    settle();
    QWidget parent;
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    ProductPalette::applyAppearance(&parent, GetParam().dark);
    ClipboardRecordEditor editor(current(record.id), &parent);
    editor.setAttribute(Qt::WA_DontShowOnScreen);
    editor.show();
    editor.showError(QStringLiteral("Enter text before saving."));
    QCoreApplication::processEvents();
    const QImage picture = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, name("editor"));
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, ClipboardGoldenTest,
                         ::testing::Values(LookCase{LocaleChoice::english, "en", false},
                                           LookCase{LocaleChoice::english, "en", true},
                                           LookCase{LocaleChoice::chinese, "zh", false},
                                           LookCase{LocaleChoice::chinese, "zh", true},
                                           LookCase{LocaleChoice::thai, "th", false},
                                           LookCase{LocaleChoice::thai, "th", true}));

} // namespace
} // namespace zavo::test
