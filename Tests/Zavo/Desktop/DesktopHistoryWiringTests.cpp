#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopStickerTransfer.h"
#include "Desktop/DesktopTextRecovery.h"
#include "DesktopTestSupport.h"
#include "Editing/CanvasSceneHistory.h"
#include "GoldenImage.h"

#include <QInputMethodEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

Mark bar(double x, double y) {
    return Mark(Tool::rectangle, {Point{x, y}, Point{x + 40, y + 20}}, QString(), plainStyle(), 1);
}

void addMark(DesktopFixture& f, std::uint32_t number, Mark mark) {
    SceneModel& model = *f.at(number).model;
    ASSERT_TRUE(model.commit(adding(model.scene(), std::move(mark))));
}

qsizetype marksOn(DesktopFixture& f, std::uint32_t number) {
    return f.at(number).model->scene().marks().size();
}

qsizetype groups(DesktopFixture& f) {
    return f.controller->sceneHistory().current().groups.size();
}

Sticker stickerAt(Rect frame, bool locked = false) {
    return Sticker(smallPng(), frame, 1, locked, true, true);
}

void compose(CanvasView& canvas, const QString& text) {
    QInputMethodEvent event(text, {});
    QCoreApplication::sendEvent(&canvas, &event);
}

// Short lines, so laying it out stays quick.
QString pastTheTextBudget() {
    const QString line = QString(99, QLatin1Char('a')) + QLatin1Char('\n');
    return line.repeated(int(Scene::maximumMarkTextBytes / line.size()) + 1);
}

void openText(CanvasView& canvas, const QString& text) {
    canvas.beginText(markAt(Tool::text, 30, 30));
    ASSERT_TRUE(canvas.insertAnnotationText(text));
}

struct Session : DesktopFixture {
    Session() { controller->show(std::nullopt); }
    DesktopController& operator*() { return *controller; }
    DesktopController* operator->() { return controller.get(); }
};

TEST(DesktopHistoryWiring, EveryDisplaysEditIsOneStepOfOneHistory) {
    Session f;
    addMark(f, 1, bar(10, 10));
    addMark(f, 2, bar(20, 20));
    addMark(f, 1, bar(30, 30));
    EXPECT_EQ(groups(f), 3);
    EXPECT_TRUE(f->canUndoEditing());
    EXPECT_FALSE(f->canRedoEditing());

    // Undo on display 2 takes back display 1's last mark: the history is the session's.
    f.at(2).model->undo();
    EXPECT_EQ(marksOn(f, 1), 1);
    EXPECT_EQ(marksOn(f, 2), 1);
    f.canvas(1).undo();
    EXPECT_EQ(marksOn(f, 2), 0);
    EXPECT_TRUE(f->canRedoEditing());
    f.at(2).model->redo();
    f.at(1).model->redo();
    EXPECT_EQ(marksOn(f, 1), 2);
    EXPECT_EQ(marksOn(f, 2), 1);
    EXPECT_FALSE(f->restoringHistory());
}

TEST(DesktopHistoryWiring, ARefusedStepPutsTheDisplaysBackBeforeTheErrorShows) {
    Session f;
    for (int i = 0; i < 3; ++i)
        addMark(f, 1, bar(10 * i, 10));
    DesktopSceneHistory& history = f->sceneHistory();
    for (int i = 1; i < DesktopSceneHistory::maximumVersions; ++i)
        ASSERT_TRUE(history.keepVersion());
    // A change while previewing an earlier state needs one more version than there may be.
    f->jumpHistory(2);
    ASSERT_EQ(marksOn(f, 1), 2);
    f.host.errors.clear();
    std::optional<qsizetype> marksWhenShown;
    f.host.showingError = [&] {
        marksWhenShown = marksOn(f, 1);
    };
    SceneModel& model = *f.at(1).model;
    model.commit(adding(model.scene(), bar(200, 200)));
    ASSERT_EQ(f.host.errors.size(), 1);
    EXPECT_EQ(marksWhenShown, 2);
    EXPECT_TRUE(f.host.errors.first().contains(DesktopSceneHistory::versionLimitReason));
    EXPECT_EQ(marksOn(f, 1), 2);
    EXPECT_EQ(history.state().versions.size(), DesktopSceneHistory::maximumVersions);
}

