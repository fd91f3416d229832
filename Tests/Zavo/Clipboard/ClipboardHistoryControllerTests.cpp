/*
 * Drives the clipboard history window through its controller and checks what focusing, checking,
 * keys, deleting, importing and opening an image lead to. Records enter through the shared
 * service, settle() waits for its work, and the results are read from the controller, its table,
 * the service and the recorded alerts. The fixture's answer chooses the button that closes the
 * next question, so it is set before the call that asks. Loads that finish later are awaited with
 * spinUntil, and some tests close the window in the middle of one to see that nothing is delivered
 * afterwards.
 */
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "ClipboardStore/ClipboardHistoryError.h"
#include "ClipboardTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace zavo::test {
namespace {

class ClipboardHistoryControllerTest : public ClipboardWindowTest {
protected:
    // A shown window of its own with `count` text records, newest first.
    ClipboardHistoryController& shownWindow(int count) {
        // With a count of 3 the list reads "record 2", "record 1", "record 0". With 0 nothing is
        // added and the window shows what the test stored itself.
        for (int i = 0; i < count; ++i)
            addText("record " + std::to_string(i));
        ClipboardHistoryController& window = makeController();
        window.window()->setAttribute(Qt::WA_DontShowOnScreen);
        window.showWindow();
        settle();
        return window;
    }
    static int rowHeight(ClipboardHistoryController& window, int row) {
        return window.table()->rowHeight(row);
    }
};

// The host and the task flag choose the form: a host alone gives the embedded page, the flag gives
// the picker in a window of its own even when a host is passed, and neither gives the ordinary
// window.
TEST_F(ClipboardHistoryControllerTest, ComesInThreeForms) {
    QWidget host;
    // Remembered so the test can tell that embedding the page does not move the host under another
    // parent.
    const QWidget* hostParent = host.parentWidget();
    ClipboardHistoryController& page = makeController(&host, false);
    EXPECT_TRUE(page.embedded());
    EXPECT_EQ(page.window(), &host);
    EXPECT_EQ(page.pageContent()->parentWidget(), nullptr) << "the host's contents stay its own";
    EXPECT_EQ(host.parentWidget(), hostParent);

    ClipboardHistoryController& picker = makeController(&host, true);
    EXPECT_FALSE(picker.embedded());
    ASSERT_NE(picker.window(), &host);
    EXPECT_EQ(picker.window()->objectName(), "clipboard-task-import");
    EXPECT_EQ(picker.window()->size(), QSize(880, 680));

    ClipboardHistoryController& own = makeController();
    EXPECT_EQ(own.window()->objectName(), "clipboard-history");
    EXPECT_EQ(own.window()->size(), QSize(1000, 660));
    EXPECT_EQ(own.window()->minimumSize(), QSize(500, 520));
    EXPECT_EQ(own.window()->windowTitle(), QStringLiteral("Zavo · Clipboard history"));
}

TEST_F(ClipboardHistoryControllerTest, RefreshesOnlyForItsOwnServiceAndOrdersPinnedThenNewest) {
    const auto old = addText("old");
    addText("new");
    ClipboardHistoryController& window = makeController();
    window.refresh();
    // No refresh() follows, so the new order can only come from the service's own notice. The
    // older record has to overtake the newer one by being pinned.
    service->setPinned({old}, true);
    settle();
    ASSERT_EQ(window.visibleEntries().size(), 2u);
    EXPECT_EQ(window.visibleEntries().front().id, old.id)
        << "refreshed on the service's notice; pinned first";

    addText("third");
    const std::size_t before = window.visibleEntries().size();
    // Only the address matters: it stands for a sender that is not this window's service, and its
    // notice must leave the list as it was.
    int other = 0;
    center.post(QString::fromLatin1(ClipboardHistoryService::didChangeNotification), &other);
    EXPECT_EQ(window.visibleEntries().size(), before);
}

TEST_F(ClipboardHistoryControllerTest, OneCheckedRecordHostsTheActionBarAndTwoMoveItAboveTheList) {
    ClipboardHistoryController& window = shownWindow(3);
    ClipboardRecordActions* bar = window.batchActions();
    // Showing the window has already checked row 0. Without this toggle, the next one would make
    // two checked records and the bar would not be inline.
    window.toggleChecked(window.visibleEntries()[0].id); // the first focus, taken back
    window.toggleChecked(window.visibleEntries()[1].id);
    EXPECT_EQ(window.inlineActionID(), window.visibleEntries()[1].id);
    // The row grows by 50, from 78 to 128: 4 above the bar, 42 for the bar and 4 below it.
    EXPECT_EQ(rowHeight(window, 1), 128);
    EXPECT_EQ(rowHeight(window, 0), 78);
    EXPECT_EQ(bar->parentWidget(), window.table()->viewport());
    EXPECT_TRUE(bar->isVisible());
    const QRect cell = window.table()->visualRect(window.table()->model()->index(1, 1));
    // The bar is inset by 8 on both sides: a cell at left 40 and 600 wide gives a bar at 48, 584
    // wide.
    EXPECT_EQ(bar->geometry(), QRect(cell.left() + 8, cell.top() + 4, cell.width() - 16, 42));

    // Rows 1 and 2 are now checked, so no single row can host the bar: it moves to its host above
    // the list and row 1 shrinks back.
    window.toggleChecked(window.visibleEntries()[2].id);
    EXPECT_FALSE(window.inlineActionID());
    EXPECT_EQ(bar->parentWidget(), window.batchActionHost());
    EXPECT_TRUE(window.batchActionHost()->isVisible());
    EXPECT_EQ(rowHeight(window, 1), 78);
    EXPECT_EQ(window.selectedID(), window.visibleEntries()[2].id) << "checking focuses";

    // Unchecking the focused record leaves only row 1 checked, which takes both the focus and the
    // bar.
    window.toggleChecked(window.visibleEntries()[2].id);
    EXPECT_EQ(window.selectedID(), window.visibleEntries()[1].id) << "the focus moves to a checked record";
    EXPECT_EQ(bar->parentWidget(), window.table()->viewport());
}

TEST_F(ClipboardHistoryControllerTest, CheckBoxesAndRowSelectionShowOneSet) {
    ClipboardHistoryController& window = shownWindow(3);
    ClipboardRecordTable* table = window.table();
    // Events go to the viewport, since visualRect() is in its coordinates. Column 0 holds the
    // check box and column 1 the record.
    auto click = [&](int row, int column, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    click(0, 1);
    // Extends the selection from row 0 to row 2, so row 1 is checked without being clicked.
    click(2, 1, Qt::ShiftModifier);
    EXPECT_EQ(window.selectedIDs().size(), 3u) << "selecting rows checks them";
    click(1, 0);
    EXPECT_EQ(window.selectedIDs().size(), 2u) << "a check box toggles only its record";
    EXPECT_FALSE(table->selectionModel()->isRowSelected(1));
    click(1, 0);
    EXPECT_EQ(window.selectedIDs().size(), 3u);
    const QRect check = table->visualRect(table->model()->index(1, 0));
    // Near the cell's top left corner: inside the check column but outside the box drawn at its
    // centre.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, check.topLeft() + QPoint(15, 10));
    EXPECT_EQ(window.selectedIDs().size(), 3u) << "a click in the check column beside the box does nothing";

    // All three are checked, so this clears them; the shortcut below then starts from an empty set
    // and checks all three again.
    table->selectAll();
    EXPECT_TRUE(window.selectedIDs().isEmpty()) << "select all with everything checked unchecks";
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.selectedIDs().size(), 3u);

    // While the service is busy nothing toggles.
    service->addText("slow", "", std::nullopt, [](bool) {});
    // The add above is deliberately not awaited, because the toggle has to arrive while it runs.
    // The settle() at the end lets it finish before the test ends.
    ASSERT_TRUE(service->isBusy());
    window.toggleChecked(window.visibleEntries()[0].id);
    EXPECT_EQ(window.selectedIDs().size(), 3u);
    settle();
}

TEST_F(ClipboardHistoryControllerTest, KeysReachTheirCallbacksOnlyWhenInstalledAndUnmodified) {
    // A table on its own, without a controller, so that only the callbacks set here can react.
    ClipboardRecordTable table;
    int copies = 0, deletions = 0, all = 0;
    table.onSelectAll = [&] {
        ++all;
    };
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&table, Qt::Key_Delete);
    EXPECT_EQ(copies + deletions, 0) << "no callback installed: nothing";
    table.onCopy = [&] {
        ++copies;
    };
    table.onDelete = [&] {
        ++deletions;
    };
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&table, Qt::Key_Backspace);
    QTest::keyClick(&table, Qt::Key_Delete);
    QTest::keyClick(&table, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    table.copy();
    // Two copies are Ctrl+C and the direct copy() call; two deletions are Backspace and Delete.
    // The presses with Shift added count for neither.
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(all, 1);

    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.show();
    QCoreApplication::processEvents();
    // Counting starts after the table was shown and its events were processed, so the first layout
    // is not included.
    int widths = 0;
    table.onWidthChanged = [&] {
        ++widths;
    };
    table.resize(300, 200);
    table.resize(320, 200);
    table.resize(340, 200);
    // The three resizes are still waiting for their common report, which comes when events are
    // next processed.
    EXPECT_TRUE(table.resizing());
    QCoreApplication::processEvents();
    EXPECT_EQ(widths, 1) << "several width changes in one turn report once";
}

