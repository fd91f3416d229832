/*
 * Exercises the desktop session's history through a running shell: tests launch the app, show the
 * desktop, commit marks to the first display's canvas and then read the session's history, its
 * window, its buttons or the warnings. A canvas commit lands in the history held by the desktop
 * controller, so the tests act on one object and check the other. The launch must come before the
 * session is fetched, and the desktop must be shown before a canvas exists to draw on. Widget
 * state is read after pending events have run, and a session is closed at the end of its test or
 * case.
 */
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopController.h"
#include "Document/ImageFrameStyle.h"
#include "Editing/SceneModel.h"
#include "HistoryWindow/ActionHistoryPanel.h"
#include "HistoryWindow/HistoryWindowOpener.h"
#include "Kit/ActionButton.h"
#include "Properties/ImageFrameWindow.h"
#include "Shell/TaskHistories.h"
#include "ShellTestSupport.h"
#include "Workspace/TaskCommands.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Runs whatever events are pending and returns without waiting for new ones. The further rounds
// give events posted by earlier handlers their turn. It suits queued updates, not work that
// finishes at some later time.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The desktop session's history window is the session's: one per session, headed as the desktop, over
// the session's history; the task commands reset the session's history, not the canvas's own.
TEST(DesktopHistoryWindow, OneWindowOverTheSessionsHistory) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    // The cast is to a reference, so a session of another type throws std::bad_cast here instead
    // of leaving a null pointer for later lines to use.
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    ASSERT_FALSE(desktop.canvases().isEmpty());
    CanvasView& canvas = *desktop.canvases().first();
    ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 10, 10))));

    const TaskCommandHooks hooks = shell.app().histories().taskCommandHooks();
    EXPECT_TRUE(hooks.desktopCanUndo());
    EXPECT_FALSE(hooks.desktopCanRedo());

    shell.app().histories().showEditingHistory(canvas);
    settle();
    // The panel is looked up by raw address. Converting to a base class can shift a pointer, so
    // the cast to DesktopControl has to happen before the type is lost to void; the address of the
    // DesktopController itself might not match.
    const void* owner = static_cast<const DesktopControl*>(&desktop);
    ActionHistoryPanel* panel = editingHistoryPanel(owner);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->scope(), QStringLiteral("Desktop annotation"));
    EXPECT_EQ(editingHistoryPanel(&canvas), nullptr);
    // Asked again, the same window answers.
    hooks.showEditingHistory(canvas, true);
    settle();
    EXPECT_EQ(editingHistoryPanel(owner), panel);

    // Restoring is recorded as a step of its own: the rectangle's group stays and "Restore
    // initial" is appended, which makes two groups although the canvas is now empty.
    ASSERT_TRUE(hooks.ownerRestoreInitial(canvas));
    EXPECT_TRUE(canvas.model().scene().marks().isEmpty());
    EXPECT_EQ(desktop.sceneHistory().current().groups.size(), 2);
    EXPECT_EQ(desktop.sceneHistory().current().groups.last().name, "Restore initial");

    // Clearing the canvas from the window is one step of the session's history too.
    auto* clear = panel->window()->findChild<QPushButton*>(QStringLiteral("history-clear-canvas"));
    ASSERT_TRUE(clear);
    // The restore left nothing to clear, so a new mark goes in first. The group count is read
    // after this commit, so that the expected increase of one belongs to the clear alone.
    ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 40, 40))));
    const qsizetype before = desktop.sceneHistory().current().groups.size();
    clear->click();
    settle();
    EXPECT_TRUE(canvas.model().scene().marks().isEmpty());
    EXPECT_EQ(desktop.sceneHistory().current().groups.size(), before + 1);
    // Undo takes back the clear and nothing earlier: the mark at 40, 40 returns, while the first
    // rectangle stays removed by the restore, hence one mark.
    desktop.undo();
    EXPECT_EQ(canvas.model().scene().marks().size(), 1);

    panel->window()->close();
    settle();
    desktop.endSession(true);
}

