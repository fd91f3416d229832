/*
 * Walks CapturePause through hiding the program after a capture is kept, and through bringing a
 * window back afterwards. FakeVisibility counts the calls the pause makes, while the test changes
 * its state and delivers the matching reports through visibilityChanged(). A full pause goes from
 * requested to hiding to waitingForResign, and pending() is empty once it ends. What is presented
 * in the meantime is remembered and runs at the end, unless it was dropped, no longer matches, the
 * user hid the program or it is quitting.
 */
#include "AsyncTestSupport.h"
#include "WidgetTestSupport.h"
#include "Workspace/CapturePause.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Phase = CapturePause::Phase;
using Kind = CapturePause::PresentationKind;
using Notice = ProgramVisibility;

// The platform in memory: hiding and showing only record themselves; the test delivers the reports.
class FakeVisibility : public ProgramVisibilityControl {
public:
    bool isHidden() const override { return hidden; }
    bool isActive() const override { return active; }
    // Leaves `hidden` alone, so a test can look at the pause between the request and the
    // platform's answer.
    void hide() override { ++hides; }
    void unhideWithoutActivation() override { ++unhides; }
    void activate() override { ++activations; }

    bool hidden = false;
    bool active = true;
    int hides = 0;
    int unhides = 0;
    int activations = 0;
};

class CapturePauseTest : public ::testing::Test {
protected:
    CapturePauseTest() { ensureWidgetApplication(); }

    // The pointer is read whenever the pause asks, so a test can change the answer after
    // present(). Without a pointer the presentation matches at any time.
    CapturePause::Presentation presentation(Kind kind, bool* matches = nullptr) {
        return {kind, [matches] { return !matches || *matches; },
                [this] {
                    ++broughtBack;
                }};
    }
    // The platform's usual order: it announces the hide, hides, then the program loses activation.
    void platformHides(bool resignFirst = false) {
        pause.visibilityChanged(Notice::willHide);
        // The state changes before the report about it, so a pause that asks the platform during
        // the report sees the new value.
        platform.hidden = true;
        // Both branches end hidden and inactive; they differ in which report comes last, and so in
        // which one has to finish the pause.
        if (resignFirst) {
            platform.active = false;
            pause.visibilityChanged(Notice::didResignActive);
            pause.visibilityChanged(Notice::didHide);
        } else {
            pause.visibilityChanged(Notice::didHide);
            platform.active = false;
            pause.visibilityChanged(Notice::didResignActive);
        }
    }

    FakeVisibility platform;
    // Takes the platform by reference, so it is declared after it. The long wait keeps the
    // fallback, which the last test provokes with a wait of 20, from ending a pause between two
    // reports.
    CapturePause pause{platform, 60000};
    // Counts presentations run at the end of a pause, whereas shownNow counts those that present()
    // ran at once.
    int broughtBack = 0;
    int shownNow = 0;
    QUuid capture = QUuid::createUuid();
};

TEST_F(CapturePauseTest, KeptCaptureHidesAndBringsItsOverlayBackOnceHiddenAndInactive) {
    pause.hideAfterKeepingCapture(capture);
    EXPECT_EQ(platform.hides, 1);
    ASSERT_TRUE(pause.pending());
    EXPECT_EQ(pause.pending()->phase, Phase::requested);
    EXPECT_TRUE(pause.holdsBack());

    // "Continue current screenshot" during the hide only remembers the overlay.
    pause.present(presentation(Kind::region), [this] { ++shownNow; });
    EXPECT_EQ(shownNow, 0);

    pause.visibilityChanged(Notice::willHide);
    EXPECT_EQ(pause.pending()->phase, Phase::hiding);
    // The program is still active here, so the hide alone must not end the pause: a window brought
    // back before the resign could be caught up in it.
    EXPECT_TRUE(pause.pending()->awaitsNativeResign);
    platform.hidden = true;
    pause.visibilityChanged(Notice::didHide);
    EXPECT_EQ(pause.pending()->phase, Phase::waitingForResign);
    EXPECT_EQ(broughtBack, 0);
    platform.active = false;
    pause.visibilityChanged(Notice::didResignActive);
    EXPECT_FALSE(pause.pending());
    EXPECT_EQ(broughtBack, 1);
}

// The resign comes between willHide and didHide, so no later resign will arrive and didHide itself
// has to finish the pause.
TEST_F(CapturePauseTest, ResignBeforeHideFinishesOnTheHide) {
    pause.hideAfterKeepingCapture(capture);
    pause.present(presentation(Kind::workspace), {});
    platformHides(true);
    EXPECT_FALSE(pause.pending());
    EXPECT_EQ(broughtBack, 1);
}