TEST(DesktopHistoryWiring, UndoFinishesPlainTextFirstAndWaitsForAComposition) {
    Session f;
    addMark(f, 1, bar(10, 10));
    CanvasView& canvas = f.canvas(2);

    openText(canvas, QStringLiteral("typed"));
    compose(canvas, QStringLiteral("ni"));
    ASSERT_TRUE(canvas.hasMarkedText());
    f->undo();
    EXPECT_EQ(marksOn(f, 1), 1);
    EXPECT_TRUE(canvas.textSession());
    EXPECT_EQ(f.host.toasts.last(), DesktopController::composingMessage);

    // Without the composition the text is committed as its own step, which the undo then takes back.
    canvas.acceptComposition();
    f->undo();
    EXPECT_FALSE(canvas.textSession());
    EXPECT_EQ(marksOn(f, 2), 0);
    EXPECT_EQ(marksOn(f, 1), 1);
    f->redo();
    EXPECT_EQ(marksOn(f, 2), 1);
    EXPECT_EQ(f->sceneHistory().current().groups.size(), 2);
}

TEST(DesktopHistoryWiring, AnOpenHistoryEditRecordsNothingAndStandsUndoStill) {
    Session f;
    addMark(f, 1, bar(10, 10));
    addMark(f, 2, bar(10, 10));
    const QUuid first = f->sceneHistory().current().groups.first().id;
    ASSERT_TRUE(f->beginHistoryEditingAction(first));
    const DesktopSceneHistory before = f->sceneHistory();
    EXPECT_FALSE(f->canUndoEditing());

    addMark(f, 1, bar(100, 100));
    f->undo();
    f->redo();
    EXPECT_EQ(f->sceneHistory().state(), before.state());
    EXPECT_EQ(f->sceneHistory().cursor(), before.cursor());
    EXPECT_FALSE(f->keepVersion());

    f->cancelHistoryEditingAction();
    EXPECT_EQ(f->historyEditingCanvas(), nullptr);
    EXPECT_EQ(marksOn(f, 1), 1);
    EXPECT_EQ(groups(f), 2);
}

TEST(DesktopHistoryWiring, TheLowestEditedDisplayShowsTheEdit) {
    Session f;
    // Both displays gain an action before one recording: one group over both.
    for (std::uint32_t number : {2u, 1u}) {
        auto& history = dynamic_cast<CanvasSceneHistory&>(f.at(number).model->history());
        ASSERT_TRUE(history.canvas().commit(adding(history.currentScene(), bar(10, 10))));
    }
    f->recordHistoryChange();
    ASSERT_EQ(groups(f), 1);
    EXPECT_EQ(f->sceneHistory().current().groups.last().name, "Move stickers to display");

    f->setMode(false);
    ASSERT_TRUE(f->beginHistoryEditingAction(f->sceneHistory().current().groups.last().id));
    EXPECT_TRUE(f->annotating());
    EXPECT_EQ(f->editingHistoryDisplays(), (std::set<std::uint32_t>{1, 2}));
    EXPECT_EQ(f->historyEditingCanvas(), &f.canvas(1));
    EXPECT_EQ(f->selectedDisplayID(), 1u);
    EXPECT_EQ(f.at(2).model->tool(), Tool::select);
    EXPECT_TRUE(f->historyEditingGeneration());
    EXPECT_TRUE(f->applyHistoryEditingAction());
    EXPECT_EQ(f->historyEditingCanvas(), nullptr);
    EXPECT_FALSE(f->historyEditingGeneration());
    EXPECT_EQ(marksOn(f, 1), 1);
    EXPECT_EQ(marksOn(f, 2), 1);
}