// The session's "Clear annotations and history" stays on while a display shows objects, also when the
// session's history has nothing to undo or redo at that moment (while a past action is edited in place).
TEST(DesktopHistoryWindow, ClearStaysOnWhileADisplayShowsObjects) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    ASSERT_FALSE(desktop.canvases().isEmpty());
    CanvasView& canvas = *desktop.canvases().first();
    const TaskCommandHooks hooks = shell.app().histories().taskCommandHooks();
    const QList<ActionButton*> commands =
        taskHistoryCommands(&canvas, true, hooks, shell.app().notifications());
    // The command is picked by its place in the list, so the name check stops the test if the
    // order ever changes.
    ActionButton* clear = commands.first();
    ASSERT_EQ(clear->objectName(), QStringLiteral("task-clear-history"));
    EXPECT_FALSE(clear->commandEnabled());

    ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 10, 10))));
    ASSERT_TRUE(desktop.beginHistoryEditingAction(desktop.sceneHistory().current().groups.first().id));
    settle();
    // A precondition for the check that follows: with undo and redo both unavailable, an enabled
    // button must owe its state to something else, here the mark still on display.
    ASSERT_FALSE(hooks.desktopCanUndo() || hooks.desktopCanRedo());
    ASSERT_FALSE(canvas.model().scene().marks().isEmpty());
    EXPECT_TRUE(clear->commandEnabled());

    desktop.cancelHistoryEditingAction();
    // The list holds plain pointers that the test deletes itself, while the canvas and session the
    // buttons were built for still exist.
    qDeleteAll(commands);
    desktop.endSession(true);
}

// The session's "Editing history" follows what its history holds: off while nothing is recorded, and on
// while a past action is edited, when the session can neither undo nor redo.
TEST(DesktopHistoryWindow, TheHistoryButtonStaysOnWhileAPastActionIsEdited) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    ASSERT_FALSE(desktop.canvases().isEmpty());
    CanvasView& canvas = *desktop.canvases().first();
    const TaskCommandHooks hooks = shell.app().histories().taskCommandHooks();
    const QList<ActionButton*> commands =
        taskHistoryCommands(&canvas, true, hooks, shell.app().notifications());
    ActionButton* history = commands.at(2);
    ASSERT_EQ(history->objectName(), QStringLiteral("task-editing-history"));
    EXPECT_FALSE(history->commandEnabled());

    ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 10, 10))));
    settle();
    EXPECT_TRUE(history->commandEnabled());
    ASSERT_TRUE(desktop.beginHistoryEditingAction(desktop.sceneHistory().current().groups.first().id));
    settle();
    ASSERT_FALSE(hooks.desktopCanUndo() || hooks.desktopCanRedo());
    EXPECT_TRUE(history->commandEnabled());

    desktop.cancelHistoryEditingAction();
    qDeleteAll(commands);
    desktop.endSession(true);
}

// Editing a past change of a display's frame from the session's history window first starts the edit,
// then goes on in that display's image frame window; a past change of an object opens none.
TEST(DesktopHistoryWindow, EditingAPastFrameChangeOpensTheDisplaysImageFrameWindow) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    ASSERT_FALSE(desktop.canvases().isEmpty());
    CanvasView& canvas = *desktop.canvases().first();
    ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 10, 10))));
    // The frame is set on a copy of the scene and committed as a second change. That fixes the
    // order used below: group 0 is the rectangle, group 1 the frame.
    Scene framed = canvas.model().scene();
    framed.imageFrame =
        ImageFrameStyle(InkColor::blue(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(canvas.model().commit(framed));
    ASSERT_EQ(desktop.sceneHistory().current().groups.size(), 2);

    shell.app().histories().showEditingHistory(canvas);
    settle();
    ActionHistoryPanel* panel = editingHistoryPanel(static_cast<const DesktopControl*>(&desktop));
    ASSERT_TRUE(panel);
    // Looks the windows up afresh on every call and skips hidden ones, since a closed window can
    // remain among the top-level widgets until it is deleted.
    const auto frameWindows = [] {
        QList<ImageFrameWindow*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<ImageFrameWindow*>(window); frame && frame->isVisible())
                windows.append(frame);
        return windows;
    };
    // Button names end in the group's id without braces and in capitals. QUuid writes lower-case
    // digits, so without toUpper the search would find nothing and return null.
    const auto editButton = [&](int group) {
        const QUuid id = desktop.sceneHistory().current().groups.at(group).id;
        return panel->window()->findChild<ActionButton*>(QStringLiteral("history-edit-") +
                                                         id.toString(QUuid::WithoutBraces).toUpper());
    };

    ActionButton* object = editButton(0);
    ASSERT_TRUE(object && object->isEnabled());
    object->performClick();
    settle();
    EXPECT_TRUE(desktop.editingHistory());
    EXPECT_TRUE(frameWindows().isEmpty());
    // The first edit must be over before the second starts, otherwise editingHistory() would still
    // be true from it and the later check would prove nothing.
    desktop.cancelHistoryEditingAction();
    settle();

    ActionButton* frame = editButton(1);
    ASSERT_TRUE(frame && frame->isEnabled());
    frame->performClick();
    settle();
    EXPECT_TRUE(desktop.editingHistory());
    ASSERT_EQ(frameWindows().size(), 1);
    // The window's name ends in the address of the canvas's model in hexadecimal, which ties it to
    // this display: a model at address 8000 would give the suffix "1f40".
    EXPECT_EQ(frameWindows().first()->objectName(),
              ImageFrameWindow::identifierPrefix + QString::number(quintptr(&canvas.model()), 16));

    frameWindows().first()->close();
    desktop.cancelHistoryEditingAction();
    panel->window()->close();
    settle();
    desktop.endSession(true);
}