TEST_F(CapturePauseTest, HideRequestedWhileShowingWaitsForTheUnhide) {
    platform.hidden = true;
    // No pause is pending, so the callback runs at once, together with one unhide and one
    // activation.
    pause.present(presentation(Kind::workspace), [this] { ++shownNow; });
    EXPECT_EQ(shownNow, 1);
    EXPECT_EQ(platform.unhides, 1);
    EXPECT_EQ(platform.activations, 1);
    EXPECT_TRUE(pause.unhideRequested());
    // The program is visible again, but didUnhide has not been reported. The pause goes by the
    // report, so the hide below waits although isHidden() is already false.
    platform.hidden = false;

    pause.hideAfterKeepingCapture(capture);
    EXPECT_EQ(pause.pending()->phase, Phase::waitingForUnhide);
    EXPECT_EQ(platform.hides, 0);
    pause.visibilityChanged(Notice::didUnhide);
    EXPECT_FALSE(pause.unhideRequested());
    EXPECT_EQ(pause.pending()->phase, Phase::requested);
    EXPECT_EQ(platform.hides, 1);
}

// Each row gives the state before a request, who makes it, and the phase and number of hides right
// after it. A user's hide of a visible program calls hide() once but leaves no pause, while one
// during an unhide has to wait and so does leave one.
TEST_F(CapturePauseTest, RequestsWithoutAPauseFollowTheTransitionTable) {
    struct Case {
        const char* name;
        bool hidden;
        bool unhideOutstanding;
        bool byUser;
        std::optional<Phase> phase;
        int hides;
    };
    for (const Case& c : {Case{"visible capture", false, false, false, Phase::requested, 1},
                          Case{"hidden capture", true, false, false, std::nullopt, 0},
                          Case{"capture during unhide", false, true, false, Phase::waitingForUnhide, 0},
                          Case{"user hide", false, false, true, std::nullopt, 1},
                          Case{"user hide during unhide", false, true, true, Phase::waitingForUnhide, 0}}) {
        // A fresh pair for each row, so that hides counts from zero and no pause carries over.
        FakeVisibility visibility;
        CapturePause machine(visibility, 60000);
        if (c.unhideOutstanding) {
            // Presenting while hidden is what makes the machine ask for an unhide. The row's own
            // value is set afterwards, so "capture during unhide" is visible with its didUnhide
            // still owed.
            visibility.hidden = true;
            machine.present(presentation(Kind::workspace), {});
        }
        visibility.hidden = c.hidden;
        if (c.byUser)
            machine.hideApplicationByUser();
        else
            machine.hideAfterKeepingCapture(capture);
        EXPECT_EQ(machine.pending().has_value(), c.phase.has_value()) << c.name;
        // A missing pause is already reported above; this check keeps it from being dereferenced.
        if (c.phase && machine.pending()) {
            EXPECT_EQ(machine.pending()->phase, *c.phase) << c.name;
        }
        EXPECT_EQ(visibility.hides, c.hides) << c.name;
    }
}

TEST_F(CapturePauseTest, EndingTheCaptureDropsOnlyARegionPresentation) {
    pause.hideAfterKeepingCapture(capture);
    pause.present(presentation(Kind::region), {});
    // An ID other than the kept capture's leaves the presentation alone.
    pause.cancelRegionPresentation(QUuid::createUuid());
    EXPECT_TRUE(pause.pending()->presentation);
    pause.cancelRegionPresentation(capture);
    EXPECT_FALSE(pause.pending()->presentation);

    pause.present(presentation(Kind::region), {});
    // The same ID before and after is no end of the capture; only the change to no ID below drops
    // the region.
    pause.captureIDChanged(capture, capture);
    EXPECT_TRUE(pause.pending()->presentation);
    pause.captureIDChanged(capture, std::nullopt);
    EXPECT_FALSE(pause.pending()->presentation);

    // A workspace presentation does not belong to the capture, so neither a new ID nor the
    // cancellation removes it.
    pause.present(presentation(Kind::workspace), {});
    pause.captureIDChanged(std::nullopt, QUuid::createUuid());
    pause.cancelRegionPresentation(capture);
    ASSERT_TRUE(pause.pending()->presentation);
    EXPECT_TRUE(pause.hasPendingPresentation(Kind::workspace));
    platformHides();
    // One, not three: the two region presentations dropped above must not run as well.
    EXPECT_EQ(broughtBack, 1);
}

// The user's hide overrides the document asked for earlier, although the pause had already
// remembered it.
TEST_F(CapturePauseTest, UserHideDuringAPauseKeepsEverythingHidden) {
    pause.hideAfterKeepingCapture(capture);
    pause.present(presentation(Kind::document), {});
    pause.hideApplicationByUser();
    platformHides();
    EXPECT_EQ(broughtBack, 0);
}

