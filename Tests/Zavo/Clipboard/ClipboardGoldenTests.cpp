/*
 * Renders the clipboard page, the task picker, the record editor and single rows off screen and
 * compares each with a stored reference picture. A test chooses the language, fills the store
 * through the shared service, waits with settle(), builds its widget, applies a light or dark
 * palette, then grabs it and hands the image to expectMatchesGolden. The picture's name comes from
 * the test parameter, so every language and look has a reference of its own. The time zone and the
 * language are set before anything is drawn, because both show in the pictures.
 */
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordEditor.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "ClipboardTestSupport.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/ProductPalette.h"

#include <QLineEdit>
#include <QTabBar>
#include <ctime>

namespace zavo::test {
namespace {

// One run of the page, picker and editor tests. languageName and dark also end up in the
// reference's name, so changing either points the test at another picture.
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
        // Setting the variable alone is not enough: tzset() makes the C library read TZ again.
        tzset();
    }
    // For example, "wide" with the Chinese dark case gives "clipboard/wide-zh-dark".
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
    // The tags are added after creation. Each of these commands is followed by settle(), so that
    // current() reads the record as the previous command left it and not the copy addText
    // returned.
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
    // One window serves both sizes, so the second pass also covers the change from the wide layout
    // to the narrow one.
    for (const auto& [size, what] :
         {std::pair{QSize(1000, 1100), "wide"}, std::pair{QSize(500, 1400), "narrow"}}) {
        window.window()->resize(size);
        window.showWindow();
        settle();
        QCoreApplication::processEvents();
        // The favourite is pinned and therefore first, although two records were added after it.
        // If another record had the focus, the preview in the picture would be the wrong one.
        ASSERT_EQ(window.selectedID(), favourite.id);
        if (std::string(what) == "wide") {
            EXPECT_TRUE(window.filters()->isVisible()) << "segments while their labels fit";
        }
        // The grab's pixel format can depend on the platform; a fixed format gives the comparison
        // the same layout everywhere.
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
    // The handler ignores its completion, which is enough here because the test checks records but
    // never starts the import.
    picker.onImportSelection = [](auto, auto, Completion<bool>) {
    };
    picker.window()->resize(880, 680);
    picker.beginTaskImportPresentation();
    picker.showWindow();
    settle();
    // The text checked last is the one previewed: no image load to wait for.
    picker.toggleChecked(picker.visibleEntries()[1].id);
    // Newest come first: index 1 is the image, index 0 the mixed-script text.
    picker.toggleChecked(picker.visibleEntries()[0].id);
    QCoreApplication::processEvents();
    const QImage picture = picker.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, name("picker"));
}

// Builds the editor directly on a stored record, without a history window, and shows it with its
// error line so that one picture covers both.
TEST_P(ClipboardGoldenTest, EditorMatchesItsReference) {
    localizer().setChoice(GetParam().language);
    const auto record = addText("Line one\nLine two", "Shopping list");
    // Title and text are the same as before; the update is there to give the record its two tags.
    service->update(record, "Shopping list", std::string("Line one\nLine two"),
                    std::vector<std::string>{"home", "weekly"}, [](bool) {});
    settle();
    // Declared before the editor on purpose: locals are destroyed in reverse order, so the editor
    // leaves its parent first. The other way round, the parent would try to delete a child that
    // lives on the stack.
    QWidget parent;
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    ProductPalette::applyAppearance(&parent, GetParam().dark);
    ClipboardRecordEditor editor(current(record.id), &parent);
    editor.setAttribute(Qt::WA_DontShowOnScreen);
    editor.show();
    // The message is a fixed literal, so the same English words are passed in all six cases.
    editor.showError(QStringLiteral("Enter text before saving."));
    QCoreApplication::processEvents();
    const QImage picture = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, name("editor"));
}

// The ordinary window at its default and at its minimum size, and the one checked record's row with its
// inline actions in each of its states, in each language (light appearance).
class ClipboardSizeGoldenTest : public ClipboardWindowTest,
                                public ::testing::WithParamInterface<std::pair<LocaleChoice, const char*>> {
protected:
    ClipboardSizeGoldenTest() {
        qputenv("TZ", "UTC");
        tzset();
        localizer().setChoice(GetParam().first);
    }
    // The name carries no look, since shownAt() draws in the light one only: "row-plain" in Thai
    // gives "clipboard/row-plain-th".
    QString name(const QString& what) const {
        return QStringLiteral("clipboard/%1-%2").arg(what, QString::fromLatin1(GetParam().second));
    }
    ClipboardHistoryController& shownAt(QSize size) {
        ClipboardHistoryController& window = makeController();
        window.window()->setAttribute(Qt::WA_DontShowOnScreen);
        ProductPalette::applyAppearance(window.window(), false);
        // The size is set before the window shows, so its first layout is already the one to be
        // drawn.
        window.window()->resize(size);
        window.showWindow();
        settle();
        QCoreApplication::processEvents();
        return window;
    }
};