TEST_F(ClipboardHistoryControllerTest, DeleteAsksAsTheRecordsRequire) {
    ClipboardHistoryController& window = shownWindow(5);
    // These are copies that keep the state they were taken in. Later steps pass current() where
    // the record has since moved to the trash, because the question depends on that state.
    std::vector<ClipboardHistoryEntry> five = window.visibleEntries();

    answer = 0;
    window.requestDelete(five);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Move selected records to the Trash?");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Cancel", "Delete"}));
    // The count covers all five records, but only the newest three titles are listed.
    EXPECT_EQ(alerts[0].informativeText,
              "Selected records can be restored from the Trash. The system clipboard is unchanged.\n\n5 · "
              "record 4\nrecord 3\nrecord 2");
    EXPECT_EQ(service->entries().size(), 5u) << "Cancel deletes nothing";

    answer = 1;
    window.requestDelete({five[0]});
    settle();
    EXPECT_EQ(service->trashedEntries().size(), 1u);

    // A live and a recycled record together: the recycle-bin question, and only the live one moves.
    window.requestDelete({current(five[0].id), five[1]});
    settle();
    EXPECT_EQ(alerts.back().message, "Move selected records to the Trash?");
    EXPECT_EQ(service->trashedEntries().size(), 2u);

    // Counted from here, so each step below shows whether it asked. The record passed next is
    // already in the trash, so deleting it is permanent and the trash goes from two to one.
    const std::size_t asked = alerts.size();
    window.requestDelete({current(five[0].id)});
    settle();
    EXPECT_EQ(alerts.size(), asked + 1) << "the key absent: asks";
    EXPECT_EQ(alerts.back().message, "Delete selected clipboard records?");
    EXPECT_EQ(service->trashedEntries().size(), 1u);

    // A string is not taken for a Boolean, even one that reads "no". The answer is Cancel, so the
    // record survives for the next step.
    defaults.set(QStringLiteral("clipboardConfirmPermanentDelete"), DefaultsValue(QStringLiteral("no")));
    answer = 0;
    window.requestDelete({current(five[1].id)});
    EXPECT_EQ(alerts.size(), asked + 2) << "not a Boolean: asks";
    defaults.set(QStringLiteral("clipboardConfirmPermanentDelete"), DefaultsValue(false));
    // The answer is still Cancel: had a question been asked, the record would have stayed. The
    // empty trash shows that it was skipped.
    window.requestDelete({current(five[1].id)});
    settle();
    EXPECT_EQ(alerts.size(), asked + 2) << "stored false: at once";
    EXPECT_TRUE(service->trashedEntries().empty());

    answer = 1;
    window.clearOrdinaryRecords();
    settle();
    EXPECT_EQ(alerts.back().message, "Clear ordinary clipboard records?");
    EXPECT_TRUE(service->entries().empty());
    ASSERT_EQ(window.retention()->count(), 3);
    EXPECT_EQ(window.retention()->itemText(2), "Delete trash after 30 days");
    // Emitting the signal stands in for the user's choice but does not itself move the box to that
    // entry.
    window.retention()->activated(2);
    EXPECT_EQ(service->trashRetentionDays(), 30);
    EXPECT_EQ(window.retention()->currentIndex(), 2);
}

