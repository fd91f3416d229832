#include "CanvasHistoryTestSupport.h"
#include "DesktopTestSupport.h"
#include "Foundation/ProgramNames.h"

#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

bool shown(DesktopFixture& f, std::uint32_t number) {
    return f.panel(number).isVisible();
}

// Commits a new scene made from the current one plus the mark, as an edit would, so the mark also
// enters the undo history. A failed ASSERT ends this helper but not the test.
void addMark(DesktopFixture& f, std::uint32_t number, Mark mark) {
    SceneModel& model = *f.at(number).model;
    ASSERT_TRUE(model.commit(adding(model.scene(), std::move(mark))));
}

// An outline 40 wide and 20 high with its top left corner at the given point; the inside is not
// painted, which the shape tests depend on.
Mark bar(double x, double y) {
    return Mark(Tool::rectangle, {Point{x, y}, Point{x + 40, y + 20}}, QString(), plainStyle(), 1);
}

TEST(DesktopSession, StartsInTheModeTheDefaultsName) {
    struct Case {
        std::optional<DefaultsValue> mode;
        std::optional<DefaultsValue> last;
        bool annotate;
    };
    // An absent or unknown mode means Annotate. "remember" follows the last mode, and falls back
    // to Annotate when that is absent or is not a boolean, as with "no". In the second and third
    // rows the last mode says the opposite of the default mode, to show that it is not consulted.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {DefaultsValue("annotate"), false, true},
        {DefaultsValue("operate"), true, false},
        {DefaultsValue("sideways"), false, true},
        {DefaultsValue("remember"), std::nullopt, true},
        {DefaultsValue("remember"), false, false},
        {DefaultsValue("remember"), true, true},
        {DefaultsValue("remember"), DefaultsValue("no"), true},
    };
    for (const Case& c : cases) {
        DesktopFixture f;
        // Keys are written only where the case has a value, so that an absent key is tested as
        // absent and not as some stored default.
        if (c.mode)
            f.host.store.values.insert_or_assign("defaultMode", *c.mode);
        if (c.last)
            f.host.store.values.insert_or_assign("lastMode", *c.last);
        ASSERT_TRUE(f.controller->show(std::nullopt));
        EXPECT_EQ(f.controller->annotating(), c.annotate);
        // Operate lets every click through; Annotate takes them on every display.
        EXPECT_EQ(f.panel(1).ignoresMouseEvents(), !c.annotate);
        EXPECT_EQ(f.panel(2).ignoresMouseEvents(), !c.annotate);
        EXPECT_TRUE(shown(f, 1) && shown(f, 2));
    }
    // A running session keeps its mode when started again.
    DesktopFixture f;
    f.controller->show(std::nullopt);
    // No default mode is stored here, so a fresh start would choose Annotate. Staying in Operate
    // after the second show() proves that the running session was left as it was. setMode() also
    // records the choice as the last mode.
    f.controller->setMode(false);
    f.controller->show(std::nullopt);
    EXPECT_FALSE(f.controller->annotating());
    EXPECT_EQ(f.host.store.values.at("lastMode"), DefaultsValue(false));
}