TEST(DesktopHistoryWiring, AStickerMoveIsOneStepThatOneUndoTakesBack) {
    Session f;
    const Sticker moving = stickerAt(Rect(300, 150, 80, 60));
    const Sticker locked = stickerAt(Rect(0, 0, 20, 20), true);
    const Mark mark = bar(5, 5);
    SceneModel& source = *f.at(1).model;
    ASSERT_TRUE(source.commit(Scene({mark}, {moving, locked}), QSet<QUuid>{moving.id, locked.id, mark.id}));
    f->selectDisplay(1, false);
    const qsizetype before = groups(f);

    // The current display itself, and a display that is not there, are no target.
    f->moveSelectedStickers(1);
    f->moveSelectedStickers(7);
    EXPECT_EQ(groups(f), before);

    f->moveSelectedStickers(2);
    EXPECT_EQ(groups(f), before + 1);
    const Scene& target = f.at(2).model->scene();
    ASSERT_EQ(target.stickers().size(), 1);
    // 320 x 300 / 400 = 240, clamped to 320 - 80; 240 x 150 / 300 = 120, clamped to 240 - 60.
    EXPECT_EQ(target.stickers().first().frame, Rect(240, 120, 80, 60));
    EXPECT_EQ(source.scene().stickers().size(), 1);
    EXPECT_EQ(f->selectedDisplayID(), 2u);
    EXPECT_EQ(f->selectedTool(), Tool::select);
    EXPECT_EQ(f.at(2).model->selected(), QSet<QUuid>{moving.id});
    EXPECT_EQ(source.selected(), (QSet<QUuid>{locked.id, mark.id}));

    f->undo();
    EXPECT_TRUE(f.at(2).model->scene().stickers().isEmpty());
    EXPECT_EQ(source.scene().stickers().size(), 2);
}

TEST(DesktopHistoryWiring, OpenTextIsFinishedFirstAndTheChosenStickersStillMove) {
    Session f;
    const Sticker sticker = stickerAt(Rect(10, 10, 40, 30));
    ASSERT_TRUE(f.at(1).model->commit(Scene({}, {sticker}), QSet<QUuid>{sticker.id}));
    f->selectDisplay(1, false);
    openText(f.canvas(1), QStringLiteral("note"));
    f.at(1).model->setSelected({sticker.id});
    f->moveSelectedStickers(2);
    EXPECT_EQ(marksOn(f, 1), 1);
    EXPECT_TRUE(f.at(1).model->scene().stickers().isEmpty());
    ASSERT_EQ(f.at(2).model->scene().stickers().size(), 1);
    EXPECT_EQ(f.at(2).model->scene().stickers().first().id, sticker.id);
}

TEST(DesktopHistoryWiring, ARefusedStickerMoveChangesNothing) {
    Session f;
    const Sticker sticker = stickerAt(Rect(10, 10, 40, 30));
    ASSERT_TRUE(f.at(1).model->commit(Scene({}, {sticker}), QSet<QUuid>{sticker.id}));
    // The target already holds the identifier (a copy of the same sticker).
    ASSERT_TRUE(f.at(2).model->commit(Scene({}, {sticker})));
    f->selectDisplay(1, false);
    const DesktopSceneHistory before = f->sceneHistory();
    f->moveSelectedStickers(2);
    EXPECT_EQ(f.host.errors.last(), DesktopSceneOperations::TransferError(
                                        DesktopSceneOperations::TransferError::Kind::identityConflict)
                                        .what());
    EXPECT_EQ(f->sceneHistory().state(), before.state());
    EXPECT_EQ(f.at(1).model->scene().stickers().size(), 1);
    EXPECT_EQ(f.at(2).model->scene().stickers().size(), 1);
}

TEST(DesktopHistoryWiring, UnsavedWorkFollowsTheSavedArchive) {
    Session f;
    EXPECT_FALSE(f->hasUnsavedProject());
    addMark(f, 2, bar(10, 10));
    EXPECT_TRUE(f->hasUnsavedProject());

    f->setSavedProjectArchive(f->makeHistoryArchive(1));
    EXPECT_FALSE(f->hasUnsavedProject());
    // The same work on a display of another size is not what was saved.
    f.platform->screens[1] = display(2, Rect(400, 0, 640, 480));
    f->syncScreens(false);
    EXPECT_TRUE(f->hasUnsavedProject());

    // A display that is gone still counts, with its work, in what is saved.
    f.platform->screens.pop_back();
    f->syncScreens(false);
    const DesktopHistoryArchive archive = f->makeHistoryArchive(2);
    EXPECT_EQ(archive.displays.size(), 2);
    EXPECT_THROW(f->makeHistoryArchive(9), std::exception);
}