TEST_F(ClipboardHistoryControllerTest, ImportHandsCheckedRecordsInListOrderAndReportsTheOutcome) {
    addText("a");
    const auto image = addImage();
    addText("b");
    ClipboardHistoryController& picker = makeController(nullptr, true);
    picker.window()->setAttribute(Qt::WA_DontShowOnScreen);
    picker.showWindow();
    settle();
    EXPECT_FALSE(picker.table()->onCopy) << "no copy or delete keys in the picker";
    std::vector<ClipboardTaskItem> handed;
    std::shared_ptr<OperationCancellation> token;
    Completion<bool> finish;
    // The handler keeps the completion instead of calling it, so the test decides when the import
    // ends and can look at the state in between.
    picker.onImportSelection = [&](std::vector<ClipboardTaskItem> items,
                                   std::shared_ptr<OperationCancellation> t, Completion<bool> done) {
        handed = std::move(items);
        token = t;
        finish = done;
    };
    picker.selectAllVisible();
    picker.applySelectedText();
    EXPECT_EQ(picker.status()->text(), "Importing selection…");
    // The handler runs only after the image's bytes have been loaded, while the status text above
    // is already set when applySelectedText() returns.
    ASSERT_TRUE(spinUntil([&] { return bool(finish); }));
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0].text, "b");
    EXPECT_EQ(handed[1].kind, ClipboardTaskItem::Kind::image);
    EXPECT_FALSE(handed[1].image.isEmpty());
    EXPECT_EQ(handed[2].text, "a");
    // Success with false means that the receiver ended without an error but did not apply the
    // records, which has a message of its own.
    finish(AsyncResult<bool>::success(false));
    EXPECT_EQ(picker.status()->text(), "The document changed. The prepared result was not applied.");
    EXPECT_FALSE(picker.importing());

    // Closing the window while an image loads cancels the import without a word.
    finish = nullptr;
    picker.applySelectedText();
    ASSERT_TRUE(picker.importing());
    picker.window()->close();
    EXPECT_TRUE(token->isCancelled() || !picker.importing());
    // Gives a load still under way time to arrive, so that a late delivery would be noticed.
    QTest::qWait(50);
    settle();
    EXPECT_FALSE(finish) << "a closed window hands nothing over";
    (void)image;
}

