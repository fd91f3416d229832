/*
 * Checks the command bar that an overlay shows beside its region: which buttons it has, where it
 * stands, when it is hidden and when it is rebuilt. Control runs from mouse events or button
 * clicks through the overlay and its scene model to the bar, and back out through the hooks in
 * actions and historyHooks, which the tests fill with recording lambdas. A rebuild may replace the
 * whole panel, so buttons are looked up again after each step that can cause one. Hooks that a new
 * bar should reflect are set first and followed by a forced rebuild.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/ScreenCaptureBackend.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "MemoryDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "WidgetTestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// The canvas receives window-independent local coordinates, and mapToGlobal supplies the matching
// screen position. Delivery is synchronous, so the bar's state can be checked right after the
// call.
void mouse(QWidget* canvas, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton, held, {});
    QCoreApplication::sendEvent(canvas, &event);
}

// An overlay at scale 1, where points and pixels agree. The frame is 2400 wide, which leaves the
// bar, centred at x = 1150, clear of the frame's right edge.
struct Overlay {
    // A region of 300 x 200 at (1000, 60), dragged as the user does, unless `dragged` is false.
    explicit Overlay(bool dragged = true) {
        test::ensureWidgetApplication();
        QImage image(2400, 700, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const CaptureDisplayState display{3, Rect(0, 0, 1000, 700), 1, Size{1000, 700},
                                          Rect(0, 0, 1000, 700)};
        overlay = std::make_unique<RegionCaptureOverlay>(
            CapturedFrame{image, 3, Size{2400, 700}}, Scene(), CaptureDisplayTarget::from(display),
            QUuid::createUuid(), std::nullopt, RegionCaptureServices{&defaults, &center, nullptr});
        // Set before the drag, so it is in place when the first bar appears. It records the key of
        // a command that has nothing to run.
        overlay->commandBar().actions.unavailable = [this](const QString& key) {
            unavailable.push_back(key);
        };
        if (dragged) {
            CanvasView& canvas = overlay->canvas();
            mouse(&canvas, QEvent::MouseButtonPress, {1000, 60});
            mouse(&canvas, QEvent::MouseMove, {1100, 100});
            mouse(&canvas, QEvent::MouseMove, {1300, 260});
            mouse(&canvas, QEvent::MouseButtonRelease, {1300, 260});
        }
    }
    // Asks the overlay afresh each time, since a rebuild swaps the panel. Null while there is no
    // region.
    CommandPanelView* bar() const { return overlay->commandBar().commands(); }
    // Gives null both for a missing bar and for an unknown name, so a test can check presence
    // without checking the bar first.
    template <class T = ActionButton> T* find(const QString& name) const {
        return bar() ? bar()->findChild<T*>(name) : nullptr;
    }
    // Needs a bar. The role filter leaves out the other commands; the pointers belong to the
    // current panel and must not be kept across a rebuild.
    std::vector<ActionButton*> toolButtons() const {
        std::vector<ActionButton*> tools;
        for (ActionButton* button : bar()->findChildren<ActionButton*>())
            if (button->commandRole() == ActionButton::CommandRole::tool)
                tools.push_back(button);
        return tools;
    }

    // The overlay refers to defaults and center, so they come first and are destroyed after it.
    test::MemoryDefaults defaults;
    NotificationCenter center;
    std::unique_ptr<RegionCaptureOverlay> overlay;
    std::vector<QString> unavailable;
};

TEST(RegionCommandBar, EveryCommandIsThereBelowTheRegion) {
    Overlay o;
    ASSERT_TRUE(o.bar());
    EXPECT_TRUE(o.bar()->isVisibleTo(o.overlay.get()));
    for (const char* name : {"region-save", "region-copy-keep", "region-copy", "region-cancel", "task-more"})
        EXPECT_TRUE(o.find(QString::fromLatin1(name))) << name;
    // Each row's divider stands in the row's own stack between its scrolling tools and its fixed commands.
    for (const auto& [before, after] :
         {std::pair{"tool-select", "task-undo"}, std::pair{"task-more", "region-save"}}) {
        QWidget* first = o.find<QWidget>(QString::fromLatin1(before));
        QWidget* second = o.find<QWidget>(QString::fromLatin1(after));
        ASSERT_TRUE(first && second) << before;
        int between = 0;
        for (auto* divider :
             o.bar()->findChildren<CommandGroupDivider*>(QStringLiteral("command-group-divider"))) {
            QLayout* stack = divider->parentWidget()->layout();
            // A layout's indexOf knows just its direct items, while a button may sit deeper,
            // inside a scrolling area. The walk climbs to the ancestor that is the divider's
            // sibling; -1 means the button is in another row.
            const auto index = [&](QWidget* part) {
                while (part && part->parentWidget() != divider->parentWidget())
                    part = part->parentWidget();
                return part ? stack->indexOf(part) : -1;
            };
            // The check for 0 or more matters for the first button, as -1 would pass as "before
            // the divider". For the second, -1 fails the last comparison by itself.
            if (index(first) >= 0 && index(first) < stack->indexOf(divider) &&
                stack->indexOf(divider) < index(second))
                ++between;
        }
        EXPECT_EQ(between, 1) << before << " | " << after;
    }
    EXPECT_EQ(o.toolButtons().size(), RegionCommandBar::tools().size());
    // Centred under the region, 36 points below it.
    const QRect frame = o.bar()->geometry();
    EXPECT_EQ(frame.top(), 60 + 200 + 36);
    // A tolerance of one point, because a bar of odd width cannot be centred exactly on whole
    // coordinates.
    EXPECT_NEAR(frame.x() + frame.width() / 2.0, 1150, 1);
}

TEST(RegionCommandBar, CommandsNotBuiltYetSayTheyAreUnavailable) {
    Overlay o;
    o.find(QStringLiteral("region-save"))->click();
    EXPECT_EQ(o.unavailable, std::vector<QString>{QStringLiteral("Save")});
    bool cancelled = false;
    o.overlay->commandBar().actions.cancel = [&] {
        cancelled = true;
    };
    // Forced, so a new bar is built whether or not anything visible changed, and the cancel button
    // clicked next was made with the hook in place.
    o.overlay->rebuildCommands(true);
    o.find(QStringLiteral("region-cancel"))->click();
    EXPECT_TRUE(cancelled);
    // While a save is being prepared the button waits; the forced rebuild after it enables it again.
    bool preparing = true;
    o.overlay->commandBar().actions.preparingSave = [&] {
        return preparing;
    };
    o.overlay->rebuildCommands(true);
    // The button is fetched again after each rebuild; one found earlier belongs to the replaced
    // panel.
    EXPECT_FALSE(o.find(QStringLiteral("region-save"))->commandEnabled());
    preparing = false;
    o.overlay->rebuildCommands(true);
    EXPECT_TRUE(o.find(QStringLiteral("region-save"))->commandEnabled());
}

TEST(RegionCommandBar, RebuildsOnlyWhenWhatItShowsChanged) {
    Overlay o;
    // A QPointer turns null when its panel is deleted, so a new panel that happens to get the old
    // address cannot be mistaken for the old one.
    QPointer<CommandPanelView> first = o.bar();
    o.overlay->rebuildCommands();
    EXPECT_EQ(o.bar(), first.data()) << "nothing changed: the same bar";

    // Pressing a tool selects it; pressing it again returns to the select tool.
    SceneModel& model = o.overlay->canvas().model();
    // Index 1 is the arrow, after the select tool. The click replaces the bar and with it this
    // button, so the second press looks the button up again.
    ActionButton* arrow = o.toolButtons().at(1);
    arrow->click();
    EXPECT_EQ(model.tool(), Tool::arrow);
    EXPECT_NE(o.bar(), first.data());
    QPointer<CommandPanelView> second = o.bar();
    o.toolButtons().at(1)->click();
    EXPECT_EQ(model.tool(), Tool::select);
    EXPECT_NE(o.bar(), second.data());

    QPointer<CommandPanelView> third = o.bar();
    o.overlay->rebuildCommands(true);
    EXPECT_NE(o.bar(), third.data()) << "a forced rebuild always builds";
}

TEST(RegionCommandBar, DraggingHidesTheBarAndKeepsTheLabel) {
    Overlay o(false);
    EXPECT_FALSE(o.bar()) << "no region, no bar";
    CanvasView& canvas = o.overlay->canvas();
    mouse(&canvas, QEvent::MouseButtonPress, {100, 100});
    mouse(&canvas, QEvent::MouseMove, {200, 150});
    mouse(&canvas, QEvent::MouseMove, {300, 200});
    // Whether a panel exists during the drag is left open; if there is one, it must be hidden.
    if (o.bar()) {
        EXPECT_FALSE(o.bar()->isVisibleTo(o.overlay.get()));
    }
    EXPECT_TRUE(o.overlay->dimensions().isVisibleTo(o.overlay.get()));
    mouse(&canvas, QEvent::MouseButtonRelease, {300, 200});
    ASSERT_TRUE(o.bar());
    EXPECT_TRUE(o.bar()->isVisibleTo(o.overlay.get()));
    // The region ends at y = 200 and the bar starts 36 below it.
    EXPECT_EQ(o.bar()->geometry().top(), 200 + 36);
}

TEST(RegionCommandBar, BarAndLabelKeepToTheVisiblePartOfTheDisplay) {
    test::ensureWidgetApplication();
    // A frame taller than what the screen leaves visible: the region's bottom edge is 10 points above
    // the visible bottom, so the label goes inside the region and the bar above it.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();
    // The frame reaches 200 points past the right and 100 past the bottom of the available area. A
    // placement that looked at the frame alone would find room below the region, and the checks at
    // the end would fail.
    const double width = available.x() + available.width() + 200;
    const double height = available.y() + available.height() + 100;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    image.fill(Qt::gray);
    // Expectations rest on the real screen's available area, so the display number is taken from
    // that screen instead of a fixed one.
    const CaptureDisplayState display{platform::displayNumber(screen->name()), Rect(0, 0, width, height), 1,
                                      Size{width, height}, Rect(0, 0, width, height)};
    test::MemoryDefaults defaults;
    NotificationCenter center;
    RegionCaptureOverlay overlay(CapturedFrame{image, 1, Size{width, height}}, Scene(),
                                 CaptureDisplayTarget::from(display), QUuid::createUuid(), std::nullopt,
                                 RegionCaptureServices{&defaults, &center, nullptr});
    const int bottom = available.y() + available.height();
    const int left = available.x() + 100;
    CanvasView& canvas = overlay.canvas();
    mouse(&canvas, QEvent::MouseButtonPress, {left, bottom - 240});
    mouse(&canvas, QEvent::MouseMove, {left + 100, bottom - 100});
    mouse(&canvas, QEvent::MouseMove, {left + 200, bottom - 10});
    mouse(&canvas, QEvent::MouseButtonRelease, {left + 200, bottom - 10});
    ASSERT_EQ(overlay.validRegion(), Rect(left, bottom - 240, 200, 230));

    // The label needs 28 points under the region and has 10, so its top goes 28 above the region's
    // bottom edge.
    EXPECT_EQ(overlay.dimensions().y(), bottom - 10 - 28) << "inside the region's bottom edge";
    CommandPanelView* bar = overlay.commandBar().commands();
    ASSERT_TRUE(bar);
    // The bar wants a gap of 36 below, so it ends 10 above the region's top instead. The sum is
    // used because QRect::bottom() is one less than y plus height.
    EXPECT_EQ(bar->geometry().y() + bar->geometry().height(), bottom - 240 - 10) << "above the region";
}

TEST(RegionCommandBar, RebuildsWaitForACompositionInAPropertyField) {
    Overlay o;
    bool composing = true;
    // Stands in for a property field with an input-method composition under way; the test ends it
    // by clearing the flag.
    o.overlay->canvas().markedFieldTextQuery = [&] {
        return composing;
    };
    QPointer<CommandPanelView> first = o.bar();
    ASSERT_TRUE(first);
    // The forced request comes first and a plain one follows, to show that the later one does not
    // weaken the one waiting.
    o.overlay->rebuildCommands(true);
    o.overlay->rebuildCommands();
    EXPECT_EQ(o.bar(), first.data()) << "the composing field stays where it is";
    EXPECT_TRUE(o.overlay->commandBar().deferredRebuild());
    o.overlay->finishFieldEditing();
    // Pumping events gives a queued rebuild its chance to run, so an unchanged bar means the
    // composition still holds it back.
    QCoreApplication::processEvents();
    EXPECT_EQ(o.bar(), first.data()) << "still composing";

    // The field's editing ends: the waiting rebuild runs once, forced since one request was.
    composing = false;
    o.overlay->finishFieldEditing();
    QCoreApplication::processEvents();
    // Nothing shown has changed, so a plain rebuild would have kept this panel. A new one proves
    // that the force was remembered.
    EXPECT_NE(o.bar(), first.data());
    EXPECT_FALSE(o.overlay->commandBar().deferredRebuild());
}

TEST(RegionCommandBar, ARebuildDuringADragKeepsTheBarHidden) {
    Overlay o;
    CanvasView& canvas = o.overlay->canvas();
    ASSERT_TRUE(o.bar());
    // (1150, 160) is the middle of the region, so the drag moves it and does not draw another.
    mouse(&canvas, QEvent::MouseButtonPress, {1150, 160});
    mouse(&canvas, QEvent::MouseMove, {1160, 170});
    mouse(&canvas, QEvent::MouseMove, {1170, 180});
    ASSERT_FALSE(o.bar()->isVisibleTo(o.overlay.get())) << "the region is being moved";
    o.overlay->rebuildCommands(true);
    // The forced rebuild makes a new panel in the middle of the gesture; it must start hidden like
    // the one it replaces, until the release shows it.
    EXPECT_FALSE(o.bar()->isVisibleTo(o.overlay.get()));
    mouse(&canvas, QEvent::MouseButtonRelease, {1170, 180});
    EXPECT_TRUE(o.bar()->isVisibleTo(o.overlay.get()));
}

TEST(RegionCommandBar, SelectionModeShowsTheHintAndNoSelectedTool) {
    Overlay o;
    o.overlay->canvas().setSelectionMode(true);
    o.overlay->rebuildCommands(true);
    // A plain rebuild right after the forced one must leave the hint and the unselected tools as
    // they are.
    o.overlay->rebuildCommands();
    ASSERT_TRUE(o.bar());
    const auto* hint = o.bar()->findChild<QLabel*>(QStringLiteral("region-selection-hint"));
    ASSERT_TRUE(hint);
    // A region already exists, so the hint speaks of adjusting it, not of drawing one.
    EXPECT_EQ(hint->text(), QStringLiteral("Drag corners or use arrow keys to adjust"));
    for (ActionButton* tool : o.toolButtons())
        EXPECT_FALSE(tool->commandSelected()) << tool->localizationKey().toStdString();
    // Any tool leaves selection mode.
    o.toolButtons().at(2)->click();
    EXPECT_FALSE(o.overlay->canvas().selectionMode());
}

// The property row tells its refusals through the bar, as every task's does: its style button, pressed
// while a property field composes, asks for the composition to be finished first.
TEST(RegionCommandBar, ThePropertyRowTellsItsRefusals) {
    Overlay o;
    std::vector<QString> toasts;
    o.overlay->commandBar().actions.toast = [&](const QString& key) {
        toasts.push_back(key);
    };
    // Choosing this tool brings up a property row with the style button looked for below.
    o.toolButtons().at(2)->click();
    o.overlay->rebuildCommands(true);
    ASSERT_TRUE(o.bar());
    ActionButton* custom = nullptr;
    for (ActionButton* button : o.bar()->findChildren<ActionButton*>())
        if (button->localizationKey() == QStringLiteral("Custom color and outline…"))
            custom = button;
    ASSERT_TRUE(custom);
    // Set after the rebuild, since a composition would have postponed it. The click must therefore
    // ask at the moment it happens, not when the bar was built.
    o.overlay->canvas().markedFieldTextQuery = [] {
        return true;
    };
    custom->click();
    EXPECT_EQ(toasts, std::vector<QString>{QStringLiteral("Finish composing text first")});
}

} // namespace
} // namespace zavo

namespace zavo {
namespace {

TEST(RegionCommandBar, HistoryButtonsUndoAndRestoreInitialDrawsANewRegion) {
    Overlay o;
    ASSERT_TRUE(o.bar());
    for (const char* name :
         {"task-clear-history", "task-restore-initial", "task-editing-history", "task-undo", "task-redo"})
        EXPECT_TRUE(o.find(QString::fromLatin1(name))) << name;
    // The capture flow's view of the task: live, and restoring means drawing a new region.
    RegionCommandBar& bar = o.overlay->commandBar();
    bar.historyHooks.isTaskCanvasCurrent = [](CanvasView&) {
        return true;
    };
    // The restore button reaches the overlay through this hook, and unlockSelection does the
    // actual return to drawing a region.
    bar.historyHooks.unlockRegionSelection = [&o](CanvasView&) {
        return o.overlay->unlockSelection();
    };
    o.overlay->rebuildCommands(true);
    CanvasView& canvas = o.overlay->canvas();
    SceneModel& model = canvas.model();
    ASSERT_TRUE(model.commit(test::adding(model.scene(), test::markAt(Tool::rectangle, 1050, 80))));
    // The commit alone enables undo; the test requests no rebuild, and looks the button up again
    // in case the panel was replaced.
    EXPECT_TRUE(o.find(QStringLiteral("task-undo"))->commandEnabled());
    o.find(QStringLiteral("task-undo"))->click();
    EXPECT_TRUE(model.scene().marks().isEmpty());
    o.find(QStringLiteral("task-redo"))->click();
    ASSERT_EQ(model.scene().marks().size(), 1);

    // Restore initial in the overlay drops the annotations and the region: the user draws a new one.
    o.find(QStringLiteral("task-restore-initial"))->click();
    EXPECT_TRUE(model.scene().marks().isEmpty());
    EXPECT_TRUE(canvas.selectionMode());
    // Both the current region and the initial selection are cleared, as they were before any drag.
    // Without a region there is no bar and no label either.
    EXPECT_FALSE(o.overlay->validRegion());
    EXPECT_FALSE(o.overlay->initialSelection());
    EXPECT_FALSE(o.bar());
    EXPECT_FALSE(o.overlay->dimensions().isVisibleTo(o.overlay.get()));
}

} // namespace
} // namespace zavo
