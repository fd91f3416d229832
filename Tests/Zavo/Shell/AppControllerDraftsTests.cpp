/*
 * Tests how drafts and history pictures reach the disk and how they are removed again.
 * DraftFixture offers the store one document and a manual clock: scheduleDraftSave starts a wait,
 * advancing the clock makes the write due, and a storage queue then does the file work, so the
 * tests poll with spinUntil. After saveDraftsSynchronously the files can be checked at once. The
 * captures counter tells how often content was gathered, which is separate from whether a file was
 * written.
 */
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopDrafts.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "ManualKitClock.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/CaptureResults.h"
#include "Shell/DraftsAndHistory.h"
#include "ShellTestSupport.h"
#include "Storage/PrivateStorageQueue.h"
#include "Storage/ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <optional>

namespace zavo {
namespace {

using test::spinUntil;

// A launched application object over a manual clock, with one open document whose draft content is
// counted each time a write captures it.
struct DraftFixture {
    // Everything is wired before the launch at the end. The callbacks keep a pointer to this
    // object, so the fixture must not be copied or moved.
    DraftFixture() {
        // The clock goes into the services before the first app() call, so that the autosave delay
        // passes only when a test advances it.
        fixture.services.clock = &clock;
        history.addMark();
        // The list is built anew on each request from the fields below, so a test changes what the
        // store sees just by setting dirty, textFinishes or base.
        fixture.app().drafts().setDraftDocuments([this] {
            DraftDocument document;
            document.id = id;
            document.eligible = dirty;
            document.capture = [this] {
                ++captures;
                return DraftDocumentContent{history->currentScene(),
                                            base.value_or(test::quadrants(8, 6)),
                                            Size{8, 6},
                                            QUuid::createUuid(),
                                            history->persistence(),
                                            nullptr};
            };
            // A false answer stands for a text edit that cannot be ended, which makes clearing and
            // deleting drafts stop.
            document.finishText = [this] {
                return textFinishes;
            };
            return std::vector<DraftDocument>{document};
        });
        EXPECT_TRUE(fixture.app().applicationDidFinishLaunching());
    }
    QString folder(const char* name) { return fixture.app().supportURL() + QLatin1Char('/') + name; }
    // The file is named by the id in upper case without braces, the same form that
    // deleteLibraryDrafts takes as a key. Where file names are case-sensitive, a lower-case id
    // would miss the file.
    QString draftPath() {
        return folder("Drafts") + QLatin1Char('/') + id.toString(QUuid::WithoutBraces).toUpper() + ".zavo";
    }
    bool draftExists() { return QFileInfo::exists(draftPath()); }
    // ASSERT_TRUE returns from this helper alone: a setting that fails to store marks the test as
    // failed, but the test runs on.
    void set(const char* key, DefaultsValue value) { ASSERT_TRUE(fixture.defaults->set(key, value)); }

