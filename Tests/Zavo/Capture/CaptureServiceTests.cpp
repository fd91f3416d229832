/*
 * Drives CaptureService against a fake backend and a hand-fired clock, so grab results, display
 * changes and deadlines happen exactly when a test asks. A test builds a Fixture, starts a capture
 * whose completion lands in an Awaited, and then reads the value or the error kind. With holdGrabs
 * set, a started grab stays pending until answer() is called, which leaves room to move a window,
 * drop a display, cancel or fire the deadline in between. Many tests end by checking inFlight(),
 * since a finished or refused capture must not leave the service occupied.
 */
#include "AsyncTestSupport.h"
#include "Capture/CaptureService.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "CaptureTestSupport.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using test::ManualClock;

// 800 × 600 points at scale 2 give 1600 × 1200 pixels, so a grab must have that pixel size to be
// accepted for this display.
const CaptureDisplayState mainDisplay{11, Rect(0, 0, 800, 600), 2, Size{1600, 1200}, Rect(0, 0, 800, 600)};

// get() rethrows the stored error, whose kind is returned. A successful result or a foreign
// exception falls through to ADD_FAILURE, so the invalidImage returned after it cannot make a test
// expecting that kind pass.
CaptureError::Kind errorKind(const AsyncResult<CapturedFrame>& result) {
    try {
        result.get();
    } catch (const CaptureError& error) {
        return error.kind();
    } catch (...) {
    }
    ADD_FAILURE() << "not a capture error";
    return CaptureError::Kind::invalidImage;
}

struct Fixture {
    Fixture() {
        test::ensureApplication();
        // The backend is shared with the service, so screens set here, or changed later in the
        // middle of a test, are what the service sees.
        backend->screens = {mainDisplay};
    }
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    ManualClock clock;
    // Declared last because its initializer uses backend and clock; members are destroyed in
    // reverse order, so the clock also outlives the service that points to it.
    CaptureService service{backend, &clock};
};

TEST(CaptureService, CapturesTheDisplayAtItsPixelSize) {
    Fixture f;
    test::Awaited<CapturedFrame> frame;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), true, nullptr, frame.completion());
    const auto& result = frame.wait();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.get().image.size(), QSize(1600, 1200));
    EXPECT_EQ(result.get().screenID, 11u);
    EXPECT_EQ(result.get().logicalSize, (Size{800, 600}));
    EXPECT_TRUE(f.backend->lastIncludeCursor);
    // Comparing the whole vector proves that one capture schedules exactly one timer, at the 12
    // that deadline() reports.
    EXPECT_EQ(f.clock.delays, std::vector<double>{12});
    EXPECT_FALSE(f.service.inFlight());
}

TEST(CaptureService, RefusalsInTheirOrder) {
    // Permission comes before busy, busy before the target.
    Fixture f;
    f.backend->holdGrabs = true;
    test::Awaited<CapturedFrame> running;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, running.completion());
    ASSERT_TRUE(f.service.inFlight());

    test::Awaited<CapturedFrame> busy;
    auto moved = CaptureDisplayTarget::from(mainDisplay);
    // Ten points off the backend's frame, so this target is already stale. Getting busy for it
    // now, and targetChanged once the gate is free, shows which check runs first.
    moved.frame = Rect(10, 0, 800, 600);
    f.service.capture(moved, false, nullptr, busy.completion());
    EXPECT_EQ(errorKind(busy.wait()), CaptureError::Kind::busy);

    f.backend->permission = false;
    test::Awaited<CapturedFrame> denied;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, denied.completion());
    EXPECT_EQ(errorKind(denied.wait()), CaptureError::Kind::permission);
    // Still only the first capture's grab: neither refused call reached the backend.
    EXPECT_EQ(f.backend->displayGrabs, 1);

    f.backend->permission = true;
    // The refusals must not have disturbed the running capture, which still delivers its frame.
    f.backend->answer(AsyncResult<QImage>::success(QImage(1600, 1200, QImage::Format_RGB32)));
    EXPECT_TRUE(running.wait().hasValue());

    test::Awaited<CapturedFrame> changed;
    f.service.capture(moved, false, nullptr, changed.completion());
    EXPECT_EQ(errorKind(changed.wait()), CaptureError::Kind::targetChanged);
    EXPECT_FALSE(f.service.inFlight());
}