TEST(DesktopHistoryWiring, TheBindingIsValidOnlyWhileItsCanvasCanTakeACommand) {
    struct Case {
        const char* name;
        std::function<void(Session&)> change;
    };
    const std::vector<Case> cases = {
        {"paused",
         [](Session& f) {
             f->pauseSession();
         }},
        {"hidden",
         [](Session& f) {
             f->toggleVisibility();
         }},
        {"suspended",
         [](Session& f) {
             f->suspend();
         }},
        {"ended",
         [](Session& f) {
             f->endSession(false);
         }},
        {"restarted",
         [](Session& f) {
             f->endSession(false);
             f->show(std::nullopt);
         }},
        {"unplugged",
         [](Session& f) {
             f.platform->screens.pop_back();
             f->syncScreens(false);
         }},
        {"composing",
         [](Session& f) {
             openText(f.canvas(2), QStringLiteral("a"));
             compose(f.canvas(2), QStringLiteral("ni"));
         }},
        {"held on a tracking canvas",
         [](Session& f) {
             f.beginDrag(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session f;
        const auto binding = f->actionHistoryBinding(f.canvas(2));
        ASSERT_TRUE(binding);
        EXPECT_TRUE(binding->valid());
        c.change(f);
        EXPECT_FALSE(binding->valid());
    }

    // A canvas of no display never binds validly; a binding outliving its session answers neutrally.
    Session f;
    CanvasView stranger(*f.at(1).model, Size{10, 10}, std::nullopt, f.host.center);
    EXPECT_FALSE(f->actionHistoryBinding(stranger)->valid());
    addMark(f, 1, bar(10, 10));
    auto binding = *f->actionHistoryBinding(f.canvas(1));
    EXPECT_EQ(binding.records().size(), 1);
    EXPECT_EQ(binding.currentIndex(), 1);
    f.controller.reset();
    EXPECT_FALSE(binding.valid());
    EXPECT_TRUE(binding.records().isEmpty());
    EXPECT_EQ(binding.currentIndex(), 0);
    EXPECT_FALSE(binding.keepVersion());
}

TEST(DesktopHistoryCommands, UndoAndRedoAreAvailableAsTheHistoryWouldStep) {
    Session f;
    EXPECT_FALSE(f->canUndoEditing());
    EXPECT_FALSE(f->canRedoEditing());
    addMark(f, 1, bar(10, 10));
    addMark(f, 2, bar(10, 10));
    EXPECT_TRUE(f->canUndoEditing());
    EXPECT_FALSE(f->canRedoEditing());

    // Previewing the first state: nothing before it, though the stack holds earlier states.
    f->jumpHistory(0);
    EXPECT_EQ(marksOn(f, 1) + marksOn(f, 2), 0);
    EXPECT_FALSE(f->canUndoEditing());
    EXPECT_TRUE(f->canRedoEditing());
    const auto binding = f->actionHistoryBinding(f.canvas(1));
    EXPECT_EQ(binding->currentIndex(), 0);
    // Past the last group: nothing changes.
    f->jumpHistory(3);
    EXPECT_EQ(f->sceneHistory().previewIndex(), 0);
    f->returnToLatestHistory();
    EXPECT_FALSE(f->sceneHistory().previewIndex());
    EXPECT_EQ(marksOn(f, 1) + marksOn(f, 2), 2);
    EXPECT_EQ(binding->currentIndex(), 2);

    // An open edit stops both, and every command, without a word.
    ASSERT_TRUE(f->beginHistoryEditingAction(f->sceneHistory().current().groups.first().id));
    EXPECT_TRUE(f->editingHistory());
    EXPECT_FALSE(f->canUndoEditing() || f->canRedoEditing());
    const QStringList toasts = f.host.toasts;
    EXPECT_FALSE(f->selectHistoryVersion(f->sceneHistory().state().current));
    EXPECT_FALSE(f->setHistoryActionsEnabled({f->sceneHistory().current().groups.first().id}, false));
    EXPECT_FALSE(f->restoreInitial());
    EXPECT_FALSE(f->beginHistoryEditingAction(f->sceneHistory().current().groups.last().id));
    EXPECT_EQ(f.host.toasts, toasts);
}

TEST(DesktopHistoryCommands, AnEditNeedsItsDisplayConnectedFromBeginToApply) {
    Session f;
    addMark(f, 2, bar(10, 10));
    addMark(f, 1, bar(10, 10));
    const QUuid onSecond = f->sceneHistory().current().groups.first().id;
    const DesktopSceneHistory before = f->sceneHistory();

    // Begun, then the display goes: applying drops the edit and shows the history as it was.
    ASSERT_TRUE(f->beginHistoryEditingAction(onSecond));
    f.platform->screens.pop_back();
    f->syncScreens(false);
    EXPECT_FALSE(f->applyHistoryEditingAction());
    EXPECT_FALSE(f->editingHistory());
    EXPECT_EQ(f->sceneHistory().state(), before.state());
    EXPECT_EQ(marksOn(f, 2), 1);

    // Gone before the edit begins: there is nothing to edit on a connected display.
    EXPECT_FALSE(f->beginHistoryEditingAction(onSecond));
    EXPECT_EQ(f.host.toasts.last(),
              QStringLiteral("This history action has no editable object in a connected display."));
    EXPECT_FALSE(f->editingHistory());
    EXPECT_EQ(f->historyEditingCanvas(), nullptr);
}

TEST(DesktopHistoryCommands, SwitchingAGroupOffAndKeepingAVersionRebuildEveryDisplay) {
    Session f;
    for (std::uint32_t number : {1u, 2u}) {
        auto& history = dynamic_cast<CanvasSceneHistory&>(f.at(number).model->history());
        ASSERT_TRUE(history.canvas().commit(adding(history.currentScene(), bar(10, 10))));
    }
    f->recordHistoryChange();
    const QUuid shared = f->sceneHistory().current().groups.first().id;
    ASSERT_TRUE(f->setHistoryActionsEnabled({shared}, false));
    EXPECT_EQ(marksOn(f, 1) + marksOn(f, 2), 0);
    ASSERT_TRUE(f->setHistoryActionsEnabled({shared}, true));
    EXPECT_EQ(marksOn(f, 1) + marksOn(f, 2), 2);

    // A kept version whose displays cannot be rebuilt is taken back, and the displays show the old one.
    const DesktopSceneHistory before = f->sceneHistory();
    int failures = 1;
    f->beforeJournalAdoption = [&failures](std::uint32_t) {
        if (failures-- > 0)
            throw std::runtime_error("adoption refused");
    };
    EXPECT_FALSE(f->keepVersion());
    EXPECT_EQ(f.host.errors.last(), QStringLiteral("adoption refused"));
    EXPECT_EQ(f->sceneHistory().state(), before.state());
    EXPECT_EQ(f->sceneHistory().controlUndo(), before.controlUndo());
    EXPECT_EQ(marksOn(f, 1) + marksOn(f, 2), 2);
    f->beforeJournalAdoption = nullptr;

    ASSERT_TRUE(f->keepVersion());
    EXPECT_EQ(f->sceneHistory().state().versions.size(), 2);
    ASSERT_TRUE(f->clearAllToInitial());
    EXPECT_EQ(marksOn(f, 1) + marksOn(f, 2), 0);
    EXPECT_FALSE(f->restoringHistory());
}

// Without a compositing manager an overlay in Operate is a window cut to its marks. Whatever changes
// what a display shows, the window is cut anew before it is painted: a part left over would stand as a
// dark block over the programs below.
struct ShapedSession : Session {
    ShapedSession() {
        platform->composite = false;
        controller->setMode(false);
    }
    // What the display's window takes in at the middle of a mark drawn at (x, y).
    bool covers(std::uint32_t number, double x, double y) {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const auto& shape = panel(number).shape();
        return shape && shape->contains(QPoint(int(x), int(y) + 10));
    }
};

TEST(DesktopShapedOverlays, FollowEveryChangeOfWhatTheDisplayShows) {
    ShapedSession f;
    addMark(f, 1, bar(100, 100));
    addMark(f, 1, bar(200, 200));
    ASSERT_TRUE(f.covers(1, 100, 100) && f.covers(1, 200, 200));
    // The scene is cut into the shape, with no block around or inside the marks.
    EXPECT_FALSE(f.covers(1, 20, 200));

    struct Step {
        const char* name;
        std::function<void()> run;
        bool first, second;
    };
    const Step steps[] = {
        {"undo", [&] { f->undo(); }, true, false},
        {"undo from the canvas", [&] { f.canvas(1).undo(); }, false, false},
        {"redo", [&] { f->redo(); }, true, false},
        {"redo again", [&] { f->redo(); }, true, true},
        {"history previewed at its first step", [&] { f->jumpHistory(1); }, true, false},
        {"back to the latest", [&] { f->returnToLatestHistory(); }, true, true},
        {"group switched off",
         [&] { f->setHistoryActionsEnabled({f->sceneHistory().current().groups.first().id}, false); }, false,
         true},
        {"group switched on",
         [&] { f->setHistoryActionsEnabled({f->sceneHistory().current().groups.first().id}, true); }, true,
         true},
        {"clear", [&] { f->clearAllToInitial(); }, false, false},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(f.covers(1, 100, 100), step.first) << step.name;
        EXPECT_EQ(f.covers(1, 200, 200), step.second) << step.name;
    }
    EXPECT_TRUE(f.host.errors.isEmpty());
}

TEST(DesktopShapedOverlays, FollowStickersToAnotherDisplayAndBackAndAStyleOnlyPreviewed) {
    ShapedSession f;
    const Sticker moving = stickerAt(Rect(100, 100, 80, 60));
    ASSERT_TRUE(f.at(1).model->commit(Scene({}, {moving}), QSet<QUuid>{moving.id}));
    f->selectDisplay(1, false);
    ASSERT_TRUE(f.covers(1, 120, 110));
    // Moving chooses the select tool, which brings Annotate; back in Operate, an undo moves them back.
    f->moveSelectedStickers(2);
    f.platform->tick();
    f.platform->answerGrabs(QColor(Qt::white));
    f->setMode(false);
    ASSERT_EQ(f.at(2).model->scene().stickers().size(), 1);
    const Rect landed = f.at(2).model->scene().stickers().first().frame;
    EXPECT_FALSE(f.covers(1, 120, 110));
    EXPECT_TRUE(f.covers(2, landed.minX() + 20, landed.minY()));
    f->undo();
    ASSERT_EQ(f.at(1).model->scene().stickers().size(), 1);
    EXPECT_TRUE(f.covers(1, 120, 110));
    EXPECT_FALSE(f.covers(2, landed.minX() + 20, landed.minY()));

    // A style previewed on the selection reaches no model, only the canvas.
    const Mark mark = bar(200, 200);
    ASSERT_TRUE(f.at(1).model->commit(adding(f.at(1).model->scene(), mark), QSet<QUuid>{mark.id}));
    ASSERT_TRUE(f.canvas(1).beginPropertyStylePreview());
    InkStyle wide = mark.style;
    wide.width = 30;
    f.canvas(1).previewPropertyStyle(wide);
    EXPECT_TRUE(f.covers(1, 200, 190)) << "the wider outline";
    f.canvas(1).cancelPropertyStylePreview();
}

// A display that goes while its window waits to be cut anew, and an undo during a drag that the mode
// switch waits for, leave no shape of what is no longer shown.
TEST(DesktopShapedOverlays, ADisplayGoneOrAnUndoDuringADragLeaveNoStaleShape) {
    ShapedSession f;
    addMark(f, 2, bar(100, 100));
    ASSERT_TRUE(f.covers(2, 100, 100));
    f.at(2).canvas->update();
    f.platform->screens.pop_back();
    f->syncScreens(false);
    f->undo();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(f.panel(2).isVisible());
    EXPECT_TRUE(f.host.errors.isEmpty());
    f.platform->screens.push_back(display(2, Rect(400, 0, 320, 240)));
    f->syncScreens(false);
    EXPECT_TRUE(f.panel(2).isVisible());
    EXPECT_FALSE(f.covers(2, 100, 100));

    f->setMode(true);
    f.platform->tick();
    f.platform->answerGrabs(QColor(Qt::white));
    addMark(f, 1, bar(200, 200));
    f.beginDrag(1);
    f->setMode(false);
    f->undo();
    f.endDrag(1);
    f.platform->tick();
    ASSERT_FALSE(f->annotating());
    const auto marks = f.at(1).model->scene().marks();
    for (const Mark& mark : marks)
        EXPECT_TRUE(f.covers(1, mark.points.first().x, mark.points.first().y));
    EXPECT_EQ(f.covers(1, 200, 200), std::any_of(marks.begin(), marks.end(), [](const Mark& mark) {
                  return mark.points.first() == Point{200, 200};
              }));
    EXPECT_TRUE(f.host.errors.isEmpty());
}

TEST(DesktopTextRecovery, TheTextOfAVanishedDisplayIsFinishedInAWindowOfItsOwn) {
    Session f;
    f.platform->screens[1].name = QStringLiteral("DUMMY1");
    f->syncScreens(false);
    CanvasView& canvas = f.canvas(2);
    openText(canvas, pastTheTextBudget());

    f.platform->screens.pop_back();
    f->syncScreens(false);
    DisconnectedDesktopInput* input = f->disconnectedInput(2);
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->window()->windowTitle().endsWith(QStringLiteral(" · DUMMY1")));
    EXPECT_TRUE(input->window()->isAncestorOf(&canvas));
    EXPECT_EQ(canvas.size(), QSize(320, 240));
    input->window()->resize(560, 420);
    QCoreApplication::processEvents();
    expectMatchesGolden(input->window()->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                        QStringLiteral("desktop/disconnected-text"));
    // A second request shows the same window.
    f->showDisconnectedInput(2);
    EXPECT_EQ(f->disconnectedInput(2), input);
    // A command that finishes text shows it too and goes no further.
    EXPECT_FALSE(f->finishInputs(false));

    // Still too long: the window stays.
    EXPECT_FALSE(input->resolve(false));
    EXPECT_EQ(f->disconnectedInput(2), input);
    // A later synchronisation leaves the text in its window to the user, composition and all.
    compose(canvas, QStringLiteral("x"));
    const qsizetype errorsBefore = f.host.errors.size();
    f->syncScreens(false);
    EXPECT_TRUE(canvas.hasMarkedText());
    EXPECT_EQ(f.host.errors.size(), errorsBefore);
    EXPECT_EQ(f->disconnectedInput(2), input);

    // The display comes back: the canvas goes home with the text still open.
    f.platform->screens.push_back(display(2, Rect(400, 0, 320, 240), 1));
    f->syncScreens(false);
    EXPECT_EQ(f->disconnectedInput(2), nullptr);
    EXPECT_EQ(canvas.parentWidget(), &f.panel(2));
    EXPECT_EQ(canvas.pos(), QPoint(0, 0));
    // See-through again: the scroll area had it fill its background.
    EXPECT_FALSE(canvas.autoFillBackground());
    EXPECT_TRUE(canvas.textSession());
    canvas.cancelText();

    // A short text is committed on the way out, with no window.
    openText(canvas, QStringLiteral("short"));
    f.platform->screens.pop_back();
    f->syncScreens(false);
    EXPECT_EQ(f->disconnectedInput(2), nullptr);
    EXPECT_FALSE(canvas.textSession());
    EXPECT_EQ(marksOn(f, 2), 1);
}

TEST(DesktopTextRecovery, CancellingKeepsTheOtherAnnotationsAndADialogDefersTheWindow) {
    Session f;
    addMark(f, 2, bar(10, 10));
    CanvasView& canvas = f.canvas(2);
    openText(canvas, pastTheTextBudget());
    f.host.modal = true;
    f.platform->screens.pop_back();
    f->syncScreens(false);
    EXPECT_EQ(f->disconnectedInput(2), nullptr);
    ASSERT_EQ(f.host.deferred.size(), 1u);
    f.host.modal = false;
    f.host.deferred.front()();
    DisconnectedDesktopInput* input = f->disconnectedInput(2);
    ASSERT_TRUE(input);

    EXPECT_TRUE(input->resolve(true));
    EXPECT_EQ(f->disconnectedInput(2), nullptr);
    EXPECT_EQ(canvas.parentWidget(), &f.panel(2));
    EXPECT_FALSE(canvas.textSession());
    EXPECT_EQ(marksOn(f, 2), 1);
    // The window's controller goes on the next turn; the canvas stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(canvas.parentWidget(), &f.panel(2));
}

} // namespace
} // namespace zavo::test