TEST_P(ClipboardSizeGoldenTest, WindowAtItsDefaultAndMinimumSizes) {
    for (int i = 0; i < 6; ++i)
        addText("Record " + std::to_string(i + 1) + " of the history\nwith a second line");
    ClipboardHistoryController& window = shownAt(QSize(1000, 660));
    // The second picture takes its size from this minimum, so a changed minimum is reported here
    // as well as by a picture that no longer matches.
    EXPECT_EQ(window.window()->minimumSize(), QSize(500, 520));
    const QImage normal = window.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(normal, name(QStringLiteral("default-size")));
    window.window()->resize(window.window()->minimumSize());
    QCoreApplication::processEvents();
    const QImage smallest = window.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(smallest, name(QStringLiteral("minimum-size")));
}

// The row is drawn right after each command, without any other relayout: its buttons show their new titles
// and images at once, and they fit the row without scrolling.
TEST_P(ClipboardSizeGoldenTest, InlineActionsTakeTheirFinalTitlesAtOnce) {
    const auto record = addText("Release checklist: build, test, sign, publish", "Release checklist");
    ClipboardHistoryController& window = shownAt(QSize(1000, 660));
    // Nothing is toggled before this: showing the window focuses and checks its first record,
    // which is enough to bring the actions into the row.
    ASSERT_EQ(window.inlineActionID(), record.id);
    const auto row = [&](const char* state) {
        QCoreApplication::processEvents();
        ClipboardRecordActions* bar = window.batchActions();
        // Pairs each button with the frame computed for it. An empty list ends the lambda here,
        // before last() is called on it.
        const auto frames = bar->metrics();
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_LE(frames.last().second.right(), bar->width()) << state << ": the buttons fit the row";
        // The frames are fractional and widget geometry is whole pixels. toAlignedRect() rounds
        // outwards: left 10.4 and right 30.6 become 10 and 31.
        for (const auto& [button, frame] : frames)
            EXPECT_EQ(button->geometry(), frame.toAlignedRect()) << state;
        QWidget* list = window.table()->viewport();
        // Only the top and height of the cell are used; the grab spans the whole viewport width,
        // so all columns of the row are in the picture.
        const QRect cell = window.table()->visualRect(window.table()->model()->index(0, 0));
        const QImage picture = list->grab(QRect(0, cell.top(), list->width(), cell.height()))
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
        expectMatchesGolden(picture, name(QStringLiteral("row-") + QString::fromLatin1(state)));
    };
    row("plain");
    window.batchFavorite()->performClick();
    settle();
    window.batchPin()->performClick();
    settle();
    ASSERT_TRUE(current(record.id).isFavorite && current(record.id).isPinned);
    row("favorite-pinned");
    // Answers the question with its second button, Delete; 0 would be Cancel.
    answer = 1;
    window.batchDelete()->performClick();
    settle();
    ASSERT_TRUE(current(record.id).isInTrash());
    // The recycled record is listed under this filter, where it has to be checked again before its
    // row hosts the actions.
    window.filters()->setCurrentIndex(5);
    window.toggleChecked(record.id);
    ASSERT_EQ(window.inlineActionID(), record.id);
    row("recycled");
}

// Five pictures per language, two window sizes and three row states, make 15 references.
INSTANTIATE_TEST_SUITE_P(Languages, ClipboardSizeGoldenTest,
                         ::testing::Values(std::pair{LocaleChoice::english, "en"},
                                           std::pair{LocaleChoice::chinese, "zh"},
                                           std::pair{LocaleChoice::thai, "th"}));

// Four pictures per case (wide, narrow, picker, editor) make 24 references.
INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, ClipboardGoldenTest,
                         ::testing::Values(LookCase{LocaleChoice::english, "en", false},
                                           LookCase{LocaleChoice::english, "en", true},
                                           LookCase{LocaleChoice::chinese, "zh", false},
                                           LookCase{LocaleChoice::chinese, "zh", true},
                                           LookCase{LocaleChoice::thai, "th", false},
                                           LookCase{LocaleChoice::thai, "th", true}));

} // namespace
} // namespace zavo::test