TEST(CaptureService, BadOutcomesOfTheGrab) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> during; // while the grab is held
        // Empty when the grab never answers; then the deadline fired in `during` is what ends the
        // capture.
        std::optional<AsyncResult<QImage>> answer;
        CaptureError::Kind expected;
    };
    // Has the size mainDisplay expects, so in the display cases only the changed screen can cause
    // the failure.
    const QImage good(1600, 1200, QImage::Format_RGB32);
    const Case cases[] = {
        {"display unplugged", [](Fixture& f) { f.backend->screens.clear(); },
         AsyncResult<QImage>::success(good), CaptureError::Kind::targetChanged},
        {"scale changed", [](Fixture& f) { f.backend->screens[0].scale = 1; },
         AsyncResult<QImage>::success(good), CaptureError::Kind::targetChanged},
        {"wrong size", [](Fixture&) {}, AsyncResult<QImage>::success(QImage(800, 600, QImage::Format_RGB32)),
         CaptureError::Kind::invalidImage},
        {"X error", [](Fixture&) {},
         AsyncResult<QImage>::failure(std::make_exception_ptr(CaptureError::invalidImage())),
         CaptureError::Kind::invalidImage},
        {"no answer", [](Fixture& f) { f.clock.fireAll(); }, std::nullopt, CaptureError::Kind::timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.backend->holdGrabs = true;
        test::Awaited<CapturedFrame> frame;
        f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, frame.completion());
        // Runs after the grab has started and before its answer, so the service has to compare the
        // display again once the image arrives.
        c.during(f);
        if (c.answer)
            f.backend->answer(*c.answer);
        EXPECT_EQ(errorKind(frame.wait()), c.expected);
        EXPECT_FALSE(f.service.inFlight());
    }
}

// The cases pin both sides of each limit: 160,000,000 pixels in total and 32768 on a side are
// accepted, while 160,010,000 pixels or a side of 32769 are refused.
TEST(CaptureService, DisplaysBeyondThePixelLimitsFailBeforeAnyGrab) {
    struct Case {
        Size points;
        double scale;
        bool grabs;
    };
    const Case cases[] = {
        {{16000, 10000}, 1, true},  // exactly 160,000,000 pixels
        {{16001, 10000}, 1, false}, // 160,010,000 pixels
        {{20000, 10000}, 2, false}, // 40000 pixels wide
        {{32768, 1}, 1, true},      {{32769, 1}, 1, false}, {{0.4, 100}, 1, false}, // rounds to no pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.width << "x" << c.points.height << "@" << c.scale);
        Fixture f;
        // Rounded to whole pixels: 0.4 points at scale 1 becomes a width of 0, which must be
        // refused as an empty image.
        const Size pixels{std::round(c.points.width * c.scale), std::round(c.points.height * c.scale)};
        const CaptureDisplayState huge{12, Rect(0, 0, c.points.width, c.points.height), c.scale, pixels,
                                       Rect(0, 0, c.points.width, c.points.height)};
        f.backend->screens = {huge};
        // Keeps the accepted cases from needing a real image of up to 160,000,000 pixels; reaching
        // the backend is all they have to show.
        f.backend->holdGrabs = true;
        test::Awaited<CapturedFrame> frame;
        f.service.capture(CaptureDisplayTarget::from(huge), false, nullptr, frame.completion());
        EXPECT_EQ(f.backend->displayGrabs, c.grabs ? 1 : 0);
        // Only refusals complete here. An accepted case still has its grab held, so waiting for
        // its frame would get no answer.
        if (!c.grabs) {
            EXPECT_EQ(errorKind(frame.wait()), CaptureError::Kind::invalidImage);
            EXPECT_FALSE(f.service.inFlight());
        }
    }
}

TEST(CaptureService, LateGrabAfterTheDeadlineKeepsTheNextCaptureBusyFree) {
    Fixture f;
    f.backend->holdGrabs = true;
    test::Awaited<CapturedFrame> first;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, first.completion());
    f.clock.fireAll();
    EXPECT_EQ(errorKind(first.wait()), CaptureError::Kind::timeout);

    test::Awaited<CapturedFrame> second;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, second.completion());
    // Two pending grabs show that a timeout frees the gate although the first grab is unanswered,
    // unlike a cancellation, which keeps it closed.
    ASSERT_EQ(f.backend->pending.size(), 2u);
    // The first grab answers late: it must not reach anyone, nor free the second's gate.
    f.backend->answer(AsyncResult<QImage>::success(QImage(1600, 1200, QImage::Format_RGB32)));
    // The predicate never holds, so this just lets events run for a while, giving a wrongly
    // delivered result the chance to show up.
    test::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(second.arrived());
    // Answers go to the oldest pending grab first, so this one belongs to the second capture.
    f.backend->answer(AsyncResult<QImage>::success(QImage(1600, 1200, QImage::Format_RGB32)));
    EXPECT_TRUE(second.wait().hasValue());
}

