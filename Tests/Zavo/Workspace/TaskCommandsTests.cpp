#include "../Canvas/CanvasTestSupport.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Workspace/TaskCommands.h"

namespace zavo::test {
namespace {

class TaskCommandsTest : public CanvasFixture {
protected:
    TaskCommandsTest() { KitServices::install({&defaults, &center, nullptr, nullptr, {}}); }
    ~TaskCommandsTest() override { KitServices::install({}); }

    TaskCommandHooks hooks() {
        TaskCommandHooks h;
        h.isTaskCanvasCurrent = [this](CanvasView&) {
            return live;
        };
        h.clearAllToInitial = [this](CanvasView&) {
            calls.append(QStringLiteral("clearAll"));
        };
        h.restoreInitial = [this](CanvasView&) {
            calls.append(QStringLiteral("restore"));
        };
        h.unlockRegionSelection = [this](CanvasView&) {
            calls.append(QStringLiteral("unlock"));
            return true;
        };
        return h;
    }
    static Sticker sticker(Rect frame) { return Sticker(QByteArray("png"), frame, 1, false, true, true); }
    void commitStickers(QList<Sticker> stickers) { model.history().commit(Scene({}, std::move(stickers))); }
    std::map<QString, bool> enabled(const QList<ActionButton*>& buttons) {
        std::map<QString, bool> states;
        for (ActionButton* button : buttons)
            states[button->objectName()] = button->commandEnabled();
        return states;
    }

    bool live = true;
    QStringList calls;
};

TEST_F(TaskCommandsTest, ButtonsComeInOrderAndFollowTheHistory) {
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, hooks(), center);
    QStringList names;
    for (ActionButton* button : buttons)
        names.append(button->objectName());
    EXPECT_EQ(names, (QStringList{"task-clear-history", "task-restore-initial", "task-editing-history",
                                  "task-undo", "task-redo"}));
    EXPECT_EQ(enabled(buttons), (std::map<QString, bool>{{"task-clear-history", false},
                                                         {"task-editing-history", false},
                                                         {"task-restore-initial", true},
                                                         {"task-undo", false},
                                                         {"task-redo", false}}));

    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    canvas->refreshUndoAvailability();
    EXPECT_EQ(enabled(buttons), (std::map<QString, bool>{{"task-clear-history", true},
                                                         {"task-editing-history", true},
                                                         {"task-restore-initial", true},
                                                         {"task-undo", true},
                                                         {"task-redo", false}}));
    canvas->undo();
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[4]->commandEnabled());
    EXPECT_FALSE(buttons[3]->commandEnabled());

    buttons[0]->performClick();
    buttons[1]->performClick();
    EXPECT_EQ(calls, (QStringList{"clearAll", "restore"}));
    qDeleteAll(buttons);
}

TEST_F(TaskCommandsTest, RegionCaptureClearsOnlyWhatTheRegionShowsAndRestoreUnlocksIt) {
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionRect(Rect{{0, 0}, {50, 50}});
    commitStickers({sticker(Rect{{100, 100}, {20, 20}})});
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, hooks(), center);
    EXPECT_FALSE(buttons[0]->commandEnabled());
    commitStickers({sticker(Rect{{100, 100}, {20, 20}}), sticker(Rect{{40, 40}, {20, 20}})});
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[0]->commandEnabled());
    buttons[1]->performClick();
    EXPECT_EQ(calls, QStringList{"unlock"});
    qDeleteAll(buttons);
}

TEST_F(TaskCommandsTest, ClearCanvasRecordsOneStepOnlyWhenThereIsSomethingToClear) {
    EXPECT_FALSE(clearTaskCanvas(*canvas, hooks()));
    EXPECT_EQ(actions(), 0);
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    live = false;
    EXPECT_FALSE(clearTaskCanvas(*canvas, hooks()));
    EXPECT_EQ(scene().stickers().size(), 1);
    live = true;
    const qsizetype before = actions();
    EXPECT_TRUE(clearTaskCanvas(*canvas, hooks()));
    EXPECT_TRUE(scene().stickers().isEmpty());
    EXPECT_EQ(actions(), before + 1);
}

TEST_F(TaskCommandsTest, RefresherLivesWhileEitherHistoryButtonDoes) {
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, hooks(), center);
    delete buttons[3];
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[0]->commandEnabled());
    // With both gone, later notices reach nothing.
    delete buttons[4];
    commitStickers({});
    canvas->refreshUndoAvailability();
    delete buttons[0];
    delete buttons[1];
    delete buttons[2];
}

} // namespace
} // namespace zavo::test
