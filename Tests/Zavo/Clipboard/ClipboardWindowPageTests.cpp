/*
 * Drives the clipboard history window through its own widgets and checks what it lists, says and
 * writes. Data runs from the pasteboard or the service through the store on disk to the window, so
 * a test adds records, acts on the controller and then reads labels, selection, pasteboard or the
 * index file. The records that addText and addImage return are snapshots; later state is looked up
 * by id with current(). Two orders matter: settle() stands between a request and the check of its
 * outcome, and refresh() follows a preference or query that was changed from outside the window.
 */
#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "ClipboardStore/ClipboardHistoryStore.h"
#include "ClipboardTestSupport.h"
#include "Kit/ActionButton.h"

#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

namespace zavo::test {
namespace {

// Adds to the shared fixture the steps these tests repeat: opening the window without putting it
// on the desktop, applying a search at once, reading the listed titles in order, and clicking as a
// pointer would.
class ClipboardWindowPageTest : public ClipboardWindowTest {
protected:
    ClipboardHistoryController& shown() {
        ClipboardHistoryController& window = makeController();
        // The attribute has to be set before showWindow(), because Qt consults it when the widget
        // is shown. The widgets then count as visible and are laid out, though no window appears.
        window.window()->setAttribute(Qt::WA_DontShowOnScreen);
        window.showWindow();
        settle();
        return window;
    }
    void search(ClipboardHistoryController& window, const QString& query) {
        // New text in the field does not update the list at once, so refresh() applies the query
        // here and the caller can check the result on its next line.
        window.search()->setText(query);
        window.refresh();
    }
    static QStringList titles(const ClipboardHistoryController& window) {
        QStringList result;
        for (const auto& entry : window.visibleEntries())
            result << QString::fromStdString(entry.title);
        return result;
    }
    // Clicks the middle of `target` as the pointer would: the press goes to whatever widget stands there.
    static void click(QWidget* target) {
        // childAt() gives the deepest visible child at the point, or null where there is none. A
        // button that is covered, or clipped out of the window, therefore fails here instead of
        // taking a click no user could make. The ASSERT leaves only this helper; the calling test
        // goes on.
        QWidget* top = target->window();
        const QPoint at = target->mapTo(top, target->rect().center());
        QWidget* hit = top->childAt(at);
        ASSERT_EQ(hit, target) << "covered by " << (hit ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(top, at));
    }
    void tag(const ClipboardHistoryEntry& record, std::vector<std::string> tags) {
        // The record is looked up anew because the caller's copy may be older than a change made
        // since, such as a pin or another tag.
        service->update(current(record.id), record.title, std::nullopt, std::move(tags), [](bool) {});
        settle();
    }
};

TEST_F(ClipboardWindowPageTest, FiltersAndSearchGiveOrderCountsAndEmptyTexts) {
    // Each addition advances the clock; a change takes the current time. Times end up: Café menu, image,
    // Report (tagged), Workshop (tagged, beside the pinned note, which the pin puts first anyway).
    const auto cafe = addText("soup of the day", "Café menu");
    // The "#5" is there for the bare "#" query below: without a word after it, "#" is looked for
    // as ordinary text and finds this record, while Workshop, which has a tag but no "#" in its
    // text, stays out.
    const auto report = addText("issue #5 of the quarterly numbers", "Report");
    const auto workshop = addText("bring a laptop", "Workshop");
    addImage(20, 10);
    const auto gone = addText("thrown away", "Old draft");
    tag(report, {"Work"});
    const auto pinnedOld = addText("a note kept on top", "Pinned note");
    tag(workshop, {"workshop"});
    service->setPinned({current(pinnedOld.id)}, true);
    settle();
    service->setFavorite({current(cafe.id)}, true);
    settle();
    // Six records were added. The deleted one moves to the trash, which keeps its own total, hence
    // "5 / 5" in the first segment and "1 / 1" in segment 5.
    service->deleteRecords({current(gone.id)});
    settle();
    ClipboardHistoryController& window = shown();

    const QString noMatch = QStringLiteral("No matching records. Try another search or filter.");
    struct Case {
        int segment;
        QString query;
        QStringList titles;
        QString count;
    };
    // Queries are trimmed and ignore case and accents, so "CAFE" finds "Café menu". "#work" wants
    // the whole tag: it matches Report's "Work" but not Workshop's "workshop". Plain "work" also
    // looks inside titles and tags, so it finds both. "thrown" finds nothing in segment 0 and
    // "soup" nothing in segment 5, because a search stays on its own side of the trash.
    const Case cases[] = {
        {0, "", {"Pinned note", "Workshop", "Report", "image-1", "Café menu"}, "5 / 5"},
        {0, "CAFE", {"Café menu"}, "1 / 5"},
        {0, "  café  ", {"Café menu"}, "1 / 5"},
        {0, "#work", {"Report"}, "1 / 5"},
        {0, " # WORK ", {"Report"}, "1 / 5"},
        {0, "#", {"Report"}, "1 / 5"},
        {0, "work", {"Workshop", "Report"}, "2 / 5"},
        {0, "thrown", {}, "0 / 5"},
        {1, "", {"Pinned note", "Workshop", "Report", "Café menu"}, "4 / 5"},
        {2, "", {"image-1"}, "1 / 5"},
        {3, "", {"Café menu"}, "1 / 5"},
        {4, "", {"Pinned note"}, "1 / 5"},
        {5, "", {"Old draft"}, "1 / 1"},
        {5, "soup", {}, "0 / 1"},
    };
    for (const Case& c : cases) {
        // Both traces are needed to name a failing case, since segments and queries each repeat in
        // the table.
        SCOPED_TRACE(c.segment);
        SCOPED_TRACE(c.query.toStdString());
        window.filters()->setCurrentIndex(c.segment);
        search(window, c.query);
        EXPECT_EQ(titles(window), c.titles);
        EXPECT_EQ(window.count()->text(), c.count);
        EXPECT_EQ(window.count()->accessibleName(), "Visible clipboard records: " + c.count);
        EXPECT_EQ(window.emptyActions()->isHidden(), !c.titles.isEmpty());
        EXPECT_EQ(window.table()->isHidden(), c.titles.isEmpty());
        if (c.titles.isEmpty()) {
            EXPECT_EQ(window.listEmpty()->text(), noMatch);
        }
        // A query of blanks alone counts as no query, so the reset button stays hidden for it in
        // segment 0. In any other segment the filter itself is something to reset, even with an
        // empty field.
        EXPECT_EQ(window.resetSearchButton()->isHidden(), c.segment == 0 && c.query.trimmed().isEmpty());
        EXPECT_EQ(window.filterPicker()->currentIndex(), c.segment);
    }

    // Both the filter and the query are set, so one click has to undo the two together for the
    // five records to come back.
    window.filters()->setCurrentIndex(3);
    search(window, "nothing like this");
    window.resetSearchButton()->click();
    EXPECT_EQ(window.filters()->currentIndex(), 0);
    EXPECT_TRUE(window.search()->text().isEmpty());
    EXPECT_EQ(window.visibleEntries().size(), 5u);

    // The reset above left the query empty. Segment 5 therefore shows the text for an empty trash
    // and not the one for a search without matches, and its clear command keeps its title while
    // disabled.
    service->emptyTrash();
    settle();
    window.filters()->setCurrentIndex(5);
    EXPECT_EQ(window.listEmpty()->text(), "Trash is empty.");
    EXPECT_FALSE(window.clearButton()->commandEnabled());
    EXPECT_EQ(window.clearButton()->title(), "Empty Trash…");
}

TEST_F(ClipboardWindowPageTest, EmptyStoreAndSelectionThatLeavesTheList) {
    ClipboardHistoryController& window = shown();
    EXPECT_EQ(window.listEmpty()->text(), "No clipboard records yet. Save a copy or add your first record.");
    EXPECT_TRUE(window.previewPane()->isHidden());
    EXPECT_TRUE(window.resetSearchButton()->isHidden());

    // These records arrive while the window is open. The first takes the focus and a check; the
    // second does not move the focus.
    const auto a = addText("alpha");
    const auto b = addText("beta");
    EXPECT_EQ(window.selectedID(), a.id) << "the first record to arrive is focused, once";
    // Checking beta adds it to alpha's check and takes the focus. The search for "alpha" then
    // hides beta, which leaves alpha checked and focused, and "gamma" hides both, so neither a
    // check nor a focus remains and the detail gives way to its empty text.
    window.toggleChecked(b.id);
    EXPECT_EQ(window.selectedID(), b.id);
    search(window, "alpha");
    EXPECT_EQ(window.selectedIDs(), QSet<QUuid>{a.id}) << "a hidden record loses its check";
    EXPECT_EQ(window.selectedID(), a.id) << "the focus moves to a still-checked record";
    search(window, "gamma");
    EXPECT_TRUE(window.selectedIDs().isEmpty());
    EXPECT_FALSE(window.selectedID());
    EXPECT_TRUE(window.detail()->isHidden());
    EXPECT_FALSE(window.detailEmpty()->isHidden());
}

TEST_F(ClipboardWindowPageTest, StatusLineAndCollectionControlsFollowPreferencesAndErrors) {
    ClipboardHistoryController& window = shown();
    EXPECT_EQ(window.status()->text(),
              "Recording new text and images. Up to 500 records / 200 MB · Favorites "
              "and pinned records are protected.");
    EXPECT_TRUE(window.authorizationButton()->isHidden());

    // The click writes the preference as well as the status line. The second click below turns
    // recording on again, so that the pause is tested by itself.
    window.recording()->click();
    EXPECT_EQ(defaults.object("clipboardRecordingEnabled")->toBool(), false);
    EXPECT_EQ(window.status()->text(),
              "Recording is off. You can still add records manually and copy saved records.");
    window.recording()->click();

    // A pause goes further than switching recording off: it also disables the recording switch and
    // collecting by hand, while the saved records stay usable.
    window.savingPausedBox()->click();
    EXPECT_EQ(window.status()->text(), "Clipboard saving is paused. Existing records remain available.");
    EXPECT_FALSE(window.recording()->isEnabled());
    EXPECT_FALSE(window.captureButton()->commandEnabled());
    window.captureButton()->performClick();
    window.savingPausedBox()->click();
    EXPECT_TRUE(window.captureButton()->commandEnabled());

    // A retention outside 0, 7 and 30 days reads as the first item.
    defaults.set("clipboardTrashRetentionDays", DefaultsValue(12));
    window.refresh();
    EXPECT_EQ(window.retention()->currentIndex(), 0);
    // Called with an item index, as the combo box would. The items stand for 0, 7 and 30 days, so
    // index 2 has to reach the service as 30.
    window.retentionChanged(2);
    settle();
    EXPECT_EQ(service->trashRetentionDays(), 30);
    EXPECT_EQ(window.retention()->currentIndex(), 2);

    // Collecting an empty clipboard: the service's reason, in red.
    window.captureButton()->performClick();
    settle();
    EXPECT_EQ(window.status()->text(), "The clipboard does not contain supported text or an image.");
    EXPECT_EQ(window.status()->foregroundRole(), QPalette::WindowText);
    pasteboard.offerText(QStringLiteral("collected by hand"));
    window.captureButton()->performClick();
    settle();
    // An ASSERT, because front() on an empty list below would be undefined behaviour.
    ASSERT_EQ(window.visibleEntries().size(), 1u);
    EXPECT_EQ(window.visibleEntries().front().text, "collected by hand");
}

// Without a readable clipboard the status says so as this desktop has it, in each language, and collecting
// by hand gives the same reason.
TEST_F(ClipboardWindowPageTest, WithoutClipboardAccessTheStatusSaysWhatIsTrueHere) {
    // The fixture's service is replaced before the window is made, since the controller works on
    // the service it is given at construction. The access check of the new one answers "denied"
    // each time, and without the timer no poll runs behind the test's back.
    ClipboardHistoryService::Environment environment;
    environment.center = &center;
    environment.pollsOnTimer = false;
    service = std::make_unique<ClipboardHistoryService>(
        std::filesystem::path(folder.path().toStdString()), pasteboard, defaults, queue,
        [] { return ClipboardHistoryService::AccessStatus::denied; }, environment);
    service->start();
    settle();
    ClipboardHistoryController& window = shown();
    EXPECT_FALSE(window.authorizationButton()->isHidden());
    const std::pair<LocaleChoice, QString> texts[] = {
        {LocaleChoice::english,
         QStringLiteral("The clipboard of this desktop session cannot be read, so content "
                        "from other apps is not recorded.")},
        {LocaleChoice::chinese, QStringLiteral("无法读取此桌面会话的剪贴板，因此不会记录其他应用的内容。")},
        {LocaleChoice::thai,
         QStringLiteral("ไม่สามารถอ่านคลิปบอร์ดของเซสชันเดสก์ท็อปนี้ได้ จึงไม่มีการบันทึกเนื้อหาจากแอปอื่น")},
    };
    // One window is carried through the languages by refreshLanguage() alone. The loop ends in
    // Thai, which is why the status after the failed collection is compared with texts[2].
    for (const auto& [language, text] : texts) {
        localizer().setChoice(language);
        window.refreshLanguage();
        EXPECT_EQ(window.status()->text(), text);
    }
    pasteboard.offerText(QStringLiteral("elsewhere"));
    window.captureButton()->performClick();
    settle();
    EXPECT_EQ(window.status()->text(), texts[2].second);
    EXPECT_TRUE(service->entries().empty());
}

TEST_F(ClipboardWindowPageTest, DetailPaneShowsTheFocusedRecordAndItsActions) {
    // The text has 4,004 bytes: 4,000 letters, a line break and "end". That is shown as 4 KB.
    const auto text = addText(std::string(4000, 'x') + "\nend", "Long text");
    ClipboardHistoryController& window = shown();
    // The insert button is offered once a handler is set. The handler arrives after the window was
    // shown, so refreshDetail() is needed for the button to appear.
    window.onInsertText = [](const QString&) {
    };
    window.refreshDetail();
    ASSERT_EQ(window.selectedID(), text.id);
    EXPECT_EQ(window.detailTitle()->text(), "Long text");
    EXPECT_EQ(window.detailMetadata()->text(), "Text · 4 KB · Source: Zavo");
    // The creation time differs with each run, so the tooltip is compared only before and after
    // it.
    EXPECT_TRUE(window.detailMetadata()->toolTip().startsWith("Text · 4 KB · Created "));
    EXPECT_TRUE(window.detailMetadata()->toolTip().endsWith(" · Source: Zavo · Copies in this app: 0"));
    EXPECT_TRUE(window.detailTags()->isHidden());
    EXPECT_FALSE(window.copyButton()->isHidden());
    EXPECT_FALSE(window.insertButton()->isHidden());
    EXPECT_TRUE(window.replaceButton()->isHidden());

    // A repeated refresh leaves the text and its scroll position alone.
    window.window()->resize(1000, 900);
    // Pending layout has to run first, or the scroll bar would still have the range of the old
    // size. Putting the text into the view again would send the bar back to the top, which is how
    // a needless reload would show.
    QCoreApplication::processEvents();
    QScrollBar* bar = window.textPreview()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    window.refresh();
    EXPECT_EQ(bar->value(), scrolled);

    defaults.set("clipboardPrivacyPaused", DefaultsValue(true));
    window.refresh();
    // Pausing stops changes to the records, not their use: copying stays enabled while editing is
    // disabled.
    EXPECT_TRUE(window.copyButton()->commandEnabled());
    EXPECT_FALSE(window.editButton()->commandEnabled());

    defaults.set("clipboardPrivacyPaused", DefaultsValue(false));
    service->deleteRecords({current(text.id)});
    settle();
    window.filters()->setCurrentIndex(5);
    window.toggleChecked(text.id);
    ASSERT_EQ(window.selectedID(), text.id);
    EXPECT_FALSE(window.detail()->isHidden());
    EXPECT_TRUE(window.detailMetadata()->toolTip().contains(" · Deleted "));
    for (ActionButton* button : {window.copyButton(), window.editButton(), window.replaceButton(),
                                 window.insertButton(), window.annotateImageButton()})
        EXPECT_TRUE(button->isHidden()) << button->objectName().toStdString();
    // The change count rises with a write even if the same text is written, so it shows a copy
    // that comparing texts could miss.
    const std::int64_t before = pasteboard.changeCount();
    window.copySelected();
    settle();
    EXPECT_EQ(pasteboard.changeCount(), before) << "a recycled record is not copied";
}

TEST_F(ClipboardWindowPageTest, ImagePreviewAppliesOnlyTheCurrentLoad) {
    // The two sizes are each other's transpose, so the size of the image shown tells which load
    // was applied.
    const auto a = addImage(300, 100);
    const auto b = addImage(100, 300);
    ClipboardHistoryController& window = shown();
    ASSERT_EQ(window.selectedID(), b.id);
    // b, the newest, is focused at the start. The toggles uncheck b, check a, which starts its
    // load, uncheck a and check b again, so a's result may still be on its way when b's is wanted.
    window.toggleChecked(b.id);
    window.toggleChecked(a.id);
    window.toggleChecked(a.id);
    window.toggleChecked(b.id);
    EXPECT_EQ(window.previewNotice()->text(), "Loading image…");
    ASSERT_TRUE(spinUntil([&] { return window.previewNotice()->isHidden(); }));
    // The notice goes away with b's result. The extra wait gives a's result time to arrive and
    // wrongly replace the picture.
    QTest::qWait(50);
    EXPECT_EQ(window.imagePreview()->image().size(), QSize(100, 300)) << "A's late result is dropped";

    // Focusing it again does not reload it.
    window.refresh();
    EXPECT_TRUE(window.previewNotice()->isHidden());

    // An image file damaged behind the store's back: the notice, an empty view.
    QFile file(folder.filePath(QString::fromStdString(*current(a.id).imageFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not an image");
    file.close();
    // b has to be unchecked before a is checked, so that a alone is selected. The null image
    // afterwards shows that b's picture was not left standing above the failure notice.
    window.toggleChecked(b.id);
    window.toggleChecked(a.id);
    ASSERT_EQ(window.selectedID(), a.id);
    ASSERT_TRUE(spinUntil([&] { return window.previewNotice()->text() != "Loading image…"; }));
    EXPECT_EQ(window.previewNotice()->text(), "This image could not be displayed. Try replacing it.");
    EXPECT_FALSE(window.previewNotice()->isHidden());
    EXPECT_TRUE(window.imagePreview()->image().isNull());

    // Closing the window drops the load.
    window.toggleChecked(a.id);
    window.toggleChecked(b.id);
    window.window()->close();
    EXPECT_FALSE(window.previewID());
}

TEST_F(ClipboardWindowPageTest, CopyAgainAndClearCommands) {
    const auto older = addText("first words");
    addText("second words");
    ClipboardHistoryController& window = shown();
    // click() needs the button in full view, so the window is made tall enough and laid out before
    // it is used.
    window.window()->resize(1000, 1100);
    QCoreApplication::processEvents();
    // The newest record is checked at the start. Unchecking it first leaves the older one as the
    // whole selection.
    window.toggleChecked(window.visibleEntries()[0].id);
    window.toggleChecked(older.id);
    ASSERT_EQ(window.selectedID(), older.id);

    click(window.copyButton());
    settle();
    EXPECT_EQ(pasteboard.text(), "first words");
    EXPECT_EQ(current(older.id).copyCount, 1);
    EXPECT_TRUE(window.detailMetadata()->toolTip().endsWith("Copies in this app: 1"));
    // A poll is what would pick up new clipboard content. Had the window's own copy counted as
    // new, there would be three records.
    service->poll();
    settle();
    EXPECT_EQ(service->entries().size(), 2u) << "its own copy is not recorded again";

    // Another program copies between the request and the write: its content stays.
    window.copySelected();
    pasteboard.offerText(QStringLiteral("from elsewhere"));
    settle();
    EXPECT_EQ(pasteboard.text(), "from elsewhere");
    EXPECT_EQ(window.status()->text(), "The clipboard changed. Copy the saved item again.");

    // "Clear" does what the alert said when it opened, whatever the filter shows by then.
    service->setFavorite({current(older.id)}, true);
    settle();
    std::function<void(int)> pending;
    // The controller is destroyed here, so `window` must not be used from this point on; `asking`
    // takes its place with alerts the test answers itself.
    controllers.back().reset();
    controllers.pop_back();
    ClipboardControllerEnvironment environment;
    environment.defaults = &defaults;
    environment.center = &center;
    // The alert's answer is kept instead of given, which leaves the alert open while the test
    // changes the filter.
    environment.presentAlert = [&](QWidget*, const ClipboardAlert& alert, std::function<void(int)> done) {
        alerts.push_back(alert);
        pending = std::move(done);
    };
    controllers.push_back(
        std::make_unique<ClipboardHistoryController>(*service, nullptr, false, environment));
    ClipboardHistoryController& asking = *controllers.back();
    asking.window()->setAttribute(Qt::WA_DontShowOnScreen);
    asking.showWindow();
    settle();
    asking.clearButton()->performClick();
    ASSERT_TRUE(pending);
    EXPECT_EQ(alerts.back().message, "Clear ordinary clipboard records?");
    asking.filters()->setCurrentIndex(5);
    // Answer 1 confirms. The alert was about ordinary records, so those are cleared although the
    // trash is now on screen; the favourite is left out and the other record moves to the trash.
    pending(1);
    settle();
    ASSERT_EQ(service->entries().size(), 1u);
    EXPECT_EQ(service->entries().front().id, older.id) << "the favourite stays";
    EXPECT_EQ(service->trashedEntries().size(), 1u) << "moved, not deleted";

    // Reset so that the ASSERT below proves a new alert and not the one already answered. This
    // time the trash is in view at the click and the records are in view at the answer, and only
    // the trash may be emptied.
    pending = nullptr;
    asking.clearButton()->performClick();
    ASSERT_TRUE(pending);
    EXPECT_EQ(alerts.back().message, "Empty Trash?");
    asking.filters()->setCurrentIndex(0);
    pending(1);
    settle();
    EXPECT_TRUE(service->trashedEntries().empty());
    EXPECT_EQ(service->entries().size(), 1u);
}

// A record that another program deleted from the store while the window still lists it, and one whose
// image file went missing: the copy reports its failure and loses nothing else. The other program's change
// stays on disk, and a clipboard that the copy could not fill keeps what the user had on it.
TEST_F(ClipboardWindowPageTest, CopyAgainOfARecordGoneFromDiskReportsAndKeepsTheRest) {
    const auto image = addImage();
    const auto words = addText("their words");
    ClipboardHistoryController& window = shown();
    ASSERT_EQ(window.selectedID(), words.id);
    const auto readIndex = [this] {
        QFile index(folder.filePath(QStringLiteral("index.json")));
        return index.open(QIODevice::ReadOnly) ? index.readAll() : QByteArray();
    };

    // Another program removes the text record from the same store.
    {
        // A second store on the same folder plays the other program. It loads the index before
        // deleting from it, and the service, which is not told, still holds its earlier state.
        ClipboardHistoryStore other(std::filesystem::path(folder.path().toStdString()), 500,
                                    ClipboardHistoryStore::maximumTotalBytes);
        other.load();
        other.deleteEntries({words.id});
    }
    // Taken after the other program's deletion, so that equal bytes later mean the failed copy
    // wrote nothing over it.
    const QByteArray theirs = readIndex();
    window.copySelected();
    settle();
    EXPECT_EQ(window.status()->text(), "Clipboard history changed on disk. Reload it before making changes.");
    EXPECT_EQ(readIndex(), theirs) << "the other program's change stays";
    EXPECT_EQ(service->entries().size(), 2u) << "the window keeps what it showed until it reloads";
    EXPECT_EQ(window.selectedID(), words.id);

    service->reload();
    settle();
    ASSERT_EQ(service->entries().size(), 1u);
    // The reload may have moved the focus to the image already, and toggling it then would uncheck
    // it.
    if (window.selectedID() != image.id)
        window.toggleChecked(image.id);
    ASSERT_EQ(window.selectedID(), image.id);
    // Only the picture file goes; its record stays in the index. The copy therefore fails when the
    // content is read, and neither the clipboard, the index nor the copy count may change.
    ASSERT_TRUE(QFile::remove(folder.filePath(QString::fromStdString(*image.imageFileName))));
    pasteboard.offerText(QStringLiteral("the user's own"));
    const QByteArray before = readIndex();
    window.copySelected();
    settle();
    EXPECT_EQ(window.status()->text(), "The item could not be copied. Try again.");
    EXPECT_EQ(pasteboard.text(), "the user's own");
    EXPECT_EQ(readIndex(), before);
    EXPECT_EQ(current(image.id).copyCount, 0);
    EXPECT_EQ(window.selectedID(), image.id);
}

TEST_F(ClipboardWindowPageTest, ALanguageChangeWaitsForTheSearchFieldsComposition) {
    addText("alpha");
    addText("beta");
    ClipboardHistoryController& window = shown();
    window.window()->activateWindow();
    window.search()->setFocus();
    // A query the list has not applied yet, then a composition in the field.
    window.search()->setText(QStringLiteral("alpha"));
    // An event with preedit text and no commit string opens a composition: "ni" is shown in the
    // field but is not part of its text.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(window.search(), &composing);
    localizer().setChoice(LocaleChoice::chinese);
    window.refreshLanguage();
    EXPECT_TRUE(window.pendingLanguageRows());
    // The waiting query "alpha" matches one record, so a rebuilt list would have one row. Two rows
    // show that the rebuild was held back, while the tab labels outside the list are translated at
    // once.
    EXPECT_EQ(window.visibleEntries().size(), 2u) << "the list is not rebuilt under the composition";
    EXPECT_EQ(window.filters()->tabText(0), localizer().string(QStringLiteral("All records")));

    // An empty preedit without a commit string ends the composition and adds nothing, so the query
    // is still "alpha". editingFinished is emitted by hand because no key press or focus change
    // happens here.
    QInputMethodEvent committed(QString(), {});
    QCoreApplication::sendEvent(window.search(), &committed);
    Q_EMIT window.search()->editingFinished();
    EXPECT_FALSE(window.pendingLanguageRows());
    EXPECT_EQ(window.visibleEntries().size(), 1u) << "ending the editing rebuilds it";
}

TEST_F(ClipboardWindowPageTest, ThePickerOffersThreeFiltersAndNoCollectionControls) {
    QWidget host;
    // In picker mode the recording and retention controls are not created at all, so their
    // accessors give null; code shared by both modes has to allow for that.
    ClipboardHistoryController& picker = makeController(&host, true);
    EXPECT_EQ(picker.filters()->count(), 3);
    EXPECT_EQ(picker.filterPicker()->count(), 3);
    EXPECT_EQ(picker.recording(), nullptr);
    EXPECT_EQ(picker.retention(), nullptr);
    EXPECT_NE(picker.window()->findChild<QWidget*>("clipboard-import-footer"), nullptr);
    EXPECT_EQ(picker.window()->findChild<QWidget*>("clipboard-collection-controls"), nullptr);

    ClipboardHistoryController& own = makeController();
    EXPECT_EQ(own.filters()->count(), 6);
    EXPECT_TRUE(own.refreshButton()->title().isEmpty()) << "only its symbol";
    EXPECT_EQ(own.refreshButton()->accessibleName(), "Refresh clipboard history");
    EXPECT_EQ(own.captureButton()->title(), "Collect clipboard");
    auto* returnRow = own.window()->findChild<QWidget*>("clipboard-return-to-task");
    ASSERT_NE(returnRow, nullptr);
    // This window was not shown, so isVisible() would be false either way. isHidden() tells
    // whether the row's container was hidden on purpose, and setting a handler is what reveals it.
    EXPECT_TRUE(returnRow->parentWidget()->parentWidget()->isHidden());
    own.setOnReturnToTask([] {});
    EXPECT_FALSE(returnRow->parentWidget()->parentWidget()->isHidden());
}

// A copied blob of a megabyte without one space or line break: found by its end and shown in the preview
// (broken anywhere; looking for word boundaries in it would hold the window for about a minute).
TEST_F(ClipboardWindowPageTest, AMebibyteLineIsPreviewedAndSearchedToItsEnd) {
    std::string large;
    // The loop overshoots a little and the resize cuts the text to exactly 1,000,000 characters.
    // The last six are then replaced by "needle", so a search that stopped early would miss it.
    while (large.size() < 1'000'000)
        large += "a_line_of_copied_words_without_any_break_opportunity_";
    large.resize(1'000'000);
    large.replace(large.size() - 6, 6, "needle");
    const auto big = addText(large, "");
    addText("short");
    ClipboardHistoryController& window = shown();
    search(window, "NEEDLE");
    ASSERT_EQ(window.visibleEntries().size(), 1u);
    EXPECT_EQ(window.visibleEntries().front().id, big.id);
    window.toggleChecked(big.id);
    ASSERT_EQ(window.selectedID(), big.id);
    // characterCount() also counts the document's closing paragraph separator, hence the minus
    // one. The full million shows that the preview does not shorten the text.
    EXPECT_EQ(window.textPreview()->document()->characterCount() - 1, 1'000'000);
    EXPECT_EQ(window.textPreview()->wordWrapMode(), QTextOption::WrapAnywhere);
}

} // namespace
} // namespace zavo::test