Mark numberedArrow(std::int64_t number, double y) {
    InkStyle style = plainStyle();
    style.arrowKind = ArrowKind::numbered;
    return Mark(Tool::arrow, {Point{10, y}, Point{60, y + 20}}, QString(), style, number);
}

// What the session's history refuses on its own reaches the user as a warning, and the display keeps
// what it showed.
TEST(DesktopHistoryWindow, TheHistorysRefusalsShowAsWarnings) {
    // One refusal: prepare brings the session to the point where command must return false. A
    // failed ASSERT inside prepare leaves that lambda only, and the test body carries on after it.
    struct Case {
        const char* name;
        const char* message;
        std::function<void(DesktopController&, SceneModel&)> prepare;
        std::function<bool(DesktopController&)> command;
    };
    // Shared by the second case's two lambdas, which capture it by reference: prepare stores the
    // id and command reads it later.
    QUuid renumbering;
    const std::vector<Case> cases = {
        // The toast shows the short form of the history's message.
        {"a version past the limit",
         "History version limit reached. Save the project and start a new document.",
         [](DesktopController& desktop, SceneModel& model) {
             ASSERT_TRUE(model.commit(adding(model.scene(), markAt(Tool::rectangle, 10, 10))));
             // Fills the history exactly to its limit, so the one further keepVersion() in command
             // is the call refused. If a call fails early, the ASSERT returns and the loop can't
             // run forever.
             while (desktop.sceneHistory().state().versions.size() < DesktopSceneHistory::maximumVersions)
                 ASSERT_TRUE(desktop.keepVersion());
         },
         [](DesktopController& desktop) {
             return desktop.keepVersion();
         }},
        {"an arrow number shown twice",
         "This change would duplicate an arrow number. Renumber this version first.",
         [&renumbering](DesktopController& desktop, SceneModel& model) {
             // Renumbered to 3, then a second arrow takes the 1: switching the renumbering off would
             // show the 1 twice.
             ASSERT_TRUE(model.commit(adding(model.scene(), numberedArrow(1, 10))));
             Scene renumbered = model.scene();
             renumbered.updateMarks([](auto& marks) { marks[0].number = 3; });
             ASSERT_TRUE(model.commit(renumbered));
             // The id has to be taken before the next commit, after which last() would be the
             // second arrow's group.
             renumbering = desktop.sceneHistory().current().groups.last().id;
             ASSERT_TRUE(model.commit(adding(model.scene(), numberedArrow(1, 100))));
         },
         [&renumbering](DesktopController& desktop) {
             return desktop.setHistoryActionsEnabled({renumbering}, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture shell;
        ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
        auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
        ASSERT_TRUE(desktop.show(std::nullopt));
        ASSERT_FALSE(desktop.canvases().isEmpty());
        SceneModel& model = desktop.canvases().first()->model();
        c.prepare(desktop, model);
        // The state and the scene are copied after the preparation and before the command, giving
        // the baseline that the refusal must leave unchanged.
        const auto state = desktop.sceneHistory().state();
        const Scene shown = model.scene();
        // Drops toasts raised during preparation, so that the last one found afterwards comes from
        // the refused command.
        shell.toasts.shown.clear();

        EXPECT_FALSE(c.command(desktop));
        settle();
        ASSERT_FALSE(shell.toasts.shown.empty());
        EXPECT_EQ(shell.toasts.shown.back().text, QString::fromLatin1(c.message));
        EXPECT_EQ(shell.toasts.shown.back().kind, TransientToastContent::Kind::warning);
        EXPECT_EQ(desktop.sceneHistory().state(), state);
        EXPECT_EQ(model.scene(), shown);
        desktop.endSession(true);
    }
}

} // namespace
} // namespace zavo::test
