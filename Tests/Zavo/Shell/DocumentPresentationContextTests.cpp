/*
 * Checks when a document that finished loading may still come to the front. A
 * DocumentPresentationContext is built from the PresentationState at the start of a request, and
 * isCurrent() compares it with the state at the end; the tests change something in between. Two
 * exceptions to a strict comparison are covered: a request that has already brought a document
 * forward, and a file handed over at the start of the program. World supplies the state, and a new
 * one is built for each table case so that changes do not add up.
 */
#include "Shell/DocumentPresentationContext.h"
#include "WidgetTestSupport.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zavo {
namespace {

// A foreground in plain use: the program is active, owns the front process (both ids are 100), has
// main window 7 and shows its start page. state points at the model and home of the same World, so
// it must not be used after that World is gone.
struct World {
    World() {
        test::ensureWidgetApplication();
        state.mainWindowNumber = 7;
        state.homePresentationEpoch = QUuid::createUuid();
        state.appIsActive = true;
        state.ownPID = 100;
        state.foregroundPID = 100;
        state.desktop = {QUuid::createUuid(), QUuid::createUuid(), true, false, false, true, false};
        state.model = &model;
        state.revision = QUuid::createUuid();
        state.home = &home;
        state.homeVisible = true;
        state.startPageShown = true;
    }