TEST_F(ClipboardHistoryControllerTest, ImportRefusesMoreThan32RecordsAndRecycledOnes) {
    // One more than the limit of 32.
    for (int i = 0; i < 33; ++i)
        addText("t" + std::to_string(i));
    ClipboardHistoryController& picker = makeController(nullptr, true);
    picker.showWindow();
    settle();
    int handed = 0;
    picker.onImportSelection = [&](auto, auto, Completion<bool> done) {
        ++handed;
        done(AsyncResult<bool>::success(true));
    };
    picker.selectAllVisible();
    picker.applySelectedText();
    EXPECT_FALSE(picker.importing());
    // Unchecking one leaves exactly 32, which is accepted: the limit itself is still allowed.
    picker.toggleChecked(picker.visibleEntries()[0].id);
    picker.applySelectedText();
    // The refused attempt must not have reached the handler, or the count would go past 1. The
    // handler reports true at once, and after that the status is empty.
    ASSERT_TRUE(spinUntil([&] { return handed == 1; }));
    EXPECT_EQ(picker.status()->text(), "");
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

TEST_F(ClipboardHistoryControllerTest, OpeningAnImageHandsItsBytesOnlyToTheSamePresentation) {
    const auto image = addImage(64, 48);
    // Adds no text records, so the image stored above is the only one and gets the focus.
    ClipboardHistoryController& window = shownWindow(0);
    int opened = 0;
    window.onEditImage = [&](const QByteArray& png, const QString& title) {
        ++opened;
        // The handler must receive bytes that decode as an image, not merely be called.
        EXPECT_FALSE(QImage::fromData(png).isNull());
        EXPECT_EQ(title, "image-1");
    };
    ASSERT_EQ(window.selectedID(), image.id) << "the first record is focused";
    window.openSelectedImage();
    EXPECT_TRUE(window.openingImage());
    ASSERT_TRUE(spinUntil([&] { return !window.openingImage(); }));
    EXPECT_EQ(opened, 1);

    // Closed while the bytes load: the editor never opens.
    window.openSelectedImage();
    window.window()->close();
    QTest::qWait(50);
    settle();
    EXPECT_EQ(opened, 1);

    // A file replaced behind the store's back: the store's message, nothing opened.
    window.showWindow();
    settle();
    QFile file(folder.filePath(QString::fromStdString(*image.imageFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A valid PNG with the stored image's dimensions, so neither decoding it nor comparing sizes
    // would reveal the exchange.
    file.write(pngBytes(64, 48, Qt::red));
    // Closing flushes the bytes to disk before the window reads the file.
    file.close();
    window.openSelectedImage();
    // The opening state has to end on failure too, otherwise this wait would run out.
    ASSERT_TRUE(spinUntil([&] { return !window.openingImage(); }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(window.status()->text(),
              QString::fromUtf8(ClipboardHistoryError::describe(ClipboardHistoryError::Kind::corruptIndex)));
}

} // namespace
} // namespace zavo::test