    test::ShellFixture fixture;
    test::ManualKitClock clock;
    test::Harness history;
    QUuid id = QUuid::createUuid();
    bool dirty = true;
    bool textFinishes = true;
    int captures = 0;
    // The base every capture hands over; a new picture each time when absent.
    std::optional<QImage> base;
};

TEST(AppControllerDrafts, ABurstOfChangesWritesOneDraftTwoSecondsAfterTheLast) {
    DraftFixture drafts;
    AppController& app = drafts.fixture.app();
    // Each call restarts the two-second wait. Calls at 0, 1.5 and 3.0 seconds move the due time
    // from 2.0 to 3.5 and then to 5.0, so nothing is captured at 4.9 and one capture follows at
    // 5.0.
    app.drafts().scheduleDraftSave();
    drafts.clock.advance(1.5);
    app.drafts().scheduleDraftSave();
    drafts.clock.advance(1.5);
    app.drafts().scheduleDraftSave();
    drafts.clock.advance(1.9);
    EXPECT_EQ(drafts.captures, 0);
    drafts.clock.advance(0.1);
    EXPECT_EQ(drafts.captures, 1);
    // The content is captured while the clock advances, but the file is written on the storage
    // queue, so its arrival has to be awaited.
    ASSERT_TRUE(spinUntil([&] { return drafts.draftExists(); }));

    const ProjectSnapshot stored = ProjectStore::load(QFile::encodeName(drafts.draftPath()).toStdString());
    EXPECT_EQ(stored.scene.marks().size(), drafts.history->currentScene().marks().size());
    ASSERT_TRUE(stored.history);
    // No timer is left waiting once the write is done, so an idle application does not save again.
    EXPECT_EQ(drafts.clock.pendingCount(), 0);
}

TEST(AppControllerDrafts, WritesComingDueBehindASlowOneWaitForItAndThenCaptureOnceTheLatestState) {
    DraftFixture drafts;
    DraftsAndHistory& store = drafts.fixture.app().drafts();
    // The storage queue held up by a job of its own, as a write of a large project holds it.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Atomic because the callback sets it on the storage queue's thread while the test thread
    // reads it.
    std::atomic<bool> held{false};
    // The completion callback blocks the queue until release is set. Once held is true the queue
    // is surely occupied, and the writes that follow have to line up behind it.
    store.privateStore().removeDraft("HELD-UP", false, [gate, &held](const std::exception_ptr&) {
        held = true;
        gate.wait();
    });
    EXPECT_TRUE(spinUntil([&] { return held.load(); }));

    store.scheduleDraftSave();
    drafts.clock.advance(2);
    // The first write captures its content as soon as it is due, although the queue cannot store
    // it yet.
    EXPECT_EQ(drafts.captures, 1);
    // These saves come due at 4, 6 and 8 seconds, all behind the blocked write, and none of them
    // captures. After the release a single further capture serves all three, which makes 2 in
    // total, and it holds 4 marks: the fixture's own and the three added here.
    for (int edit = 0; edit < 3; ++edit) {
        drafts.history.addMark(Tool::pen, 20 + 10 * edit);
        store.scheduleDraftSave();
        drafts.clock.advance(2);
    }
    EXPECT_EQ(drafts.captures, 1);
    release.set_value();

    ASSERT_TRUE(spinUntil([&] { return drafts.draftExists(); }));
    EXPECT_EQ(drafts.captures, 2);
    const ProjectSnapshot stored = ProjectStore::load(QFile::encodeName(drafts.draftPath()).toStdString());
    EXPECT_EQ(stored.scene.marks().size(), drafts.history->currentScene().marks().size());
    EXPECT_EQ(stored.scene.marks().size(), 4);
}

TEST(AppControllerDrafts, NothingIsWrittenWhileDraftsAreOffOrAPrivacySessionRuns) {
    const struct {
        const char* key;
        bool value;
    } cases[] = {{"enableDrafts", false}, {"privacySession", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        DraftFixture drafts;
        drafts.set(c.key, c.value);
        drafts.fixture.app().drafts().scheduleDraftSave();
        // Five seconds is well past the two-second wait, so a scheduled save would have come due
        // by now.
        drafts.clock.advance(5);
        // Having nothing to write counts as success, so a quit is not held up by drafts being off.
        // The zero captures below show that the content is not even gathered.
        EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
        EXPECT_EQ(drafts.captures, 0);
        EXPECT_FALSE(drafts.draftExists());
    }
}

TEST(AppControllerDrafts, QuitWritesSynchronouslyAndCleanDocumentsAreLeftAlone) {
    DraftFixture drafts;
    drafts.dirty = false;
    // A clean document is passed over, and the save still reports success.
    EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    EXPECT_FALSE(drafts.draftExists());

    drafts.dirty = true;
    drafts.fixture.app().drafts().scheduleDraftSave();
    EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    EXPECT_TRUE(drafts.draftExists());
    // The quit-time write replaced the pending autosave.
    drafts.clock.advance(5);
    // The count covers the whole test: the clean pass captured nothing, the synchronous save
    // captured once, and the autosave due at 2 seconds added nothing.
    EXPECT_EQ(drafts.captures, 1);
}

TEST(AppControllerDrafts, EveryDesktopDisplayKeepsADraftWithTheWholeSessionsHistory) {
    DraftFixture drafts;
    // With the fixture's document clean, the saves below concern the desktop alone.
    drafts.dirty = false;
    // The cast is to a reference, so a session of another type throws and fails the test instead
    // of giving a null pointer.
    auto& desktop = dynamic_cast<DesktopController&>(*drafts.fixture.app().sessions().desktop);
    desktop.syncScreens(false);
    ASSERT_FALSE(desktop.screens().empty());
    // The key of the screen map is the display's number; it appears again in the draft's file name
    // and as the chosen display in the stored history.
    const std::uint32_t number = desktop.screens().begin()->first;
    const QString path = drafts.folder("Drafts") + QStringLiteral("/Desktop-%1.zavo").arg(number);
    SceneModel& model = *desktop.screens().begin()->second->model;

    // A display that never held anything gets no draft.
    EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(model.commit(test::adding(model.scene(), test::markAt(Tool::rectangle, 10, 10))));
    EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    ASSERT_TRUE(QFileInfo::exists(path));
    const ProjectSnapshot stored = ProjectStore::load(path.toStdString());
    EXPECT_EQ(stored.scene.marks().size(), 1);
    // A desktop draft stores marks without a base picture, unlike the draft of an image document.
    EXPECT_FALSE(stored.base);
    ASSERT_TRUE(stored.desktopHistory);
    EXPECT_EQ(stored.desktopHistory->chosenDisplayID, number);
    EXPECT_EQ(stored.desktopHistory->versions.size(), 1);

    // While a past group is edited in place no display draft changes; cleared, the display's draft goes.
    ASSERT_TRUE(desktop.show(std::nullopt));
    ASSERT_TRUE(desktop.beginHistoryEditingAction(desktop.sceneHistory().current().groups.first().id));
    ASSERT_TRUE(desktop.historyEditingCanvas());
    EXPECT_TRUE(desktopDraftSnapshots(desktop).empty());
    desktop.cancelHistoryEditingAction();
    ASSERT_TRUE(desktop.clearAllToInitial());
    EXPECT_EQ(model.scene().marks().size(), 0);
    // The same call that writes drafts also deletes the file of a display that has become empty,
    // so that old marks do not come back from disk.
    EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    EXPECT_FALSE(QFileInfo::exists(path));
    desktop.endSession(true);
}

TEST(AppControllerDrafts, EveryWriteHoldsTheBaseAsItIsThenThoughTheEncodedOneIsKeptBetweenWrites) {
    DraftFixture drafts;
    DraftsAndHistory& store = drafts.fixture.app().drafts();
    // Reads the draft back from disk and decodes its base, so the comparison is with what was
    // really stored. A missing base fails the expectation and yields 0 instead of being
    // dereferenced.
    const auto storedCorner = [&] {
        const ProjectSnapshot stored =
            ProjectStore::load(QFile::encodeName(drafts.draftPath()).toStdString());
        EXPECT_TRUE(stored.base);
        return stored.base ? QImage::fromData(*stored.base).pixel(0, 0) : QRgb(0);
    };
    // saveDrafts reports through a callback, so the event loop is run until the result arrives. No
    // result in time counts as a failed save.
    const auto writeOffTheMainThread = [&] {
        std::optional<bool> saved;
        store.saveDrafts([&](bool result) { saved = result; });
        EXPECT_TRUE(spinUntil([&] { return saved.has_value(); }));
        return saved.value_or(false);
    };
    // With base set, each capture hands over this same picture instead of a newly made one, which
    // gives the store the chance to reuse its encoding.
    drafts.base = test::quadrants(8, 6);
    ASSERT_TRUE(store.saveDraftsSynchronously());
    EXPECT_EQ(storedCorner(), drafts.base->pixel(0, 0));
    // The same picture again, unchanged, and then changed in place and replaced: each write shows it.
    ASSERT_TRUE(writeOffTheMainThread());
    EXPECT_EQ(storedCorner(), drafts.base->pixel(0, 0));
    // The change is made in place, with size and format unchanged. An encoding kept from the
    // previous write is now stale, and reusing it would store the old corner.
    drafts.base->setPixel(0, 0, qRgb(1, 2, 3));
    ASSERT_TRUE(writeOffTheMainThread());
    EXPECT_EQ(storedCorner(), qRgb(1, 2, 3));
    // Mirroring both ways brings the bottom right pixel to the top left and keeps the size of 8 by
    // 6, so the size cannot give the replacement away.
    drafts.base = drafts.base->mirrored(true, true);
    ASSERT_TRUE(store.saveDraftsSynchronously());
    EXPECT_EQ(storedCorner(), drafts.base->pixel(0, 0));
    EXPECT_NE(storedCorner(), qRgb(1, 2, 3));
}

TEST(AppControllerDrafts, ClosingRemovesTheDraftForGood) {
    DraftFixture drafts;
    ASSERT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    drafts.fixture.app().drafts().removeDraft(drafts.id, true);
    ASSERT_TRUE(spinUntil([&] { return !drafts.draftExists(); }));
    // The fixture still offers the same dirty document under the same id. The save succeeds
    // without bringing the file back, so a late write cannot revive the draft of a closed
    // document.
    EXPECT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    EXPECT_FALSE(drafts.draftExists());
}

TEST(AppControllerDrafts, DeletingChosenDraftsGoesOnPastAFailureAndNamesIt) {
    DraftFixture drafts;
    ASSERT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    const QString key = drafts.id.toString(QUuid::WithoutBraces).toUpper();
    // The optional tells whether the callback ran at all, and the pointer inside it whether
    // something failed: a null pointer would mean success.
    std::optional<std::exception_ptr> outcome;
    // The bad key stands between two mentions of a good one. The draft is gone afterwards and the
    // error names only the bad key, so the repeated key, whose file was already deleted, is no
    // failure.
    drafts.fixture.app().drafts().deleteLibraryDrafts({key, QStringLiteral("bad/key"), key},
                                                      OperationCancellation::make(),
                                                      [&](std::exception_ptr failure) { outcome = failure; });
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(drafts.draftExists());
    ASSERT_TRUE(*outcome);
    try {
        std::rethrow_exception(*outcome);
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::invalidProject);
        EXPECT_EQ(error.text(), "bad/key: The project is damaged or unsupported.");
    }
}

TEST(AppControllerDrafts, TextThatCannotBeFinishedStopsClearingAndDeleting) {
    DraftFixture drafts;
    ASSERT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    drafts.textFinishes = false;
    std::optional<bool> cleared;
    drafts.fixture.app().drafts().clearDrafts([&](bool done) { cleared = done; });
    // The refusal is reported before clearDrafts returns, so it is checked without waiting.
    EXPECT_EQ(cleared, false);

    std::optional<std::exception_ptr> outcome;
    drafts.fixture.app().drafts().deleteLibraryDrafts({drafts.id.toString(QUuid::WithoutBraces).toUpper()},
                                                      OperationCancellation::make(),
                                                      [&](std::exception_ptr failure) { outcome = failure; });
    // This refusal also arrives during the call. Both parts matter: the callback has run, and it
    // brought a failure.
    ASSERT_TRUE(outcome && *outcome);
    try {
        std::rethrow_exception(*outcome);
    } catch (const CoreError& error) {
        EXPECT_EQ(error.text(), "finish the current text edit before deleting drafts");
    }
    EXPECT_TRUE(drafts.draftExists());

    drafts.textFinishes = true;
    drafts.fixture.app().drafts().clearDrafts([&](bool done) { cleared = done; });
    // Success comes later, after the files are removed. The comparison is with true because the
    // variable still holds false from the refused attempt, and testing for a value alone would end
    // the wait at once.
    ASSERT_TRUE(spinUntil([&] { return cleared == true; }));
    EXPECT_FALSE(drafts.draftExists());
    EXPECT_EQ(drafts.fixture.toasts.shown.back().text, QStringLiteral("Drafts cleared"));
}

TEST(AppControllerDrafts, ScreenshotsAreRecordedOnlyWhileHistoryIsOn) {
    DraftFixture drafts;
    // Counts the stored pictures. A history folder that does not exist yet lists nothing and gives
    // 0.
    const auto pictures = [&] {
        return QDir(drafts.folder("History")).entryList({QStringLiteral("*.png")}, QDir::Files).size();
    };
    // History is not turned on yet, so this picture is dropped. That shows in the count below,
    // which would otherwise reach 2.
    drafts.fixture.app().drafts().recordHistory(test::quadrants(4, 4));
    drafts.set("historyEnabled", true);
    // The picture recorded next stays in the folder, so a limit of 0 does not empty the history.
    drafts.set("historyLimitMB", 0);
    drafts.fixture.app().drafts().recordHistory(test::quadrants(4, 4));
    ASSERT_TRUE(spinUntil([&] { return pictures() == 1; }));
    // The picture shows before its write has ended, and a write that ends in a privacy session takes
    // its picture back. The store writes one thing at a time: a draft written now waits for it.
    ASSERT_TRUE(drafts.fixture.app().drafts().saveDraftsSynchronously());
    drafts.set("privacySession", true);
    drafts.fixture.app().drafts().recordHistory(test::quadrants(4, 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(pictures(), 1);
}

TEST(AppControllerDrafts, APresentedCaptureIsRecordedInTheHistory) {
    DraftFixture drafts;
    drafts.set("historyEnabled", true);
    // The host is driven directly with a ready result, so the route into the history is tested
    // without taking a screenshot.
    AppCaptureHost host(drafts.fixture.app());
    CaptureResult result;
    result.image = test::quadrants(6, 4);
    host.presentCompletedCapture(result);
    QStringList pictures;
    // The list is filled inside the wait, so the file's name is at hand afterwards. Its size of 6
    // by 4 identifies it as the presented picture.
    ASSERT_TRUE(spinUntil([&] {
        pictures = QDir(drafts.folder("History")).entryList({QStringLiteral("*.png")}, QDir::Files);
        return pictures.size() == 1;
    }));
    EXPECT_EQ(QImage(drafts.folder("History") + QLatin1Char('/') + pictures[0]).size(), QSize(6, 4));
}

} // namespace
} // namespace zavo