TEST(DesktopSession, TransitionsSetTheirFlagsAndRenewTheirEpochs) {
    using Run = std::function<void(DesktopController&)>;
    // `visible` is the session's own flag and `overlays` is what is really on screen: a paused or
    // suspended session stays visible by its flag while its overlays are gone. The last two fields
    // say whether the action replaces an epoch, which is what makes work that kept the old one out
    // of date.
    struct Case {
        const char* name;
        Run setup;
        Run action;
        bool active, paused, suspended, visible, annotating, overlays;
        bool renewsSuspension, renewsInsertion;
    };
    const Run nothing = [](DesktopController&) {
    };
    // The suspension epoch is renewed by pausing, resuming, suspending and ending, but not by
    // hiding or switching mode. The insertion epoch changes only when the session is ended with
    // true. The annotating flag outlives a pause and an end, so the mode is still known at the
    // next start.
    const Case cases[] = {
        {"toggle switches to Operate", nothing, [](DesktopController& c) { c.toggle(); }, true, false, false,
         true, false, true, false, false},
        {"pause", nothing, [](DesktopController& c) { c.pauseSession(); }, true, true, false, true, true,
         false, true, false},
        {"toggle resumes a pause", [](DesktopController& c) { c.pauseSession(); },
         [](DesktopController& c) { c.toggle(); }, true, false, false, true, true, true, true, false},
        {"setMode resumes a pause", [](DesktopController& c) { c.pauseSession(); },
         [](DesktopController& c) { c.setMode(false); }, true, false, false, true, false, true, true, false},
        {"hide", nothing, [](DesktopController& c) { c.toggleVisibility(); }, true, false, false, false, true,
         false, false, false},
        {"show makes a hidden session visible", [](DesktopController& c) { c.toggleVisibility(); },
         [](DesktopController& c) { c.show(std::nullopt); }, true, false, false, true, true, true, false,
         false},
        {"suspend", nothing, [](DesktopController& c) { c.suspend(); }, true, false, true, true, true, false,
         true, false},
        {"show ends a suspension", [](DesktopController& c) { c.suspend(); },
         [](DesktopController& c) { c.show(std::nullopt); }, true, false, false, true, true, true, true,
         false},
        {"end keeping insertions", nothing, [](DesktopController& c) { c.endSession(false); }, false, false,
         false, true, true, false, true, false},
        {"end dropping insertions", nothing, [](DesktopController& c) { c.endSession(true); }, false, false,
         false, true, true, false, true, true},
        {"end of a paused, suspended session", [](DesktopController& c) { c.pauseSession(), c.suspend(); },
         [](DesktopController& c) { c.endSession(true); }, false, false, false, true, true, false, true,
         true},
        {"a mode chosen while inactive waits for the start", [](DesktopController& c) { c.endSession(true); },
         [](DesktopController& c) { c.setMode(false); }, false, false, false, true, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopFixture f;
        DesktopController& desktop = *f.controller;
        ASSERT_TRUE(desktop.show(std::nullopt));
        c.setup(desktop);
        // Epochs are read and the observer is added after the setup, so that only the action under
        // test counts.
        const QUuid suspension = desktop.suspensionEpoch(), insertion = desktop.asyncInsertionEpoch();
        int notices = 0;
        f.host.center.addObserver(notices::desktopSessionDidChange, nullptr, nullptr,
                                  [&](const Notification&) { ++notices; });
        c.action(desktop);
        EXPECT_EQ(desktop.active(), c.active);
        EXPECT_EQ(desktop.paused(), c.paused);
        EXPECT_EQ(desktop.suspended(), c.suspended);
        EXPECT_EQ(desktop.visible(), c.visible);
        EXPECT_EQ(desktop.annotating(), c.annotating);
        EXPECT_EQ(shown(f, 1), c.overlays);
        EXPECT_EQ(shown(f, 2), c.overlays);
        EXPECT_EQ(desktop.suspensionEpoch() != suspension, c.renewsSuspension);
        EXPECT_EQ(desktop.asyncInsertionEpoch() != insertion, c.renewsInsertion);
        // At least one notice is asked for, not an exact number, because an action may pass
        // through more than one change.
        EXPECT_GT(notices, 0);
    }
}

TEST(DesktopSession, AnnotationsSurviveTheEndOfASession) {
    DesktopFixture f;
    f.controller->show(std::nullopt);
    addMark(f, 2, bar(10, 10));
    // The count is taken after the mark was added, so the rise comes from ending the session.
    // Ending hides the overlays but keeps each display's model, which is why the mark and its undo
    // step are there at the next start.
    const int saves = f.host.draftSaves;
    ASSERT_TRUE(f.controller->endSession(true));
    EXPECT_GT(f.host.draftSaves, saves);
    EXPECT_FALSE(shown(f, 1) || shown(f, 2));
    ASSERT_TRUE(f.controller->show(std::nullopt));
    EXPECT_EQ(f.at(2).model->scene().marks().size(), 1);
    // Undo is the session's, across every display.
    EXPECT_TRUE(f.controller->canUndoEditing());
}

TEST(DesktopSession, ALeaseResumesOnlyTheSuspensionItWasTakenFor) {
    struct Case {
        const char* name;
        std::function<void(DesktopFixture&)> meanwhile;
        bool resumes;
    };
    // A lease is the pair of suspension and insertion epochs read after suspend(). In the second
    // case the session is suspended again when the lease is used, but under a new epoch, so the
    // old lease must not end it.
    const Case cases[] = {
        {"nothing changed", [](DesktopFixture&) {}, true},
        {"shown and suspended again",
         [](DesktopFixture& f) { f.controller->show(std::nullopt), f.controller->suspend(); }, false},
        {"ended and started",
         [](DesktopFixture& f) { f.controller->endSession(false), f.controller->show(std::nullopt); }, false},
        {"ended", [](DesktopFixture& f) { f.controller->endSession(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopFixture f;
        f.controller->show(std::nullopt);
        ASSERT_TRUE(f.controller->suspend());
        const QUuid epoch = f.controller->suspensionEpoch(), session = f.controller->asyncInsertionEpoch();
        c.meanwhile(f);
        // For a stale lease the state just before the call is the right answer: still suspended in
        // the second case, not suspended in the last two.
        const bool wasSuspended = f.controller->suspended();
        f.controller->resumeTemporarySuspension(epoch, session);
        if (c.resumes) {
            EXPECT_FALSE(f.controller->suspended());
            EXPECT_TRUE(shown(f, 1));
            EXPECT_NE(f.controller->suspensionEpoch(), epoch);
        } else {
            EXPECT_EQ(f.controller->suspended(), wasSuspended);
        }
    }
    // Under a dialog the resumption waits for it, then checks the lease again.
    DesktopFixture f;
    f.controller->show(std::nullopt);
    f.controller->suspend();
    const QUuid epoch = f.controller->suspensionEpoch(), session = f.controller->asyncInsertionEpoch();
    f.host.modal = true;
    // With a dialog up, the call leaves the session suspended and queues one callback. The test
    // runs it by hand once the dialog is gone, as the event loop would.
    f.controller->resumeTemporarySuspension(epoch, session);
    EXPECT_TRUE(f.controller->suspended());
    ASSERT_EQ(f.host.deferred.size(), 1u);
    f.host.modal = false;
    f.host.deferred.front()();
    EXPECT_FALSE(f.controller->suspended());
}

TEST(DesktopSession, ADragIsNeverCutOff) {
    // A mode switch waits for the release; a second toggle inverts the pending mode, not the current.
    {
        DesktopFixture f;
        f.controller->show(std::nullopt);
        f.beginDrag(1);
        f.controller->toggle();
        // pendingMode() is an optional. Here it holds the value false, meaning that Operate is
        // waiting; an empty one, checked at the end of this block, means that nothing waits.
        EXPECT_EQ(f.controller->pendingMode(), false);
        EXPECT_TRUE(f.controller->annotating());
        // From Annotate the three toggles leave Operate, Annotate and Operate pending in turn.
        // Inverting the current mode instead would give Operate each time and make the second
        // toggle useless.
        f.controller->toggle();
        EXPECT_EQ(f.controller->pendingMode(), true);
        f.controller->toggle();
        // Three toggles share one scheduled check; a second one would apply the pending mode
        // twice.
        EXPECT_EQ(f.platform->scheduled(), 1);
        f.platform->tick();
        EXPECT_TRUE(f.controller->annotating()) << "still held";
        f.endDrag(1);
        f.platform->tick();
        EXPECT_FALSE(f.controller->annotating());
        EXPECT_FALSE(f.controller->pendingMode());
        EXPECT_TRUE(f.panel(1).ignoresMouseEvents());
    }
    // An end cancels the gesture and completes on release.
    {
        DesktopFixture f;
        f.controller->show(std::nullopt);
        f.beginDrag(1);
        // False means "not yet". The gesture is cancelled at once, but the session stays active
        // until the button is up, so that the release does not land in a program below.
        EXPECT_FALSE(f.controller->endSession(true));
        EXPECT_TRUE(f.controller->pendingEnd());
        EXPECT_FALSE(f.canvas(1).gestureIsCurrent());
        f.platform->tick();
        EXPECT_TRUE(f.controller->active());
        f.endDrag(1);
        f.platform->tick();
        EXPECT_FALSE(f.controller->active());
        EXPECT_FALSE(shown(f, 1));
    }
    // A pause says once that it waits, however long the button stays down.
    {
        DesktopFixture f;
        f.controller->show(std::nullopt);
        f.beginDrag(1);
        EXPECT_FALSE(f.controller->pauseSession());
        f.platform->tick();
        f.platform->tick();
        // One request and two ticks with the button held make three chances to show the message,
        // and it may come only once.
        EXPECT_EQ(f.host.toasts.count(DesktopController::releaseBeforePauseMessage), 1);
        EXPECT_FALSE(f.controller->paused());
        f.endDrag(1);
        f.platform->tick();
        EXPECT_TRUE(f.controller->paused());
        // Once the pause is done no check may remain scheduled, or the polling would go on for
        // good.
        EXPECT_EQ(f.platform->scheduled(), 0);
    }
    // Hiding leaves the overlay under the drag until the release; the others go at once.
    {
        DesktopFixture f;
        f.controller->show(std::nullopt);
        f.beginDrag(1);
        f.controller->toggleVisibility();
        EXPECT_TRUE(shown(f, 1));
        EXPECT_FALSE(shown(f, 2));
        f.platform->tick();
        EXPECT_TRUE(shown(f, 1));
        f.endDrag(1);
        f.platform->tick();
        EXPECT_FALSE(shown(f, 1));
        EXPECT_EQ(f.platform->scheduled(), 0);
    }
}

TEST(DesktopSession, OverlaysFollowTheDisplays) {
    DesktopFixture f;
    DesktopController& desktop = *f.controller;
    desktop.show(std::nullopt);
    addMark(f, 2, bar(10, 10));
    EXPECT_EQ(f.panel(1).geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(f.panel(2).geometry(), QRect(400, 0, 320, 240));

    // Display 2 moves and grows; the drag on display 1 goes on.
    f.beginDrag(1);
    // Index 1 is display 2. Replacing the entry changes nothing until syncScreens() compares the
    // list with the overlays.
    f.platform->screens[1] = display(2, Rect(400, 0, 640, 480));
    desktop.syncScreens(true);
    // Only the display that changed is refitted; touching the other canvas would cancel the stroke
    // being drawn there.
    EXPECT_TRUE(f.canvas(1).gestureIsCurrent());
    EXPECT_EQ(f.panel(2).geometry(), QRect(400, 0, 640, 480));
    EXPECT_EQ(f.canvas(2).logicalSize(), Size(640, 480));
    EXPECT_EQ(f.canvas(2).size(), QSize(640, 480));
    f.endDrag(1);

    // A changed scale alone refits and rescales the styles.
    f.platform->screens[1].scale = 2;
    desktop.syncScreens(true);
    EXPECT_EQ(f.at(2).model->stylePixelScale(), 2);

    // Unplugged, it is hidden with its marks; back, it shows them at its new frame.
    desktop.selectDisplay(2, false);
    f.platform->screens.pop_back();
    desktop.syncScreens(true);
    EXPECT_FALSE(shown(f, 2));
    EXPECT_TRUE(f.panel(2).ignoresMouseEvents());
    EXPECT_TRUE(shown(f, 1));
    EXPECT_EQ(desktop.selectedDisplayID(), 1u);
    // Two screens are still known with one connected: the entry of the unplugged display is kept
    // because it holds the marks.
    EXPECT_EQ(desktop.screens().size(), 2u);
    EXPECT_EQ(f.at(2).model->scene().marks().size(), 1);
    // display() makes a new entry without the scale of 2 set earlier, so the styles have to go
    // back to a scale of 1 along with the new frame.
    f.platform->screens.push_back(display(2, Rect(0, 300, 800, 600)));
    desktop.syncScreens(true);
    EXPECT_TRUE(shown(f, 2));
    EXPECT_EQ(f.panel(2).geometry(), QRect(0, 300, 800, 600));
    EXPECT_EQ(f.at(2).model->scene().marks().size(), 1);
    EXPECT_EQ(f.at(2).model->stylePixelScale(), 1);

    // With no display at all the session still answers.
    f.platform->screens.clear();
    desktop.syncScreens(true);
    EXPECT_FALSE(shown(f, 1) || shown(f, 2));
    EXPECT_EQ(desktop.current(), nullptr);
    EXPECT_EQ(desktop.currentCanvas(), nullptr);
    desktop.toggle();
    EXPECT_TRUE(desktop.endSession(true));
}

TEST(DesktopSession, TheCurrentDisplayIsTheSelectedThenThePointersThenTheMainThenTheLowest) {
    struct Case {
        Point pointer;
        std::optional<std::uint32_t> main;
        std::uint32_t expected;
    };
    // The point (500, 100) lies on display 2, which spans 400 to 720 across, and wins over main
    // display 1. The point (-50, -50) is on neither, so the main display decides; a main display
    // of 9 does not exist and counts like none, which leaves the lowest number.
    const Case cases[] = {
        {{500, 100}, 1, 2},
        {{-50, -50}, 2, 2},
        {{-50, -50}, 9, 1},
        {{-50, -50}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        DesktopFixture f;
        f.platform->pointer = c.pointer;
        f.platform->main = c.main;
        f.controller->syncScreens(false);
        EXPECT_EQ(f.controller->currentDisplayID(), c.expected);
        EXPECT_EQ(f.controller->selectedDisplayID(), c.expected);
    }
    // The selected display wins over the pointer.
    DesktopFixture f;
    f.controller->show(std::nullopt);
    f.controller->selectDisplay(2, false);
    // This point is on display 1, so an answer of 2 can only come from the selection.
    f.platform->pointer = {10, 10};
    EXPECT_EQ(f.controller->currentDisplayID(), 2u);
    EXPECT_EQ(f.controller->currentCanvas(), &f.canvas(2));
}

TEST(DesktopSession, WithoutACompositorOverlaysAreShapedOrFrozen) {
    DesktopFixture f;
    // Set before show(), so that the session starts without translucent windows and has to choose
    // a shape or a picture from the first moment.
    f.platform->composite = false;
    f.host.store.values.insert_or_assign("defaultMode", DefaultsValue("operate"));
    f.controller->show(std::nullopt);
    addMark(f, 1, bar(100, 100));
    // Operate: the window is its marks, their edges included.
    ASSERT_TRUE(f.panel(1).shape());
    // The bar runs from (100, 100) to (140, 120). (100, 110) is on its left edge and belongs to
    // the window, while (120, 110) is its empty middle and is left to the programs below.
    EXPECT_TRUE(f.panel(1).shape()->contains(QPoint(100, 110)));
    EXPECT_FALSE(f.panel(1).shape()->contains(QPoint(120, 110))) << "inside the outline";
    EXPECT_FALSE(f.panel(1).shape()->contains(QPoint(300, 250)));
    ASSERT_TRUE(f.panel(2).shape());
    // An empty shape is not the same as no shape: empty means that nothing of the window is there,
    // and no shape means that it covers its whole display.
    EXPECT_TRUE(f.panel(2).shape()->isEmpty());
    EXPECT_TRUE(f.platform->grabs.empty());

    // Annotate: each overlay waits for a fresh picture of its display, then covers it whole.
    f.controller->setMode(true);
    f.platform->tick();
    EXPECT_EQ(f.platform->grabs.size(), 2u);
    // The overlays are off screen until their pictures arrive, since an overlay still showing
    // would be part of its own picture.
    EXPECT_FALSE(shown(f, 1));
    f.platform->answerGrabs(QColor(Qt::red));
    EXPECT_TRUE(shown(f, 1) && shown(f, 2));
    EXPECT_FALSE(f.panel(1).shape());
    ASSERT_TRUE(f.panel(1).backdrop());
    EXPECT_EQ(f.panel(1).backdrop()->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(f.panel(1).ignoresMouseEvents());

    // A failing grab is told once; the overlays still take the pen.
    f.controller->setMode(false);
    // Going back to Annotate asks for new pictures; the earlier ones are not used again. Both
    // displays fail here, and still there is one message.
    f.controller->setMode(true);
    f.platform->tick();
    f.platform->answerGrabs(std::nullopt);
    EXPECT_EQ(f.host.toasts.count(DesktopController::grabFailedMessage), 1);
    EXPECT_TRUE(shown(f, 1) && shown(f, 2));
    EXPECT_FALSE(f.panel(1).ignoresMouseEvents());

    // A compositor that starts mid-session makes them live; one that stops asks for pictures again.
    f.platform->setCompositing(true);
    EXPECT_FALSE(f.panel(1).backdrop());
    EXPECT_FALSE(f.panel(1).shape());
    EXPECT_TRUE(shown(f, 1));
    f.platform->setCompositing(false);
    f.platform->tick();
    EXPECT_EQ(f.platform->grabs.size(), 2u);
    // A picture that comes after the compositor changed again is dropped.
    f.platform->setCompositing(true);
    f.platform->answerGrabs(QColor(Qt::blue));
    EXPECT_FALSE(f.panel(1).backdrop());
    EXPECT_EQ(f.at(1).model->scene().marks().size(), 1);

    // One that stops during a drag leaves the overlay under it alone until the release.
    f.beginDrag(1);
    f.platform->setCompositing(false);
    f.platform->tick();
    EXPECT_TRUE(shown(f, 1));
    EXPECT_TRUE(f.canvas(1).gestureIsCurrent());
    // Only display 2 is grabbed, because taking display 1's picture would mean hiding the overlay
    // that holds the drag.
    ASSERT_EQ(f.platform->grabs.size(), 1u);
    EXPECT_EQ(f.platform->grabs.front().first, 2u);
    f.endDrag(1);
    // The drag was not cut off: its mark joins the bar. Display 2's picture is still unanswered,
    // so display 1's request makes two.
    EXPECT_EQ(f.at(1).model->scene().marks().size(), 2);
    f.platform->tick();
    f.platform->tick();
    EXPECT_EQ(f.platform->grabs.size(), 2u);
}

// Rebuilding the toolbar's controls is left until a display's picture has come, so the picture never
// waits for it; it is never left out, not even when the picture is given up. A toolbar on screen (a
// paused session's) is rebuilt at once.
TEST(DesktopSession, TheToolbarIsRebuiltAfterThePictureNotBeforeIt) {
    // Counts the rebuilds and does nothing else. Its panel is a real widget, since the controller
    // shows and hides it and the test reads its visibility.
    struct Toolbar : DesktopToolbar {
        explicit Toolbar(int& refreshes) : refreshes(refreshes) {}
        QWidget* panel() const override { return window.get(); }
        void refresh() override { ++refreshes; }
        void refreshStatus() override {}
        int& refreshes;
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    };
    DesktopFixture f;
    f.platform->composite = false;
    int refreshes = 0;
    f.controller->makeToolbar = [&] {
        return std::make_unique<Toolbar>(refreshes);
    };
    const auto startAgain = [&] {
        f.controller->endSession(true);
        // Reset between the end and the start, so that the count covers the start alone.
        refreshes = 0;
        f.controller->show(std::nullopt);
    };
    // The first start also creates the toolbar. It is carried through to its pictures before the
    // counting begins.
    f.controller->show(std::nullopt);
    f.platform->tick();
    f.platform->answerGrabs(QColor(Qt::red));

    startAgain();
    f.platform->tick();
    EXPECT_EQ(f.platform->grabs.size(), 2u);
    EXPECT_EQ(refreshes, 0) << "before the pictures are taken";
    f.platform->answerGrabs(QColor(Qt::red));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(shown(f, 1) && shown(f, 2));

    // Resumed, the paused toolbar on screen is rebuilt before the pictures come.
    ASSERT_TRUE(f.controller->pauseSession());
    // Pausing leaves the toolbar on screen, and that is what makes the resume rebuild it at once.
    // The count has to stay at 1 after the pictures, or the same rebuild would be done twice.
    ASSERT_TRUE(f.controller->toolbarPanel()->isVisible());
    refreshes = 0;
    ASSERT_TRUE(f.controller->resume(std::nullopt));
    EXPECT_EQ(refreshes, 1);
    f.platform->tick();
    f.platform->answerGrabs(QColor(Qt::red));
    EXPECT_EQ(refreshes, 1);

    // The pictures given up before they were taken (a compositor came), or after.
    startAgain();
    f.platform->setCompositing(true);
    f.platform->tick();
    EXPECT_EQ(refreshes, 1);
    // Writes the field directly, without the change that setCompositing() announces, so only the
    // start that follows takes notice of it.
    f.platform->composite = false;
    startAgain();
    f.platform->tick();
    f.platform->setCompositing(true);
    // This answer comes too late to be used, but the rebuild that waited for it still has to
    // happen, exactly once.
    f.platform->answerGrabs(QColor(Qt::red));
    EXPECT_EQ(refreshes, 1);

    // With a compositor no picture is taken: the toolbar is rebuilt at once.
    startAgain();
    EXPECT_EQ(refreshes, 1);
}

// Cut to its marks without a compositing manager, an overlay shows its pixels unblended: each pixel of
// its shape is opaque in its mark's own colour, never darker nor of another colour, and a translucent
// mark leaves holes in its shape for what lies below. At a scale of 2 every point of the shape is two by
// two painted pixels. Blended by a compositor the marks stay smooth.
TEST(DesktopSession, ShapedOverlaysDrawEveryPixelInTheMarksOwnColour) {
    InkStyle pink = plainStyle();
    // 0.25 of 255 is 63.75, so the pen is painted as (255, 64, 64). The highlighter's 0.85 gives
    // 217 in the same way.
    pink.color = InkColor(1, 0.25, 0.25, 1);
    pink.width = 5;
    InkStyle highlighter = pink;
    highlighter.color = InkColor(1, 0.85, 0, 1);
    InkStyle note = plainStyle();
    note.textBackgroundEnabled = true;
    note.textBackgroundColor = InkColor(1, 232 / 255.0, 163 / 255.0, 1);
    note.textBackgroundOpacity = 0.6;
    struct Case {
        const char* name;
        Mark mark;
        QColor colour;
        bool seeThrough;
    };
    // The text is three blanks: its background is painted without any letters, whose colour would
    // otherwise count as stray.
    const Case cases[] = {
        {"a pen", Mark(Tool::line, {Point{30, 40}, Point{230, 110}}, QString(), pink, 1), QColor(255, 64, 64),
         false},
        {"a highlighter", Mark(Tool::highlight, {Point{30, 40}, Point{230, 110}}, QString(), highlighter, 1),
         QColor(255, 217, 0), true},
        {"a text background", Mark(Tool::text, {Point{30, 40}}, QStringLiteral("   "), note, 1),
         QColor(255, 232, 163), true},
    };
    for (const Case& c : cases) {
        DesktopFixture f;
        f.platform->composite = false;
        f.host.store.values.insert_or_assign("defaultMode", DefaultsValue("operate"));
        f.controller->show(std::nullopt);
        addMark(f, 1, c.mark);
        ASSERT_TRUE(f.panel(1).shape()) << c.name;
        const QRegion shape = *f.panel(1).shape();
        // Drawn as the window would show it, over nothing.
        const auto grab = [&] {
            QImage image(f.canvas(1).size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // DrawChildren leaves out the widget's own background, so a pixel outside the marks
            // keeps the transparent fill and any paint there is found.
            f.canvas(1).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        const auto stray = [&](QRgb pixel) {
            // A pixel is stray if it is not fully opaque or if one channel is more than 2 off,
            // which leaves room for rounding but not for a blended edge.
            return qAlpha(pixel) != 255 || std::max({std::abs(qRed(pixel) - c.colour.red()),
                                                     std::abs(qGreen(pixel) - c.colour.green()),
                                                     std::abs(qBlue(pixel) - c.colour.blue())}) > 2;
        };
        // Inside this loop the name stands for the picture and hides the helper shown().
        const QImage shown = grab();
        int inside = 0, strays = 0, outside = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (shape.contains(QPoint(x, y))) {
                    ++inside;
                    strays += stray(shown.pixel(x, y));
                } else {
                    outside += qAlpha(shown.pixel(x, y)) != 0;
                }
            }
        // Guards the zero checks below, which an almost empty shape would pass without testing
        // anything.
        EXPECT_GT(inside, 100) << c.name;
        EXPECT_EQ(strays, 0) << c.name;
        EXPECT_EQ(outside, 0) << c.name << ": painted outside the shape";
        // At the middle of the mark, the holes of a translucent one.
        const QRegion middle(QRect(shape.boundingRect().center() - QPoint(1, 1), QSize(3, 3)));
        EXPECT_EQ(middle.subtracted(shape).isEmpty(), !c.seeThrough) << c.name;

        const QImage doubled = f.canvas(1).renderedImage(2);
        const QRegion doubledShape = DesktopOverlayPanel::paintedRegion(doubled);
        // The shape at a scale of 2 is cut from other pixels, so its bounds may differ by up to
        // two points on each side.
        EXPECT_EQ(doubledShape.boundingRect().adjusted(-2, -2, 2, 2).contains(shape.boundingRect()), true)
            << c.name;
        int gaps = 0, doubledStrays = 0;
        for (int y = 0; y < doubled.height(); ++y)
            for (int x = 0; x < doubled.width(); ++x) {
                const QRgb pixel = doubled.pixel(x, y);
                // Integer division takes a pixel to its point: pixels 6 and 7 both belong to point
                // 3. All four pixels of a point in the shape have to be painted, since the window
                // is cut by whole points.
                if (doubledShape.contains(QPoint(x / 2, y / 2))) {
                    gaps += qAlpha(pixel) == 0;
                    doubledStrays += stray(pixel);
                }
            }
        EXPECT_EQ(gaps, 0) << c.name << ": a point of the shape at a scale of 2 with an empty pixel";
        EXPECT_EQ(doubledStrays, 0) << c.name;

        f.platform->setCompositing(true);
        int partial = 0;
        const QImage blended = grab();
        for (int y = 0; y < blended.height(); ++y)
            for (int x = 0; x < blended.width(); ++x)
                partial += qAlpha(blended.pixel(x, y)) != 0 && qAlpha(blended.pixel(x, y)) != 255;
        // With a compositor the edges are smoothed, so some pixels must be neither empty nor
        // opaque. Without this check, drawing hard edges everywhere would pass.
        EXPECT_GT(partial, 0) << c.name;
    }
}

// A shape is given in the window's units: each point is in when any pixel it touches at the window's
// scale is painted, whole or fractional.
TEST(DesktopSession, ShapesAreCutInTheWindowsUnitsAtEveryScale) {
    struct Case {
        double ratio;
        QRect pixels;
        QRect points;
    };
    // Pixel p covers the points from p / ratio to (p + 1) / ratio. At 1.5, pixel 1 covers 0.67 to
    // 1.33 and touches points 0 and 1, hence two by two points; pixel 3 covers 2 to 2.67 and
    // touches point 2 alone. At 2, pixel 3 covers 1.5 to 2, which is point 1.
    const Case cases[] = {
        {1, QRect(5, 7, 1, 1), QRect(5, 7, 1, 1)},      {2, QRect(3, 5, 1, 1), QRect(1, 2, 1, 1)},
        {2, QRect(0, 0, 30, 30), QRect(0, 0, 15, 15)},  {1.5, QRect(0, 0, 30, 30), QRect(0, 0, 20, 20)},
        {1.5, QRect(1, 1, 1, 1), QRect(0, 0, 2, 2)},    {1.5, QRect(3, 3, 1, 1), QRect(2, 2, 1, 1)},
        {1.25, QRect(0, 0, 25, 5), QRect(0, 0, 20, 4)},
    };
    for (const Case& c : cases) {
        QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(c.ratio);
        // QRect's bottom() and right() are the last pixels inside the rectangle, so both loops
        // include them. setPixel() counts in real pixels whatever the ratio.
        for (int y = c.pixels.top(); y <= c.pixels.bottom(); ++y)
            for (int x = c.pixels.left(); x <= c.pixels.right(); ++x)
                image.setPixel(x, y, qRgba(255, 0, 0, 255));
        EXPECT_EQ(DesktopOverlayPanel::paintedRegion(image), QRegion(c.points))
            << c.ratio << " " << c.pixels.x() << "," << c.pixels.y();
    }
}

TEST(DesktopSession, OneToolForEveryDisplay) {
    DesktopFixture f;
    f.controller->show(std::nullopt);
    f.controller->choose(Tool::pen);
    EXPECT_EQ(f.at(1).model->tool(), Tool::pen);
    EXPECT_EQ(f.at(2).model->tool(), Tool::pen);
    // Choosing the tool already in use puts it away and goes back to select.
    f.controller->choose(Tool::pen);
    EXPECT_EQ(f.at(2).model->tool(), Tool::select);
    f.controller->choose(Tool::mosaic);
    EXPECT_TRUE(f.host.toasts.contains(DesktopController::mosaicMessage));
    // Mosaic is refused on the desktop with a message, and the tool stays the one it was.
    EXPECT_EQ(f.controller->selectedTool(), Tool::select);
    // A tool picked on one canvas goes to the others.
    f.at(1).model->selectTool(Tool::ellipse);
    f.canvas(1).onToolChanged();
    EXPECT_EQ(f.at(2).model->tool(), Tool::ellipse);
    EXPECT_EQ(f.controller->selectedTool(), Tool::ellipse);
    // Choosing a tool in Operate goes back to Annotate.
    f.controller->setMode(false);
    f.controller->choose(Tool::line);
    EXPECT_TRUE(f.controller->annotating());
}

TEST(DesktopSession, OperateGivesTheKeyboardBackToThePreviousProgram) {
    for (const bool ours : {true, false}) {
        DesktopFixture f;
        f.platform->foreign = 77;
        f.controller->show(std::nullopt);
        EXPECT_EQ(f.controller->previousApp(), 77u);
        f.platform->ours = ours;
        f.controller->setMode(false);
        // Program 77 is activated only while the platform reports `ours`. Otherwise nothing is
        // activated, so the switch to Operate does not pull the keyboard away from another
        // program.
        EXPECT_EQ(f.platform->activated,
                  ours ? std::vector<std::uint32_t>{77} : std::vector<std::uint32_t>{});
    }
    // Another program activated meanwhile is the one that gets it.
    DesktopFixture f;
    f.controller->show(std::nullopt);
    emit f.platform->foreignWindowActivated(42);
    EXPECT_EQ(f.controller->previousApp(), 42u);
}

TEST(DesktopSession, RefusesWhileAnotherCaptureOwnsTheScreenOrADialogRuns) {
    DesktopFixture f;
    // Each obstacle is cleared before the next is set, so that each refusal has one cause.
    f.host.frozenRegion = true;
    EXPECT_FALSE(f.controller->show(std::nullopt));
    EXPECT_TRUE(f.host.toasts.contains(DesktopController::busyMessage));
    f.host.frozenRegion = false;
    f.host.modal = true;
    EXPECT_FALSE(f.controller->show(std::nullopt));
    f.host.modal = false;
    ASSERT_TRUE(f.controller->show(std::nullopt));
    f.controller->pauseSession();
    f.host.capturing = true;
    // A refused resume has to leave the session paused and not half resumed, so that it can be
    // tried again.
    EXPECT_FALSE(f.controller->resume(std::nullopt));
    EXPECT_TRUE(f.controller->paused());
}

} // namespace
} // namespace zavo::test