    QObject model;
    QWidget home;
    PresentationState state;
};

// Each case alters one thing, and any difference has to hold the result back. The case named
// nothing is the control that shows an unchanged state does pass.
TEST(DocumentPresentationContext, AnyChangeTheUserMadeMeanwhileKeepsTheResultBehind) {
    const struct {
        const char* change;
        std::function<void(World&)> apply;
        bool current;
    } cases[] = {
        {"nothing", [](World&) {}, true},
        {"another program in front", [](World& w) { w.state.foregroundPID = 200; }, false},
        {"front program unknown", [](World& w) { w.state.foregroundPID.reset(); }, false},
        {"program deactivated", [](World& w) { w.state.appIsActive = false; }, false},
        {"another main window", [](World& w) { w.state.mainWindowNumber = 8; }, false},
        {"main window gone", [](World& w) { w.state.mainWindowNumber.reset(); }, false},
        {"the same page presented again",
         [](World& w) { w.state.homePresentationEpoch = QUuid::createUuid(); }, false},
        {"desktop suspended and resumed",
         [](World& w) { w.state.desktop.suspensionEpoch = QUuid::createUuid(); }, false},
        {"desktop insertion epoch renewed",
         [](World& w) { w.state.desktop.asyncInsertionEpoch = QUuid::createUuid(); }, false},
        {"desktop paused", [](World& w) { w.state.desktop.paused = true; }, false},
        {"desktop annotating", [](World& w) { w.state.desktop.annotating = true; }, false},
        {"edit changed the revision", [](World& w) { w.state.revision = QUuid::createUuid(); }, false},
        {"another canvas current",
         [](World& w) {
             // Static, because the state still points at it when isCurrent() runs, after this
             // function has returned.
             static QObject other;
             w.state.model = &other;
         },
         false},
        {"no canvas any more", [](World& w) { w.state.model = nullptr; }, false},
        {"typing in a field", [](World& w) { w.state.inputUnderway = true; }, false},
    };
    for (const auto& c : cases) {
        World world;
        // Taken before the change is applied. The false leaves the exception for files of the
        // start out of play.
        const DocumentPresentationContext context(world.state, false);
        c.apply(world);
        EXPECT_EQ(context.isCurrent(world.state), c.current) << c.change;
    }
}

// Covers a canvas that was destroyed and one that appeared later.
TEST(DocumentPresentationContext, AModelReplacedAtTheSameAddressIsNotTheSame) {
    test::ensureWidgetApplication();
    PresentationState state;
    auto first = std::make_unique<QObject>();
    state.model = first.get();
    const DocumentPresentationContext context(state, false);
    first.reset();
    state.model = nullptr;
    // If the context held only a pointer that clears itself with its object, null would equal null
    // here and the result would pass. It therefore also has to know that there was a model at the
    // start.
    EXPECT_FALSE(context.isCurrent(state));

    PresentationState none;
    const DocumentPresentationContext withoutModel(none, false);
    QObject created;
    none.model = &created;
    // The reverse: no canvas at the start and one now is a change too.
    EXPECT_FALSE(withoutModel.isCurrent(none));
}

// After a request brought its first document forward, the next may follow it whether or not the window
// system has made that document the active window yet; anything else the user did still holds it back.
TEST(DocumentPresentationContext, AfterBringingADocumentForwardTheNextMayFollowIt) {
    QObject shownCanvas;
    const QUuid shownRevision = QUuid::createUuid();
    // Puts the document just brought forward in front, with window 21, its canvas and its
    // revision. The values are shared, so applying it again in a case gives the very state that
    // was recorded.
    const auto inFront = [&](World& w) {
        w.state.mainWindowNumber = 21;
        w.state.model = &shownCanvas;
        w.state.revision = shownRevision;
    };
    // The present state has to match the one before or the one after the document came forward.
    // Window 22 is neither 7 nor 21 and therefore fails, as does a new revision on the shown
    // canvas.
    const struct {
        const char* name;
        std::function<void(World&)> meanwhile;
        bool current;
    } cases[] = {
        {"not active yet", [](World&) {}, true},
        {"now the active window", inFront, true},
        {"active, and the user draws on it",
         [&](World& w) {
             inFront(w);
             w.state.revision = QUuid::createUuid();
         },
         false},
        {"active, and the user types",
         [&](World& w) {
             inFront(w);
             w.state.inputUnderway = true;
         },
         false},
        {"another window became active", [](World& w) { w.state.mainWindowNumber = 22; }, false},
        {"the program went to the background",
         [&](World& w) {
             inFront(w);
             w.state.appIsActive = false;
         },
         false},
    };
    for (const auto& c : cases) {
        World world;
        // Both snapshots come from the same World, so epochs, home window and process ids agree
        // and only the three fields set by inFront differ.
        const PresentationState before = world.state;
        inFront(world);
        const PresentationState front = world.state;
        // Goes back to the earlier state, so a case that does not call inFront stands for a window
        // system that has not caught up yet.
        world.state = before;
        const auto context = DocumentPresentationContext::afterBringingForward(before, front);
        c.meanwhile(world);
        EXPECT_EQ(context.isCurrent(world.state), c.current) << c.name;
    }
}

TEST(DocumentPresentationContext, AFileOfTheStartComesForwardOverTheUntouchedStartPage) {
    // Taken while the program was inactive with only its start page showing.
    const auto starting = [](World& w) {
        // Inactive, without a main window and with process 300 in front, where the program's own
        // id is 100.
        w.state.appIsActive = false;
        w.state.mainWindowNumber.reset();
        w.state.foregroundPID = 300;
    };
    // When the result arrives the program is active with its start page main and key.
    const auto arrived = [](World& w) {
        // Compared with the starting state, the active flag, main window and front process have
        // all changed. The strict comparison would refuse this, as the case with allow set to
        // false shows.
        w.state.appIsActive = true;
        w.state.mainWindowNumber = 9;
        w.state.foregroundPID = 100;
        w.state.homeIsMainAndKey = true;
    };
    // allow asks for the exception, and also spoils one of its conditions. Apart from the first
    // case, each row shows a condition that the exception cannot do without.
    const struct {
        const char* name;
        bool allow;
        std::function<void(World&)> also;
        bool current;
    } cases[] = {
        {"start page in front", true, [](World&) {}, true},
        {"not a file of the start", false, [](World&) {}, false},
        {"another page shown", true, [](World& w) { w.state.startPageShown = false; }, false},
        {"home not key", true, [](World& w) { w.state.homeIsMainAndKey = false; }, false},
        {"program hidden", true, [](World& w) { w.state.appIsHidden = true; }, false},
        {"another program in front", true, [](World& w) { w.state.foregroundPID = 300; }, false},
        {"capture running", true, [](World& w) { w.state.captureRunning = true; }, false},
        {"long screenshot running", true, [](World& w) { w.state.longScreenshotActive = true; }, false},
        {"home window replaced", true,
         [](World& w) {
             static QWidget other;
             w.state.home = &other;
         },
         false},
        {"typing on the start page", true, [](World& w) { w.state.inputUnderway = true; }, false},
    };
    for (const auto& c : cases) {
        World world;
        starting(world);
        const DocumentPresentationContext context(world.state, c.allow);
        arrived(world);
        // Applied after arrived, since some cases undo a field that arrived has just set, such as
        // homeIsMainAndKey.
        c.also(world);
        EXPECT_EQ(context.isCurrent(world.state), c.current) << c.name;
    }

    // The exception needs the program to have been in the background with no main window.
    World active;
    // The exception is asked for, but this World is active and has main window 7. No home window
    // is remembered, so there is none for the exception to rest on.
    const DocumentPresentationContext taken(active.state, true);
    EXPECT_EQ(taken.initialHomeWindow(), nullptr);
}

} // namespace
} // namespace zavo