TEST(CaptureService, CancelledCallerHearsAtOnceAndTheGateWaitsForTheGrab) {
    Fixture f;
    f.backend->holdGrabs = true;
    auto token = OperationCancellation::make();
    test::Awaited<CapturedFrame> frame;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, token, frame.completion());
    token->cancel();
    EXPECT_TRUE(frame.wait().isCancelled());
    // inFlight() turns false as soon as the caller has its answer, so it does not promise that a
    // new capture will be admitted.
    EXPECT_FALSE(f.service.inFlight());

    // The earlier grab still holds the gate: the next capture is busy until it answers.
    test::Awaited<CapturedFrame> next;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, next.completion());
    EXPECT_EQ(errorKind(next.wait()), CaptureError::Kind::busy);
    // Nobody is waiting for this image any more; its arrival only opens the gate for the next
    // capture.
    f.backend->answer(AsyncResult<QImage>::success(QImage(1600, 1200, QImage::Format_RGB32)));
    f.backend->holdGrabs = false;
    test::Awaited<CapturedFrame> after;
    f.service.capture(CaptureDisplayTarget::from(mainDisplay), false, nullptr, after.completion());
    EXPECT_TRUE(after.wait().hasValue());
}

TEST(CaptureService, WindowCaptureChecksTheWindowAfterTheGrab) {
    Fixture f;
    f.backend->windowList = {{5, 300, "Editor", "notes", Rect(10, 10, 200, 100)}};
    f.backend->windowImages.insert(5, QImage(200, 100, QImage::Format_RGB32));
    // Matches the listed window: same id, frame and 300, with the title joined from "Editor" and
    // "notes".
    const CaptureWindow window{5, "Editor — notes", Rect(10, 10, 200, 100), 300};

    test::Awaited<QImage> image;
    f.service.captureWindow(window, false, nullptr, image.completion());
    EXPECT_EQ(image.wait().get().size(), QSize(200, 100));

    // Moved by one point between the grab and the check.
    f.backend->holdGrabs = true;
    test::Awaited<QImage> moved;
    f.service.captureWindow(window, false, nullptr, moved.completion());
    // The size stays 200 × 100, so the image alone cannot reveal the move; the service has to look
    // at the window list again.
    f.backend->windowList[0].frame = Rect(11, 10, 200, 100);
    f.backend->answer(AsyncResult<QImage>::success(QImage(200, 100, QImage::Format_RGB32)));
    EXPECT_THROW(moved.wait().get(), CaptureError);

    // Closed before its grab.
    f.backend->holdGrabs = false;
    // The image for window 5 is still registered, so the failure comes from the missing list
    // entry.
    f.backend->windowList.clear();
    test::Awaited<QImage> closed;
    f.service.captureWindow(window, false, nullptr, closed.completion());
    EXPECT_THROW(closed.wait().get(), CaptureError);
    EXPECT_FALSE(f.service.inFlight());
}

TEST(CaptureService, WarmUpOnlyWithPermission) {
    Fixture f;
    EXPECT_EQ(f.service.deadline(), 12.0);
    f.backend->permission = false;
    f.service.prepareTargets();
    EXPECT_EQ(f.service.targetPreparation(), CaptureService::TargetPreparation::idle);
    f.backend->permission = true;
    f.service.prepareTargets();
    // Read straight after the call, without waiting: with this backend the preparation finishes
    // before prepareTargets() returns.
    EXPECT_EQ(f.service.targetPreparation(), CaptureService::TargetPreparation::ready);
}

TEST(CaptureService, VisibleWindowBinding) {
    Fixture f;
    // Adjoins mainDisplay at x = 800. Window 5 spans 900 to 1100 and lies wholly on this display,
    // while window 6 spans 700 to 900 and straddles the border.
    const CaptureDisplayState right{12, Rect(800, 0, 800, 600), 1, Size{800, 600}, Rect(800, 0, 800, 600)};
    f.backend->screens = {mainDisplay, right};
    f.backend->windowList = {{5, 300, "Editor", "", Rect(900, 50, 200, 100)},
                             {6, 300, "Editor", "wide", Rect(700, 50, 200, 100)}};
    const auto target = f.service.freezeVisibleWindow({5, "Editor", Rect(900, 50, 200, 100), 300});
    EXPECT_EQ(target.display.screenID, 12u);
    // Relative to the display's origin: 900 − 800 = 100 across, with y unchanged.
    EXPECT_EQ(target.localRect, Rect(100, 50, 200, 100));
    EXPECT_NO_THROW(f.service.validateVisibleWindow(target));
    // One point of movement after freezing is enough to invalidate the target.
    f.backend->windowList[0].frame = Rect(901, 50, 200, 100);
    EXPECT_THROW(f.service.validateVisibleWindow(target), CaptureError);
    try {
        f.service.freezeVisibleWindow({6, "Editor — wide", Rect(700, 50, 200, 100), 300});
        // Reached only if a window spread over two displays was accepted.
        ADD_FAILURE();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::unsupportedVisibleWindow);
    }
}

} // namespace
} // namespace zavo
