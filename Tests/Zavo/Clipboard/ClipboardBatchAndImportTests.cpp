/*
 * Tests what the clipboard history window does with checked records: which batch actions it
 * offers, how it inserts them as text or hands them to a task, and when it may close. Each test
 * fills the store, opens a controller through shown() and works it through its buttons, keys and
 * public methods. Changes reach the window through the event loop, hence settle() between most
 * actions and their checks. Rows are listed newest first, so row 0 is the record added last unless
 * pinning changes the order.
 */
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordEditor.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "ClipboardTestSupport.h"
#include "Kit/ActionButton.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

namespace zavo::test {
namespace {

class ClipboardBatchTest : public ClipboardWindowTest {
protected:
    // Opens a controller in its normal or its task import form. The attribute must be set before
    // the window is shown: Qt then treats it as visible without putting it on the screen.
    ClipboardHistoryController& shown(bool taskImport = false) {
        ClipboardHistoryController& window = makeController(nullptr, taskImport);
        window.window()->setAttribute(Qt::WA_DontShowOnScreen);
        window.showWindow();
        settle();
        return window;
    }
    // Leaves exactly the given visible rows checked. toggleChecked() flips a check, so the old
    // ones are removed first; otherwise a row that was already checked would end up unchecked. Row
    // numbers refer to the list as it is at the moment of the call.
    static void checkOnly(ClipboardHistoryController& window, const std::vector<int>& rows) {
        for (const auto& entry : window.checkedVisibleEntries())
            window.toggleChecked(entry.id);
        for (int row : rows)
            window.toggleChecked(window.visibleEntries()[std::size_t(row)].id);
    }
    // Packs a button's state into one text for the tables: "-" when hidden, "Trash" when usable,
    // "Trash(off)" when shown but disabled.
    static QString shown(const ActionButton* button) {
        return button->isHidden() ? QStringLiteral("-")
                                  : button->text() + (button->commandEnabled() ? "" : "(off)");
    }
};

TEST_F(ClipboardBatchTest, TheActionRowFollowsTheCheckedRecordsAndTheFilter) {
    addText("one");
    addText("two");
    addText("three");
    ClipboardHistoryController& window = shown();
    // The first two entries are the newest, "three" and "two", which leaves "one" at row 2 as the
    // only record without the flag.
    service->setFavorite({service->entries()[0], service->entries()[1]}, true);
    settle();

    // One checked record gets its actions in its own row, two or more get the bar, so inlineRow
    // and bar are never both true. Favorite turns into its opposite only if all checked records
    // are favourites, which is why checking all three still offers "Favorite".
    struct Case {
        const char* name;
        int segment;
        std::vector<int> rows;
        QString favorite, pin, restore, remove, count;
        Qt::CheckState all;
        bool inlineRow, bar;
    };
    // Rows newest first: "three" and "two" are favourites.
    const Case cases[] = {
        {"none", 0, {}, "Favorite(off)", "Pin(off)", "-", "Trash(off)", "", Qt::Unchecked, false, false},
        {"one", 0, {2}, "Favorite", "Pin", "-", "Trash", "Selected: 1", Qt::PartiallyChecked, true, false},
        {"two favourites",
         0,
         {0, 1},
         "Remove favorite",
         "Pin",
         "-",
         "Trash",
         "Selected: 2",
         Qt::PartiallyChecked,
         false,
         true},
        {"all", 0, {0, 1, 2}, "Favorite", "Pin", "-", "Trash", "Selected: 3", Qt::Checked, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.filters()->setCurrentIndex(c.segment);
        checkOnly(window, c.rows);
        EXPECT_EQ(shown(window.batchFavorite()), c.favorite);
        EXPECT_EQ(shown(window.batchPin()), c.pin);
        EXPECT_EQ(shown(window.batchRestore()), c.restore);
        EXPECT_EQ(shown(window.batchDelete()), c.remove);
        EXPECT_EQ(window.selectionCount()->isHidden() ? QString() : window.selectionCount()->text(), c.count);
        EXPECT_EQ(window.selectAllButton()->checkState(), c.all);
        EXPECT_EQ(window.clearSelectionButton()->isHidden(), c.rows.empty());
        EXPECT_EQ(window.inlineActionID().has_value(), c.inlineRow);
        EXPECT_EQ(window.batchActionHost()->isVisibleTo(window.window()), c.bar);
    }
    // The tooltip and the accessible name need a selection of two favourites, and the click below
    // then removes both flags.
    checkOnly(window, {0, 1});
    EXPECT_EQ(window.batchFavorite()->toolTip(), "Remove from favorites");
    EXPECT_EQ(window.batchActionHost()->accessibleName(), "Selected: 2");
    window.batchFavorite()->click();
    settle();
    EXPECT_FALSE(current(window.visibleEntries()[0].id).isFavorite) << "all favourites: the flag goes";
    // After the pin a pinned record leads the list, and since the checked records are now pinned
    // the button offers the opposite.
    checkOnly(window, {0, 2});
    window.batchPin()->click();
    settle();
    EXPECT_EQ(window.visibleEntries().front().isPinned, true);
    EXPECT_EQ(window.batchPin()->text(), "Unpin record");

    // In the recycle bin: restore instead of favourite and pin, and a permanent delete.
    answer = 1;
    // All three records go to the recycle bin here, the number that the counts at the end start
    // from.
    window.selectAllVisible();
    window.batchDelete()->click();
    settle();
    window.filters()->setCurrentIndex(5);
    checkOnly(window, {0});
    EXPECT_EQ(shown(window.batchFavorite()), "-");
    EXPECT_EQ(shown(window.batchPin()), "-");
    EXPECT_EQ(shown(window.batchRestore()), "Restore");
    EXPECT_EQ(shown(window.batchDelete()), "Delete");
    EXPECT_EQ(window.batchDelete()->toolTip(), "Delete permanently");
    EXPECT_EQ(window.batchRestore()->toolTip(), "Restore record");
    // Called directly because the button is hidden in the recycle bin: the action itself has to
    // refuse, not just its button.
    window.favoriteSelection();
    settle();
    EXPECT_FALSE(current(window.visibleEntries()[0].id).isFavorite) << "recycled records take no flags";
    window.batchRestore()->click();
    settle();
    // Three were deleted and one restored, so two remain in the bin and one is back in the list.
    EXPECT_EQ(service->trashedEntries().size(), 2u);
    EXPECT_EQ(service->entries().size(), 1u);
}

TEST_F(ClipboardBatchTest, ThePickerImportsUpTo32RecordsAndATextHostOnlyText) {
    // Added first, the image ends up as the last row, behind the 33 texts.
    addImage();
    for (int i = 0; i < 33; ++i)
        addText("t" + std::to_string(i));
    ClipboardHistoryController& picker = shown(true);
    ActionButton* apply = picker.applyTextButton();
    // The handler does nothing; it only has to be set for the picker to count as one that takes
    // whole records.
    picker.onImportSelection = [](auto, auto, Completion<bool>) {
    };
    // This filter leaves out the image, so selecting all checks 33 records, one above the limit.
    picker.filters()->setCurrentIndex(1);
    picker.selectAllVisible();
    EXPECT_FALSE(apply->commandEnabled()) << "33 records";
    EXPECT_EQ(apply->toolTip(), "Select up to 32 records per import.");
    EXPECT_FALSE(picker.batchActionHost()->isVisibleTo(picker.window())) << "no action row in the picker";
    EXPECT_FALSE(picker.inlineActionID());
    picker.toggleChecked(picker.visibleEntries()[0].id);
    EXPECT_TRUE(apply->commandEnabled()) << "32 records";
    EXPECT_EQ(apply->toolTip(), "Select text or images below, then import them into your original task. "
                                "Return to editing leaves the task unchanged.");

    // A host that only takes text: an image among the checks disables the import.
    picker.onImportSelection = nullptr;
    picker.onInsertText = [](const QString&) {
    };
    // Changing the handlers does not by itself update the button, so the test asks for it.
    picker.refreshBatchActions();
    EXPECT_TRUE(apply->commandEnabled());
    picker.filters()->setCurrentIndex(0);
    // One text is unchecked and the image checked, so the count stays at 32 and only the image can
    // be the reason for the disabled import.
    picker.toggleChecked(picker.visibleEntries()[1].id);
    picker.toggleChecked(picker.visibleEntries().back().id);
    ASSERT_EQ(picker.checkedVisibleEntries().size(), 32u);
    ASSERT_EQ(picker.checkedVisibleEntries().back().kind, ClipboardContentKind::image);
    EXPECT_FALSE(apply->commandEnabled());
}

TEST_F(ClipboardBatchTest, DirectInsertionJoinsTextsUpToAMegabyte) {
    addText("a");
    addText("b");
    addImage();
    ClipboardHistoryController& window = shown();
    QStringList inserted;
    window.onInsertText = [&](const QString& text) {
        inserted << text;
    };
    // The image is row 0, "b" row 1 and "a" row 2, so the joined text starts with the newer
    // record.
    checkOnly(window, {1, 2});
    window.applySelectedText();
    ASSERT_EQ(inserted, QStringList{"b\na"}) << "list order, one line feed between";

    checkOnly(window, {0, 1});
    window.applySelectedText();
    EXPECT_EQ(inserted.size(), 1) << "an image among the checks: nothing";

    addText(std::string(600'000, 'x'));
    addText(std::string(400'000, 'y'));
    // The two new texts are now rows 0 and 1. With the line feed between them they come to 600,000
    // + 400,000 + 1 = 1,000,001 bytes, one more than a megabyte of 1,000,000.
    checkOnly(window, {0, 1});
    window.applySelectedText();
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(window.status()->text(), "Clipboard text exceeds the 1 MB limit.");
}

TEST_F(ClipboardBatchTest, AnImportEndsSilentlyWhenCancelledClosedOrPresentedAnew) {
    addText("text");
    const auto image = addImage();
    ClipboardHistoryController& picker = shown(true);
    int handed = 0;
    // Counts the handovers and reports success at once. The count must stay at 0 throughout, since
    // each import here is interrupted or fails.
    picker.onImportSelection = [&](auto, auto, Completion<bool> done) {
        ++handed;
        done(AsyncResult<bool>::success(true));
    };
    struct Interruption {
        const char* name;
        std::function<void(ClipboardHistoryController&)> act;
        // Cancelling ends the import but not the presentation, while closing or presenting anew
        // ends both.
        bool stillSamePresentation;
    };
    const Interruption interruptions[] = {
        {"cancelled", [](ClipboardHistoryController& w) { w.cancelImport(); }, true},
        {"closed", [](ClipboardHistoryController& w) { w.window()->close(); }, false},
        {"presented anew", [](ClipboardHistoryController& w) { w.beginTaskImportPresentation(); }, false},
    };
    for (const Interruption& interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        picker.beginTaskImportPresentation();
        picker.showWindow();
        settle();
        picker.selectAllVisible();
        picker.applySelectedText();
        // Reading the image takes a turn of the event loop, so until events run the import is open
        // and can be interrupted.
        ASSERT_TRUE(picker.importing()) << "the image is still being read";
        // Yields a function tied to the present presentation, to be asked later whether that
        // presentation still stands.
        const auto validity = picker.captureImageEditorValidity();
        interruption.act(picker);
        // Gives the image read time to finish, so a late result that was still passed on would
        // show up in the count.
        QTest::qWait(30);
        settle();
        EXPECT_EQ(handed, 0);
        EXPECT_FALSE(picker.importing());
        EXPECT_NE(picker.status()->text(), "Importing selection…");
        // Shown again first, so that a false answer below comes from the ended presentation and
        // not just from a hidden window.
        picker.showWindow();
        EXPECT_EQ(validity(), interruption.stillSamePresentation) << "even with the window shown again";
    }

    // A checked image moved to the recycle bin from another window while it is read: the store's error.
    picker.beginTaskImportPresentation();
    picker.showWindow();
    settle();
    picker.toggleChecked(image.id);
    picker.applySelectedText();
    ASSERT_TRUE(picker.importing());
    // Goes through the service, as another window would, while the picker is still waiting for the
    // image.
    service->deleteRecords({current(image.id)});
    ASSERT_TRUE(spinUntil([&] { return !picker.importing(); }));
    settle();
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(picker.status()->text().isEmpty());
    EXPECT_NE(picker.status()->text(), "Importing selection…");
    // The next part checks the same image in the list, so it has to leave the recycle bin first.
    service->restore({current(image.id)});
    settle();

    // A checked image whose file vanished: the store's error in the status line, nothing handed over.
    picker.beginTaskImportPresentation();
    picker.showWindow();
    settle();
    // The record stays in the list and can be checked; only reading its file fails.
    QFile::remove(folder.filePath(QString::fromStdString(*image.imageFileName)));
    picker.toggleChecked(image.id);
    picker.applySelectedText();
    ASSERT_TRUE(spinUntil([&] { return !picker.importing(); }));
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(picker.status()->text().isEmpty());
}

TEST_F(ClipboardBatchTest, ReturningAndClosingWaitForSheetsAndCompositions) {
    addText("text");
    ClipboardHistoryController& picker = shown(true);
    int returns = 0;
    picker.setOnReturnToTask([&] { ++returns; });
    picker.window()->activateWindow();

    // A composition in the search field: no completion, no return, a toast.
    picker.search()->setFocus();
    // A preedit text without a commit, as an input method sends it while the user is still
    // composing.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(picker.search(), &composing);
    EXPECT_FALSE(picker.canCompleteImport());
    QTest::keyClick(picker.search(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isWindowClosed());
    EXPECT_EQ(returns, 0);
    EXPECT_TRUE(warnings.contains("Finish composing text first"));
    // An empty preedit text ends the composition, after which the import may be completed again.
    QInputMethodEvent committed(QString(), {});
    QCoreApplication::sendEvent(picker.search(), &committed);
    EXPECT_TRUE(picker.canCompleteImport());

    // Under a sheet nothing happens.
    picker.editRecord(std::nullopt);
    ASSERT_TRUE(picker.editor());
    picker.returnToOrigin();
    // A refused close event makes close() return false.
    EXPECT_FALSE(picker.window()->close()) << "the picker keeps its window under a sheet";
    EXPECT_EQ(returns, 0);
    // The qualified name calls QDialog's own reject() and passes over any override in the editor's
    // class, so the sheet ends without further questions.
    picker.editor()->QDialog::reject();
    QCoreApplication::processEvents();

    // Escape closes the picker, and closing it returns to the task.
    QTest::keyClick(picker.table(), Qt::Key_Escape);
    // The same key was refused during the composition; with neither a composition nor a sheet in
    // the way it closes the window, and the return is reported exactly once.
    EXPECT_TRUE(picker.isWindowClosed());
    EXPECT_EQ(returns, 1);

    // The ordinary window without a task: Escape cancels an import and does nothing more.
    ClipboardHistoryController& window = shown();
    // There is no task to go back to, so the call must leave the window open.
    window.returnToOrigin();
    EXPECT_FALSE(window.isWindowClosed());
}

} // namespace
} // namespace zavo::test