TEST_F(CapturePauseTest, PresentationThatNoLongerMatchesOrAQuitBringsNothingBack) {
    bool matches = true;
    pause.hideAfterKeepingCapture(capture);
    pause.present(presentation(Kind::workspace, &matches), {});
    // Changed after present(), which shows that the match is tested again later and not just when
    // asking.
    matches = false;
    EXPECT_FALSE(pause.hasPendingPresentation(Kind::workspace));
    platformHides();
    EXPECT_EQ(broughtBack, 0);

    // The first pause left the program hidden and inactive. Without this reset the second request
    // would find it hidden and start no pause, so quitting would not be what is tested.
    platform.hidden = false;
    platform.active = true;
    pause.quitting = [] {
        return true;
    };
    pause.hideAfterKeepingCapture(capture);
    pause.present(presentation(Kind::workspace), {});
    platformHides();
    EXPECT_EQ(broughtBack, 0);
}

// A pause that leaves the program hidden for a kept capture says so once, naming that capture, for the
// way back to be left on screen; one that brings a window back, the user's own hide and a quit do not.
TEST_F(CapturePauseTest, AKeptCaptureLeftHiddenIsReportedOnce) {
    // The fixture's platformHides() works on its own pause and platform; here each case has its
    // own pair.
    const auto hides = [](CapturePause& machine, FakeVisibility& visibility) {
        machine.visibilityChanged(Notice::willHide);
        visibility.hidden = true;
        machine.visibilityChanged(Notice::didHide);
        visibility.active = false;
        machine.visibilityChanged(Notice::didResignActive);
    };
    bool matches = false;
    const struct {
        const char* name;
        std::function<void(CapturePause&, FakeVisibility&)> run;
        bool reported;
    } cases[] = {
        {"nothing asked back",
         [&](CapturePause& machine, FakeVisibility& visibility) {
             machine.hideAfterKeepingCapture(capture);
             hides(machine, visibility);
         },
         true},
        {"its overlay asked back",
         [&](CapturePause& machine, FakeVisibility& visibility) {
             machine.hideAfterKeepingCapture(capture);
             machine.present(presentation(Kind::region), {});
             hides(machine, visibility);
         },
         false},
        {"a page that changed since it asked",
         [&](CapturePause& machine, FakeVisibility& visibility) {
             machine.hideAfterKeepingCapture(capture);
             machine.present(presentation(Kind::workspace, &matches), {});
             hides(machine, visibility);
         },
         true},
        {"the program already hidden",
         [&](CapturePause& machine, FakeVisibility& visibility) {
             // No report follows in this case, so the capture has to be reported from within
             // hideAfterKeepingCapture() itself.
             visibility.hidden = true;
             machine.hideAfterKeepingCapture(capture);
         },
         true},
        {"hidden by the user",
         [&](CapturePause& machine, FakeVisibility& visibility) {
             // A user's hide of a visible program leaves no pause to end. An outstanding unhide
             // makes it wait instead, so didUnhide starts a real pause that belongs to the user.
             visibility.hidden = true;
             machine.present(presentation(Kind::workspace), {});
             visibility.hidden = false;
             machine.hideApplicationByUser();
             machine.visibilityChanged(Notice::didUnhide);
             hides(machine, visibility);
         },
         false},
        {"quitting",
         [&](CapturePause& machine, FakeVisibility& visibility) {
             machine.quitting = [] {
                 return true;
             };
             machine.hideAfterKeepingCapture(capture);
             hides(machine, visibility);
         },
         false},
    };
    for (const auto& c : cases) {
        FakeVisibility visibility;
        CapturePause machine(visibility, 60000);
        std::vector<QUuid> reported;
        // Set before the case runs, because the already hidden program is reported during the
        // request.
        machine.leftHidden = [&](QUuid owner) {
            reported.push_back(owner);
        };
        c.run(machine, visibility);
        EXPECT_FALSE(machine.pending()) << c.name;
        // Comparing the whole list checks the number and the ID together: a second report would
        // fail as surely as a wrong capture.
        EXPECT_EQ(reported, c.reported ? std::vector<QUuid>{capture} : std::vector<QUuid>{}) << c.name;
    }
}

TEST_F(CapturePauseTest, UnconfirmedStepsAreTakenAsDoneAfterTheWait) {
    FakeVisibility visibility;
    CapturePause machine(visibility, 20);
    int back = 0;
    machine.hideAfterKeepingCapture(capture);
    // The empty condition counts as a match, since the presentation is still brought back.
    machine.present({Kind::workspace,
                     {},
                     [&] {
                         ++back;
                     }},
                    {});
    // No report ever arrives, as with a window manager that does not confirm hides.
    ASSERT_TRUE(spinUntil([&] { return !machine.pending(); }, 3000));
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(machine.holdsBack());
}

} // namespace
} // namespace zavo::test
