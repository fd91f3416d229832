/*
 * Drives the capture flow from request to result against in-memory fakes: two displays with known
 * pictures, a deadline clock and a countdown ticker fired by hand, and a pasteboard that keeps the
 * PNG bytes. A host object records what the flow asks of the application and carries the switches,
 * such as a modal being up, that make it refuse or wait. The tests set switches, request a
 * capture, then send key and mouse events or answer a held grab, and compare the recorded toasts,
 * errors, calls and images. Grabs and copies finish through the event loop, so their checks follow
 * a spin; cancelling and refusing are checked at once.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "ManualKitClock.h"
#include "MemoryDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/CaptureSelectionDefaults.h"
#include "Workspace/CapturePause.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Deadlines do not pass by themselves here. The delay is dropped and the callback kept, so a test
// decides when, or whether, a timeout happens.
class ManualClock : public CaptureClock {
public:
    void schedule(double, std::function<void()> fire) override { timers.push_back(std::move(fire)); }
    void fireAll() {
        // The list is taken over before the callbacks run, because a callback may schedule another
        // timer. That timer lands in the emptied member, leaves this loop's iterators alone and
        // waits for the next call.
        auto pending = std::move(timers);
        // A moved-from vector is only promised to be valid, not empty, hence the explicit clear.
        timers.clear();
        for (auto& fire : pending)
            fire();
    }
    std::vector<std::function<void()>> timers;
};

// Runs countdown steps one at a time, oldest first, without waiting. Both the interval and the
// context object are ignored, so a step stays queued even after whatever it belonged to is gone.
class ManualTicker : public CaptureTicker {
public:
    void after(int, QObject*, std::function<void()> step) override { steps.push_back(std::move(step)); }
    // Returns false once nothing is queued, so a loop on the result drains the queue, including
    // steps that earlier steps added while running.
    bool tick() {
        if (steps.empty())
            return false;
        // The step leaves the vector before it runs. It may call after() again, and the growth of
        // the vector could otherwise move the function object away while it is executing.
        auto step = std::move(steps.front());
        steps.erase(steps.begin());
        step();
        return true;
    }
    std::vector<std::function<void()>> steps;
};

// Keeps the last PNG written and counts the writes. A test learns that a copy has landed by
// waiting for the contents to become non-empty.
class MemoryPasteboard : public CopyPasteboard {
public:
    std::int64_t changeCount() const override { return count; }
    bool writePng(const QByteArray& png) override {
        contents = png;
        ++count;
        // The hook runs after the contents are stored but before the caller sees the return value.
        // Tests use this gap to change the overlay between the write and the flow's reaction to
        // it.
        if (onWrite)
            onWrite();
        return true;
    }
    std::function<void()> onWrite;
    QByteArray contents;
    std::int64_t count = 0;
};

// One object plays the flow's host, the toast sink and the modal state, so they cannot disagree
// about whether a modal is up. The plain booleans are switches for the test, and the vectors
// record what was asked, in order.
class Host : public CaptureFlowHost, public ToastSink, public ModalPresentationState {
public:
    bool isModalUp() const override { return modal; }
    bool isModalRunning() const override { return modal; }
    // Both ways of deferring share one queue, so endModal() releases a step whichever of them it
    // came through.
    void deferUntilFinished(std::function<void()> action) override { deferUntilModalEnds(std::move(action)); }
    void deferUntilModalEnds(std::function<void()> step) override {
        // Without a modal the step runs inside this call, before it returns. With one it waits in
        // the queue for endModal().
        if (!modal)
            return step();
        deferred.push_back(std::move(step));
    }
    void endModal() {
        modal = false;
        // The flag is already false here, so a step that defers again runs at once instead of
        // queueing. Exchanging the queue for an empty one first also keeps the loop independent of
        // the member.
        for (auto& step : std::exchange(deferred, {}))
            step();
    }
    std::shared_ptr<OperationProgress> beginOperation(const QString& title) override {
        // Without a registry there is no progress object, so in tests that set none the flow has
        // to work with a null one.
        return registry ? registry->beginOperation(title, QString()) : nullptr;
    }
    OperationRegistry* registry = nullptr;
    std::vector<std::function<void()>> deferred;
    bool longScreenshotActive() const override { return longScreenshot; }
    bool finishWorkflowInputs() override { return !composing; }
    void presentCompletedCapture(const CaptureResult& result) override { results.push_back(result); }
    void recordHistory(const QImage& image) override { recorded.push_back(image); }
    void toast(const QString& message) override { toasts.push_back(message.toStdString()); }
    void error(const std::exception_ptr& error) override {
        // An exception_ptr gives no access to its message, so it is rethrown and caught to read
        // what(). The tests compare this text with what the user would be shown.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }
    // A region task put aside: what the flow asks of the application, recorded; with `pause` set, the
    // program's hide goes through a real pause machine, as the application object's does.
    void captureIDChanged(const std::optional<QUuid>& previous,
                          const std::optional<QUuid>& current) override {
        // Stored without comparing the two values, so an assignment of the same identifier shows
        // up as an entry too.
        idChanges.emplace_back(previous, current);
        if (pause)
            pause->captureIDChanged(previous, current);
    }
    bool suspendDesktopForPause(std::optional<DesktopSuspensionLease>& lease) override {
        // Recorded before the refusal is looked at, so a refused pause still leaves this entry in
        // the list and leaves the lease untouched.
        calls.push_back("suspendDesktop");
        if (desktopRefuses)
            return false;
        lease = desktopLease;
        return true;
    }
    void resumeDesktopSuspension(const DesktopSuspensionLease& lease) override {
        returnedLeases.push_back(lease);
    }
    void hideWorkspace() override { calls.push_back("hideWorkspace"); }
    // Goes through hideWorkspace(), so putting the window away also appears in the call list. The
    // flag is the part that bringBackWorkspace() must undo by the end of a capture.
    void putAwayWorkspace() override {
        hideWorkspace();
        workspaceAway = true;
    }
    void bringBackWorkspace() override { workspaceAway = false; }
    void hideDesktopToolbar() override { calls.push_back("hideDesktopToolbar"); }
    void hideToast() override { calls.push_back("hideToast"); }
    void setupStatus() override { calls.push_back("setupStatus"); }
    bool canSwitchWorkspace() override { return !switchRefused; }
    void hideAfterKeepingCapture(RegionCaptureOverlay& overlay) override {
        calls.push_back("hideAfterKeepingCapture");
        // Without a pause machine the request is only recorded and no hide is ever pending, so a
        // later resume presents the overlay directly.
        if (pause)
            pause->hideAfterKeepingCapture(overlay.captureID());
    }
    bool capturePauseHidePending() const override { return pause && pause->pending(); }
    void presentRegionAfterCapturePauseHide(RegionCaptureOverlay& overlay) override {
        calls.push_back("presentRegion");
        if (!pause)
            return overlay.present();
        // The lambdas below may run long after this call, when the overlay could have been
        // deleted. The guarded pointer turns null in that case and each lambda checks it.
        QPointer<RegionCaptureOverlay> view(&overlay);
        // Two roads for the same overlay. If a hide is pending, the machine keeps the first
        // argument: a kind, a test of whether the overlay still matters, and an action that goes
        // back through the flow's resume(). The second argument shows the overlay directly. On the
        // way back, resume() reaches this function again, now with no hide pending, and takes the
        // direct road.
        pause->present({CapturePause::PresentationKind::region,
                        [view] { return view && !view->isInvalidated(); },
                        [this, view] {
                            if (view)
                                flow->resume(*view);
                        }},
                       [view] {
                           if (view)
                               view->present();
                       });
    }
    bool workspaceAwaitsPresentation() const override { return workspaceShown; }
    void presentWorkspaceAfterCapture() override { calls.push_back("presentWorkspace"); }

    bool modal = false;
    bool longScreenshot = false;
    bool composing = false;
    bool desktopRefuses = false;
    bool switchRefused = false;
    bool workspaceShown = false;
    bool workspaceAway = false;
    std::optional<DesktopSuspensionLease> desktopLease;
    std::vector<DesktopSuspensionLease> returnedLeases;
    std::vector<std::string> calls;
    std::vector<std::pair<std::optional<QUuid>, std::optional<QUuid>>> idChanges;
    // Neither this pointer nor the next one owns its object. The fixture sets the flow, and a test
    // that wants a real hide sets the machine and must keep it alive as long as the host may use
    // it.
    CapturePause* pause = nullptr;
    CaptureFlow* flow = nullptr;
    std::vector<CaptureResult> results;
    std::vector<QImage> recorded;
    std::vector<std::string> toasts;
    std::vector<std::string> errors;
};

// Events sent straight to the overlay, as the window system would deliver them.
void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = {}) {
    // sendEvent delivers synchronously, so the effects of the key that need no event loop can be
    // checked right after this helper returns.
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(widget, &press);
}
void mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    // The overlay's canvas fills it and takes the pointer.
    QWidget* target = widget->childAt(at) ? widget->childAt(at) : widget;
    // On a release Qt reports the button that changed separately from the buttons still down, so
    // the held set is already empty while the left button is still named as the cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local position is converted to the child that receives the event, while the global one
    // is computed from the overlay. The points a test passes are therefore overlay coordinates
    // whichever child is hit.
    QMouseEvent event(type, QPointF(target->mapFrom(widget, at)), widget->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, held, {});
    QCoreApplication::sendEvent(target, &event);
}

// Two displays side by side that share the border x = 400. This one has as many pixels as points,
// so sizes in points and pixels agree on it.
const CaptureDisplayState left{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)};
// At scale 2 the 320 by 240 points are 640 by 480 pixels. Tests on this display notice when points
// and pixels are mixed up.
const CaptureDisplayState right{2, Rect(400, 0, 320, 240), 2, Size{640, 480}, Rect(400, 0, 320, 240)};

// Wires the fakes to one flow. Member order matters: the flow is declared last, so it is built
// after everything it is given and destroyed before any of it.
struct Fixture {
    Fixture() {
        test::ensureApplication();
        backend->screens = {left, right};
        // Each display has a colour of its own and a picture of its exact pixel size, so a single
        // pixel of a result tells which display it came from.
        backend->displayImages.insert(1, image(400, 300, Qt::red));
        backend->displayImages.insert(2, image(640, 480, Qt::blue));
        flow.setOverlayServices({&defaults, &center, nullptr});
        // The flow needs the host in its constructor and the host needs the flow to resume an
        // overlay, so this half of the link can only be made afterwards.
        host.flow = &flow;
    }
    static QImage image(int w, int h, Qt::GlobalColor colour) {
        QImage result(w, h, QImage::Format_RGB32);
        result.fill(colour);
        return result;
    }
    // Waits for the overlay, which opens only once the grab has been answered, and returns at once
    // if it is already up. After the time limit the result is null, so callers assert it before
    // using it.
    RegionCaptureOverlay* overlay() {
        test::spinUntil([this] { return flow.selectionPanel() != nullptr; }, 2000);
        return flow.selectionPanel();
    }

    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    ManualClock clock;
    ManualTicker ticker;
    MemoryPasteboard pasteboard;
    Host host;
    test::MemoryDefaults defaults;
    NotificationCenter center;
    CaptureService service{backend, &clock};
    ClipboardCopier copier{pasteboard, host};
    // The host is passed twice because it implements more than one of the interfaces the flow
    // takes.
    CaptureFlow flow{service, copier, host, defaults, host, &ticker};
};

TEST(CaptureFlow, RegionOverlayOnTheDisplayUnderThePointerAndEscapeEndsIt) {
    Fixture f;
    f.backend->pointer = {400, 120}; // on the shared border: the right display starts there
    f.flow.capture(CaptureKind::region);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    // A frame includes its left edge but not its right one. x = 400 is 0 + 400, just past the
    // first display, so the second display is chosen and the frame has its 640 by 480 pixels.
    EXPECT_EQ(overlay->capturedFrame().screenID, 2u);
    EXPECT_EQ(overlay->capturedFrame().image.size(), QSize(640, 480));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->holdsKeyboard());
    EXPECT_EQ(QWidget::keyboardGrabber(), overlay);

    // The overlay's capture is still in flight: a second request is refused.
    f.flow.capture(CaptureKind::region);
    // The capture identifier stays set for as long as the overlay is open, so the request ends in
    // a toast. The grab count of 1 below shows that it did not reach the backend.
    EXPECT_EQ(f.host.toasts, std::vector<std::string>{"A screenshot is already in progress. Please wait."});
    EXPECT_EQ(f.backend->displayGrabs, 1);

    key(overlay, Qt::Key_Escape);
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_FALSE(f.flow.selectionPanel());
    // The overlay can still be read after it has ended because its deletion is deferred. The
    // pointer holds only until deferred deletes are delivered, so nothing may spin the event loop
    // before these checks.
    EXPECT_TRUE(overlay->isInvalidated());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(f.host.errors.empty());
}

// Every end of a capture brings back the workspace window it put away, however the capture was started
// and however it ends.
TEST(CaptureFlow, EveryEndOfACaptureBringsTheWorkspaceBack) {
    struct Case {
        const char* name;
        // An ASSERT inside one of these functions leaves only that function, not the test. The
        // common checks after the run are still made, and the trace names the case.
        std::function<void(Fixture&)> run;
    };
    const auto region = [](Fixture& f) {
        f.flow.capture(CaptureKind::region);
        return f.overlay();
    };
    const Case cases[] = {
        {"a region left with Escape",
         [&](Fixture& f) {
             RegionCaptureOverlay* overlay = region(f);
             ASSERT_TRUE(overlay);
             EXPECT_TRUE(f.host.workspaceAway);
             key(overlay, Qt::Key_Escape);
         }},
        {"a region confirmed",
         [&](Fixture& f) {
             RegionCaptureOverlay* overlay = region(f);
             ASSERT_TRUE(overlay);
             mouse(overlay, QEvent::MouseButtonPress, QPoint(10, 20));
             mouse(overlay, QEvent::MouseMove, QPoint(60, 50));
             mouse(overlay, QEvent::MouseButtonRelease, QPoint(60, 50));
             key(overlay, Qt::Key_Return);
             ASSERT_TRUE(test::spinUntil([&] { return !f.host.results.empty(); }));
         }},
        {"the full screen taken",
         [](Fixture& f) {
             f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{0, false, true});
             ASSERT_TRUE(test::spinUntil([&] { return !f.host.results.empty(); }));
         }},
        {"a grab that failed",
         [](Fixture& f) {
             // The backend fails the grab, so no result will come. The only sign of the end to
             // wait for is the capture identifier being cleared.
             f.backend->grabError = std::make_exception_ptr(CaptureError::invalidImage());
             f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{0, false, true});
             ASSERT_TRUE(test::spinUntil([&] { return !f.flow.captureID(); }));
         }},
        {"a display that is gone",
         [](Fixture& f) {
             // No display has the identifier 9, so the capture ends inside the request itself and
             // nothing needs to be waited for.
             f.flow.capture(CaptureKind::fullScreen, 9u, CaptureConfiguration{0, false, true});
         }},
        {"the countdown cancelled",
         [](Fixture& f) {
             f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{3, false, true});
             // The workspace is put away as soon as the countdown starts, before any grab, so a
             // cancel at this early point has to restore it too.
             EXPECT_TRUE(f.host.workspaceAway);
             f.flow.cancelCapture();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, since the flag and the call list would otherwise carry
        // over from the case before.
        Fixture f;
        c.run(f);
        EXPECT_FALSE(f.flow.captureID());
        EXPECT_FALSE(f.host.workspaceAway);
        // The flag starts out false, so the check above would also pass if the window had never
        // been put away. This one shows that it was.
        EXPECT_NE(std::find(f.host.calls.begin(), f.host.calls.end(), "hideWorkspace"), f.host.calls.end());
    }
}

TEST(CaptureFlow, ReturnConfirmsTheDraggedRegionAtTheDisplayScale) {
    Fixture f;
    // x = 500 lies in 400 to 720, the second display. The drag below is in overlay coordinates, so
    // its points count from that display's own corner.
    f.backend->pointer = {500, 10};
    f.flow.capture(CaptureKind::region);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    mouse(overlay, QEvent::MouseButtonPress, QPoint(10, 20));
    mouse(overlay, QEvent::MouseMove, QPoint(60, 50));
    mouse(overlay, QEvent::MouseButtonRelease, QPoint(60, 50));
    EXPECT_FALSE(overlay->selectionMode());
    ASSERT_TRUE(overlay->validRegion());
    // The drag from (10, 20) to (60, 50) gives 60 - 10 = 50 by 50 - 20 = 30 points.
    EXPECT_EQ(*overlay->validRegion(), Rect(10, 20, 50, 30));

    key(overlay, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return !f.host.results.empty(); }));
    // The region of 50 by 30 points is cut out at scale 2, which makes 100 by 60 pixels.
    EXPECT_EQ(f.host.results[0].image.size(), QSize(100, 60));
    EXPECT_EQ(f.host.results[0].image.pixel(5, 5), QColor(Qt::blue).rgb());
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST(CaptureFlow, CopyPutsThePngOnThePasteboardAndEndsTheCapture) {
    Fixture f;
    f.flow.capture(CaptureKind::region, 1u);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    // Sets the region directly instead of dragging it. This display has scale 1, so the copy is
    // expected to be 40 by 20 pixels as well.
    overlay->setSelectionRect(Rect(100, 100, 40, 20));
    key(overlay, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::spinUntil([&] { return !f.pasteboard.contents.isEmpty(); }));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(f.pasteboard.contents, "PNG"));
    // The size alone would pass with the other display's pixels: the first display is the red one.
    const auto wholly = [](const QImage& image, QColor colour) {
        // Samples two opposite corners and the centre. The last valid pixel is at width - 1 and
        // height - 1.
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1),
                                QPoint(image.width() / 2, image.height() / 2)})
            if (QColor(image.pixel(at)) != colour)
                return false;
        return true;
    };
    EXPECT_EQ(copied.size(), QSize(40, 20));
    EXPECT_TRUE(wholly(copied, Qt::red));
    // The capture ends only after the bytes have been written, so seeing the contents is not
    // enough and the end is waited for separately.
    EXPECT_TRUE(test::spinUntil([&] { return !f.flow.captureID(); }));

    // A scene without output options of its own is copied with the options its task began with.
    f.pasteboard.contents.clear();
    f.flow.capture(CaptureKind::region, 1u);
    ASSERT_TRUE(test::spinUntil([&] { return f.overlay() != nullptr; }));
    // Has to be set before the copy is requested. Half scale turns the region's 40 by 20 pixels
    // into 20 by 10.
    f.overlay()->canvas().initialOutputOptions.scale = ImageOutputScale::half;
    f.overlay()->setSelectionRect(Rect(100, 100, 40, 20));
    key(f.overlay(), Qt::Key_C, Qt::ControlModifier);
    // The contents were emptied before this capture began, so the wait is for the second copy and
    // cannot be satisfied by the first.
    ASSERT_TRUE(test::spinUntil([&] { return !f.pasteboard.contents.isEmpty(); }));
    ASSERT_TRUE(copied.loadFromData(f.pasteboard.contents, "PNG"));
    EXPECT_EQ(copied.size(), QSize(20, 10));
    EXPECT_TRUE(wholly(copied, Qt::red));
}

TEST(CaptureFlow, ACopiedRegionGoesToTheScreenshotHistory) {
    Fixture f;
    f.flow.capture(CaptureKind::region, 1u);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    overlay->setSelectionRect(Rect(100, 100, 40, 20));
    key(overlay, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::spinUntil([&] { return !f.pasteboard.contents.isEmpty(); }));
    // There is no further wait here: the history entry has to be present by the time the spin sees
    // the bytes on the pasteboard.
    ASSERT_EQ(f.host.recorded.size(), 1u);
    EXPECT_EQ(f.host.recorded[0].size(), QSize(40, 20));
    EXPECT_EQ(QColor(f.host.recorded[0].pixel(20, 10)), QColor(Qt::red));
    // The copy is not a result for the result panel.
    EXPECT_TRUE(f.host.results.empty());
}

TEST(CaptureFlow, CountdownCancelAndDelays) {
    struct Case {
        std::int64_t delay;
        std::vector<std::string> labels;
    };
    // Zero and negative delays show no countdown at all and grab at once. A delay of 3 shows one
    // label for each tick, down to 1.
    const Case cases[] = {{0, {}}, {-4, {}}, {3, {"Capturing in 3…", "Capturing in 2…", "Capturing in 1…"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        Fixture f;
        f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{c.delay, false, true});
        std::vector<std::string> labels;
        // Each pass reads the label and then advances one step. For a delay of 3 the panel shows
        // 3, 2 and 1, and the third tick closes it and ends the loop. As long as the panel is up
        // no grab may have started, or the panel itself could end up in the picture.
        while (auto* panel = f.flow.countdownPanel()) {
            labels.push_back(
                panel->findChild<QLabel*>(QStringLiteral("capture-countdown-label"))->text().toStdString());
            EXPECT_EQ(f.backend->displayGrabs, 0);
            ASSERT_TRUE(f.ticker.tick());
        }
        EXPECT_EQ(labels, c.labels);
        ASSERT_TRUE(test::spinUntil([&] { return !f.host.results.empty(); }));
        EXPECT_EQ(f.host.results[0].size, (Size{400, 300}));
        EXPECT_FALSE(f.flow.captureID());
    }

    // A delay of 15 counts down from 10.
    Fixture f;
    f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{15, false, true});
    ASSERT_TRUE(f.flow.countdownPanel());
    EXPECT_EQ(f.flow.countdownPanel()->findChild<QLabel*>()->text(), QStringLiteral("Capturing in 10…"));
    // Centred horizontally, its lower edge 100 points above the bottom of the visible area.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    // The offsets follow from the panel's size: 145 is half its width of 290, and 170 is the gap
    // of 100 plus its height of 70. An available area of 800 by 600 at the origin would put it at
    // (400 - 145, 600 - 170) = (255, 430). The area is that of the real primary screen, not of the
    // fake displays.
    EXPECT_EQ(f.flow.countdownPanel()->pos(),
              QPoint(visible.x() + visible.width() / 2 - 145, visible.y() + visible.height() - 170));

    // Cancel closes the panel, captures nothing, and a newer request is accepted at once.
    f.flow.countdownPanel()->findChild<QPushButton*>(QStringLiteral("capture-countdown-cancel"))->click();
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_FALSE(f.flow.countdownPanel());
    // The cancelled countdown's step is still queued, because this ticker ignores the context
    // object. Running it must neither grab nor report anything.
    while (f.ticker.tick()) {
    }
    EXPECT_EQ(f.backend->displayGrabs, 0);
    EXPECT_TRUE(f.host.errors.empty());
    f.flow.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
    EXPECT_TRUE(f.overlay());
}

TEST(CaptureFlow, FailuresEndTheCaptureWithTheirMessageAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::int64_t delay;
        // Called at the moment the capture can go wrong: between two ticks when there is a
        // countdown, otherwise while the backend holds the grab unanswered.
        std::function<void(Fixture&)> during;
        std::string expected;
    };
    const Case cases[] = {
        {"display unplugged in the countdown", 2, [](Fixture& f) { f.backend->screens = {right}; },
         "The capture target changed or is no longer available. Select it again."},
        {"deadline exceeded", 0, [](Fixture& f) { f.clock.fireAll(); },
         "Screen capture timed out. Please try again."},
        {"X error", 0,
         [](Fixture& f) {
             f.backend->answer(
                 AsyncResult<QImage>::failure(std::make_exception_ptr(CaptureError::invalidImage())));
         },
         "The screenshot could not be captured."},
        {"display changed during the grab", 0,
         [](Fixture& f) {
             // The picture delivered next is valid and has the expected size. Only a comparison of
             // the display as it was at the request with the display as it is at the answer can
             // reject it.
             f.backend->screens[0].scale = 2;
             f.backend->answer(AsyncResult<QImage>::success(Fixture::image(400, 300, Qt::red)));
         },
         "The capture target changed or is no longer available. Select it again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Grabs are held only where the failure happens during the grab. The countdown case is
        // meant to fail before it reaches one.
        f.backend->holdGrabs = c.delay == 0;
        f.flow.capture(CaptureKind::region, 1u, CaptureConfiguration{c.delay, false, true});
        if (c.delay > 0) {
            // With a delay of 2 the first tick goes from 2 to 1. The display then disappears, and
            // the second tick ends the countdown and finds its target gone.
            f.ticker.tick();
            c.during(f);
            f.ticker.tick();
        } else {
            // The request must already have reached the backend, otherwise the action below would
            // have no grab to answer or let time out.
            ASSERT_EQ(f.backend->pending.size(), 1u);
            c.during(f);
        }
        ASSERT_TRUE(test::spinUntil([&] { return !f.host.errors.empty(); }));
        EXPECT_EQ(f.host.errors, std::vector<std::string>{c.expected});
        EXPECT_FALSE(f.flow.captureID());
        EXPECT_FALSE(f.flow.selectionPanel());
        EXPECT_FALSE(f.flow.countdownPanel());
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        // The condition is never true, so this simply runs the event loop until the limit. It
        // gives an overlay that opens late the chance to show up before the last check.
        test::spinUntil([] { return false; }, 20);
        EXPECT_FALSE(f.flow.selectionPanel());
    }
}

TEST(CaptureFlow, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> set;
        // An empty list means the request is refused without a word, as happens with a modal up or
        // with no display.
        std::vector<std::string> toasts;
    };
    const Case cases[] = {
        {"modal", [](Fixture& f) { f.host.modal = true; }, {}},
        {"long screenshot",
         [](Fixture& f) { f.host.longScreenshot = true; },
         {"Finish or cancel the long screenshot first"}},
        {"composing", [](Fixture& f) { f.host.composing = true; }, {"Finish composing text first"}},
        {"no display", [](Fixture& f) { f.backend->screens.clear(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.set(f);
        f.flow.capture(CaptureKind::region);
        // Nothing is spun before these checks, so a refusal has to be decided before capture()
        // returns.
        EXPECT_EQ(f.host.toasts, c.toasts);
        EXPECT_FALSE(f.flow.captureID());
        EXPECT_EQ(f.backend->displayGrabs, 0);
    }
}

TEST(CaptureFlow, ScreenChangeEndsAnOverlayOnAVanishedDisplay) {
    Fixture f;
    f.flow.capture(CaptureKind::region, 2u);
    ASSERT_TRUE(f.overlay());
    // The displays are unchanged at this first notice, so the overlay must survive it. Only the
    // second notice, with its display gone, may end it.
    f.flow.screensChanged();
    EXPECT_TRUE(f.flow.selectionPanel());
    f.backend->screens = {left};
    f.flow.screensChanged();
    EXPECT_FALSE(f.flow.selectionPanel());
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

// Uses the static form, which takes the selection and the bounds in points and the pixels per
// point. A width of 0.5 gives 0.5 × 2 = 1 pixel and is kept, while 0.4 gives 0.8 and is not. The
// clipped case reaches 390 + 20 = 410 and 290 + 20 = 310, ten past each bound, which leaves 10 by
// 10.
TEST(RegionCaptureOverlay, ValidRegion) {
    struct Case {
        std::optional<Rect> selection;
        std::optional<Rect> expected;
    };
    // NaN compares false with every number, so a plain range check can let it through. It has its
    // own case for that reason.
    const double nan = std::nan("");
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {Rect(10, 10, 0.4, 50), std::nullopt}, // narrower than a pixel at scale 2
        {Rect(10, 10, 0.5, 50), Rect(10, 10, 0.5, 50)},
        {Rect(nan, 10, 5, 5), std::nullopt},
        {Rect(500, 10, 5, 5), std::nullopt},              // wholly outside
        {Rect(390, 290, 20, 20), Rect(390, 290, 10, 10)}, // clipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegionCaptureOverlay::validRegion(c.selection, Size{400, 300}, Size{2, 2}), c.expected);
}

} // namespace
} // namespace zavo

namespace zavo {
namespace {

TEST(CaptureFlow, AGivenDisplayThatVanishedEndsWithTheTargetChangedAlert) {
    Fixture f;
    // The pointer is over a display that does exist, yet the request names display 7. The capture
    // must fail instead of falling back to the display under the pointer.
    f.backend->pointer = {10, 10};
    f.flow.capture(CaptureKind::region, 7u);
    EXPECT_EQ(f.host.errors, std::vector<std::string>{
                                 "The capture target changed or is no longer available. Select it again."});
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_EQ(f.backend->displayGrabs, 0);
}

TEST(CaptureFlow, TheOverlayWaitsForAModalDialogToEnd) {
    Fixture f;
    // Holding the grab lets the modal come up after the request was accepted and before the
    // picture arrives. A modal that was already up would have refused the request.
    f.backend->holdGrabs = true;
    f.flow.capture(CaptureKind::region, 1u);
    f.host.modal = true;
    f.backend->answer(AsyncResult<QImage>::success(Fixture::image(400, 300, Qt::red)));
    ASSERT_TRUE(test::spinUntil([&] { return !f.host.deferred.empty(); }));
    EXPECT_FALSE(f.flow.selectionPanel());
    EXPECT_TRUE(f.flow.captureID());
    EXPECT_EQ(f.host.deferred.size(), 1u);
    // The deferred step runs inside this call, so the overlay can be checked right away without
    // spinning.
    f.host.endModal();
    ASSERT_TRUE(f.flow.selectionPanel());
    EXPECT_TRUE(f.flow.selectionPanel()->isVisible());

    // A capture cancelled while the dialog was up opens nothing afterwards.
    f.flow.cancelCapture();
    // Grabs are still held from above, so this second capture waits for its answer in the same
    // way.
    f.flow.capture(CaptureKind::region, 1u);
    f.host.modal = true;
    f.backend->answer(AsyncResult<QImage>::success(Fixture::image(400, 300, Qt::red)));
    ASSERT_TRUE(test::spinUntil([&] { return !f.host.deferred.empty(); }));
    // Cancelling does not take the step out of the host's queue. When the modal ends the step
    // still runs, and it has to notice that its capture is over.
    f.flow.cancelCapture();
    f.host.endModal();
    EXPECT_FALSE(f.flow.selectionPanel());
}

// A full-screen result that is ready while a dialog is up waits for the dialog, its capture still in
// flight; one cancelled meanwhile is dropped.
TEST(CaptureFlow, TheResultWaitsForAModalDialogToEnd) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled meanwhile" : "shown afterwards");
        Fixture f;
        f.backend->holdGrabs = true;
        f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{0, false, true});
        f.host.modal = true;
        f.backend->answer(AsyncResult<QImage>::success(Fixture::image(400, 300, Qt::red)));
        ASSERT_TRUE(test::spinUntil([&] { return !f.host.deferred.empty(); }));
        EXPECT_TRUE(f.host.results.empty());
        // While the result waits, the capture still counts as running, which is the state in which
        // another request is turned away.
        EXPECT_TRUE(f.flow.captureID());
        if (cancelled)
            f.flow.cancelCapture();
        f.host.endModal();
        // The queued step runs in both passes. With the capture cancelled it must drop the
        // finished image, so the count stays at 0.
        EXPECT_EQ(f.host.results.size(), cancelled ? 0u : 1u);
        EXPECT_FALSE(f.flow.captureID());
    }
}

TEST(CaptureFlow, CapturingOperationLivesFromTheRequestToTheOverlay) {
    Fixture f;
    test::ManualKitClock clock;
    OperationRegistry registry(clock, f.host, [] { return std::optional<QRect>(QRect(0, 0, 800, 600)); });
    // Set before the request, because the flow asks the host for its operation when the capture
    // begins.
    f.host.registry = &registry;
    f.backend->holdGrabs = true;
    f.flow.capture(CaptureKind::region, 1u, CaptureConfiguration{1, false, true});
    const auto progress = f.flow.captureProgress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->title(), QStringLiteral("Capturing…"));
    // No panel during the countdown; only a grab that outlasts 0.8 s shows one.
    EXPECT_FALSE(progress->presentationScheduled());
    // The only tick of a one-second countdown, which starts the held grab. The panel is merely
    // scheduled from here on, since the manual clock is not advanced.
    f.ticker.tick();
    EXPECT_TRUE(progress->presentationScheduled());
    f.backend->answer(AsyncResult<QImage>::success(Fixture::image(400, 300, Qt::red)));
    ASSERT_TRUE(f.overlay());
    EXPECT_TRUE(progress->finished());
    EXPECT_FALSE(f.flow.captureProgress());
    EXPECT_TRUE(registry.isEmpty());
    f.flow.cancelCapture();

    // Cancelling the operation cancels the capture.
    f.flow.capture(CaptureKind::fullScreen, 1u);
    ASSERT_TRUE(f.flow.captureProgress());
    // The flow gives up its own reference when the capture is cancelled. This copy keeps the
    // operation alive for the checks that follow.
    const auto second = f.flow.captureProgress();
    // Calls the operation's cancel callback directly, so the test needs no panel and no button.
    second->onCancel();
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_TRUE(second->finished());
    EXPECT_TRUE(second->cancellation()->isCancelled());
    EXPECT_TRUE(registry.isEmpty());
}

TEST(CaptureFlow, CountdownSpeaksTheInterfaceLanguage) {
    struct Case {
        LocaleChoice choice;
        const char* label;
        const char* cancel;
    };
    const Case cases[] = {{LocaleChoice::chinese, "截图倒计时 2…", "取消"},
                          {LocaleChoice::thai, "จับภาพในอีก 2…", "ยกเลิก"}};
    for (const auto& c : cases) {
        Fixture f;
        Localizer localizer;
        localizer.setChoice(c.choice);
        // Set before the capture, so that the countdown panel is built with this language's texts.
        f.flow.setLocalizer(&localizer);
        f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{2, false, true});
        ASSERT_TRUE(f.flow.countdownPanel());
        EXPECT_EQ(f.flow.countdownPanel()->findChild<QLabel*>()->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(f.flow.countdownPanel()->findChild<QPushButton*>()->text(), QString::fromUtf8(c.cancel));
        // The localizer is destroyed before the fixture at the end of the loop body, so the
        // countdown that uses it is ended first.
        f.flow.cancelCapture();
    }
}

TEST(CaptureFlow, CopyAndFinishKeepsTheOverlayWhenTheRegionChangedMeanwhile) {
    Fixture f;
    f.flow.capture(CaptureKind::region, 1u);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    overlay->setSelectionRect(Rect(100, 100, 40, 20));
    // The user drags a new region while the copy is written.
    f.pasteboard.onWrite = [overlay] {
        // Runs inside the pasteboard write, when the 40 by 20 region has just been copied and the
        // flow has not reacted yet. The region it then finds is 80 by 80. Ending the capture now
        // would throw away a selection that was not the one copied.
        overlay->setSelectionRect(Rect(0, 0, 80, 80));
    };
    key(overlay, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::spinUntil([&] { return !f.pasteboard.contents.isEmpty(); }));
    // Gives the flow time to end the capture wrongly. The checks below are about something that
    // must not happen, so there is no condition to wait for.
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(f.flow.captureID());
    EXPECT_EQ(f.flow.selectionPanel(), overlay);
    EXPECT_FALSE(overlay->isInvalidated());
    f.flow.cancelCapture();
}

TEST(CaptureFlow, ARefusedCopyLeavesAnotherCopyInFlightAlone) {
    Fixture f;
    f.flow.capture(CaptureKind::region, 1u);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    overlay->setSelectionRect(Rect(10, 10, 30, 30));
    // Another copy is being prepared when the overlay's copy is refused: its display changed.
    f.copier.copyComposite(Fixture::image(7, 5, Qt::green), Scene(), Size{7, 5}, ImageOutputOptions(),
                           std::nullopt);
    // The frame behind the overlay was taken at scale 1, so the display no longer matches it and
    // the overlay's copy is refused.
    f.backend->screens[0].scale = 2;
    key(overlay, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::spinUntil([&] { return !f.pasteboard.contents.isEmpty(); }));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(f.pasteboard.contents, "PNG"));
    // The odd size tells the two copies apart: 7 by 5 is the image handed to the copier directly,
    // while the region would have been 30 by 30. If the refusal had dropped the work in flight,
    // the pasteboard would have stayed empty.
    EXPECT_EQ(copied.size(), QSize(7, 5));
    f.flow.cancelCapture();
}

// A region confirmed on the right display (scale 2), then taken again without the overlay.
TEST(CaptureFlow, RepeatLastRegionTakesTheRememberedRegionOnItsDisplay) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> before;
        std::vector<std::string> toasts;
        // Says whether the repeat is expected to yield a second result. When it is not, the first
        // capture's result must remain the only one.
        bool captured;
    };
    const Case cases[] = {
        {"same display", [](Fixture&) {}, {}, true},
        {"display rescaled",
         [](Fixture& f) {
             // Scale and pixel size change together, 320 by 240 pixels for the same 320 by 240
             // points. The display stays consistent in itself and differs only from the one the
             // region was remembered on.
             f.backend->screens[1].scale = 1;
             f.backend->screens[1].pixelSize = Size{320, 240};
         },
         {"Select a region again after the display configuration changes"},
         false},
        {"display moved",
         [](Fixture& f) { f.backend->screens[1].frame = Rect(401, 0, 320, 240); },
         {"Select a region again after the display configuration changes"},
         false},
        {"long screenshot",
         [](Fixture& f) { f.host.longScreenshot = true; },
         {"Finish or cancel the long screenshot first"},
         false},
        {"composing", [](Fixture& f) { f.host.composing = true; }, {}, false},
        {"modal", [](Fixture& f) { f.host.modal = true; }, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A repeat with nothing remembered gives the same message as one whose display has
        // changed.
        f.flow.repeatRegion();
        EXPECT_EQ(f.host.toasts,
                  std::vector<std::string>{"Select a region again after the display configuration changes"})
            << "nothing remembered yet";
        // Removes the toast just checked, so that the comparison further down sees only what the
        // second repeat said.
        f.host.toasts.clear();

        f.backend->pointer = {500, 10};
        f.flow.capture(CaptureKind::region);
        RegionCaptureOverlay* overlay = f.overlay();
        ASSERT_TRUE(overlay);
        mouse(overlay, QEvent::MouseButtonPress, QPoint(10, 20));
        mouse(overlay, QEvent::MouseMove, QPoint(60, 50));
        mouse(overlay, QEvent::MouseButtonRelease, QPoint(60, 50));
        key(overlay, Qt::Key_Return);
        ASSERT_TRUE(test::spinUntil([&] { return !f.host.results.empty(); }));
        ASSERT_TRUE(f.flow.lastRegion());
        EXPECT_EQ(f.flow.lastRegion()->screenID, 2u);
        // The region is kept relative to its display: x is 10, not the desktop position 400 + 10 =
        // 410.
        EXPECT_EQ(f.flow.lastRegion()->rect, Rect(10, 20, 50, 30));

        // Applied only after the region has been remembered, because each case is about what
        // changed between the first capture and the repeat.
        c.before(f);
        // The repeat follows the preferences of now: the cursor is asked for although the first capture
        // did not ask for it.
        f.defaults.set(QStringLiteral("includeCursor"), DefaultsValue(true));
        f.flow.repeatRegion();
        // With text being composed the expected list is empty. A repeat is refused silently there,
        // whereas capture() shows a toast in the same state.
        EXPECT_EQ(f.host.toasts, c.toasts);
        if (c.captured) {
            ASSERT_TRUE(test::spinUntil([&] { return f.host.results.size() == 2; }));
            EXPECT_EQ(f.host.results[1].image.size(), QSize(100, 60));
            EXPECT_TRUE(f.backend->lastIncludeCursor);
            EXPECT_FALSE(f.flow.selectionPanel()) << "a repeat opens no overlay";
        } else {
            // Time for an unwanted second result to arrive before the count is checked.
            test::spinUntil([] { return false; }, 30);
            EXPECT_EQ(f.host.results.size(), 1u);
        }
        EXPECT_FALSE(f.flow.captureID());
    }
}

// A repeat reads the delay when its countdown starts and the pointer choice when the grab starts.
TEST(CaptureFlow, RepeatTakesThePreferencesOfEachStepsMoment) {
    Fixture f;
    f.backend->pointer = {500, 10};
    // No display is named, so the pointer at x = 500 picks the second one.
    f.flow.capture(CaptureKind::region, std::nullopt, CaptureConfiguration{0, false, true});
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    mouse(overlay, QEvent::MouseButtonPress, QPoint(10, 20));
    mouse(overlay, QEvent::MouseMove, QPoint(60, 50));
    mouse(overlay, QEvent::MouseButtonRelease, QPoint(60, 50));
    key(overlay, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return !f.host.results.empty(); }));

    // Stored after the first capture, which ran with a delay of 0. The label with 3 below shows
    // that the repeat reads the preference and does not reuse the earlier configuration.
    f.defaults.set(QStringLiteral("captureDelay"), DefaultsValue(std::int64_t(3)));
    f.flow.repeatRegion();
    ASSERT_TRUE(test::spinUntil([&] { return f.flow.countdownPanel() != nullptr; }));
    EXPECT_EQ(f.flow.countdownPanel()->findChild<QLabel*>()->text(), QStringLiteral("Capturing in 3…"));
    // Changed while the countdown is already up. If the repeat had taken all its settings at the
    // start, the grab would still leave the cursor out.
    f.defaults.set(QStringLiteral("includeCursor"), DefaultsValue(true));
    while (f.ticker.tick()) {
    }
    ASSERT_TRUE(test::spinUntil([&] { return f.host.results.size() == 2; }));
    EXPECT_TRUE(f.backend->lastIncludeCursor);
}

// Overlays are shown in one window per display that outlives the captures, so a capture does not set
// up a new window; the window still comes and goes with the capture, and asking it to close cancels.
TEST(CaptureFlow, OverlaysOfOneDisplayShareAKeptWindowThatFollowsTheCapture) {
    Fixture f;
    f.backend->pointer = {500, 10};
    f.flow.capture(CaptureKind::region);
    QPointer<RegionCaptureOverlay> first = f.overlay();
    ASSERT_TRUE(first);
    QWidget* window = first->window();
    // The overlay is a child of the kept window and not a window itself. That is what allows the
    // overlay to be deleted while the window stays.
    ASSERT_NE(window, first.data());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zavo region capture"));
    // The window has the display's place on the desktop, while the overlay fills it from its own
    // origin, as the second geometry check shows.
    EXPECT_EQ(window->geometry(), QRect(400, 0, 320, 240));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(first->geometry(), QRect(0, 0, 320, 240));

    key(first, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // Qt keeps deferred deletes until the event loop handles them, and the test is not inside one
    // here. Delivering them explicitly makes the guarded pointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the ended overlay goes, its window stays";

    f.flow.capture(CaptureKind::region);
    RegionCaptureOverlay* second = f.overlay();
    ASSERT_TRUE(second);
    // The same widget as in the first capture, so the flow kept the window and put a new overlay
    // into it.
    EXPECT_EQ(second->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), second);

    // Hiding the overlay (a pause) hides its window with it.
    second->hide();
    EXPECT_FALSE(window->isVisible());
    second->show();
    EXPECT_TRUE(window->isVisible());

    // Closing has to end the whole capture. If it only hid the window, the identifier would stay
    // set and further requests would be refused.
    window->close();
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_TRUE(second->isInvalidated());
    EXPECT_FALSE(window->isVisible());

    // Another display has a window of its own.
    f.backend->pointer = {10, 10};
    f.flow.capture(CaptureKind::region);
    // This local name hides the display constant of the same name for the rest of the test.
    RegionCaptureOverlay* left = f.overlay();
    ASSERT_TRUE(left);
    EXPECT_NE(left->window(), window);
    EXPECT_EQ(left->window()->geometry(), QRect(0, 0, 400, 300));
    f.flow.cancelCapture();
}

// Made ahead after launch, each display's window is the one its first capture shows in.
TEST(CaptureFlow, OverlayWindowsMadeAheadServeTheFirstCapture) {
    Fixture f;
    f.flow.prepareOverlayWindows();
    std::vector<QWidget*> prepared;
    // Looks for the window by object name, geometry and an existing native window. internalWinId()
    // only reports the native handle, whereas winId() would create one and make the check pass by
    // itself.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("region-capture-window") && widget->internalWinId() &&
            widget->geometry() == QRect(400, 0, 320, 240))
            prepared.push_back(widget);
    // Top-level widgets belong to the whole process, so a matching window left over from an
    // earlier fixture would be counted as well.
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_FALSE(prepared.front()->isVisible());

    f.backend->pointer = {500, 10};
    f.flow.capture(CaptureKind::region);
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->window(), prepared.front());
    f.flow.cancelCapture();
}

// A stored selection preset opens the overlay on that region, ready to annotate; it stays the region
// when the user picks a tool.
TEST(CaptureFlow, ARememberedSelectionOpensTheOverlayOnIt) {
    Fixture f;
    const CaptureSelectionDefaults remembered{200, 100, std::nullopt};
    f.defaults.set(CaptureSelectionDefaults::key, json::dumpBytes(remembered.toJson()));
    f.flow.capture(CaptureKind::region, 2u); // 320 by 240 points at scale 2
    RegionCaptureOverlay* overlay = f.overlay();
    ASSERT_TRUE(overlay);
    // The preset is in pixels: 200 by 100 at scale 2 is 100 by 50 points. Centred on the display
    // that gives x = (320 - 100) / 2 = 110 and y = (240 - 50) / 2 = 95.
    const Rect expected(110, 95, 100, 50);
    EXPECT_EQ(overlay->validRegion(), expected);
    EXPECT_EQ(overlay->initialSelection(), expected);
    EXPECT_FALSE(overlay->selectionMode());
    ASSERT_TRUE(overlay->commandBar().commands());
    EXPECT_TRUE(overlay->commandBar().commands()->isVisibleTo(overlay));
    // The label gives pixels, so it shows the preset's own numbers and not the 100 by 50 points of
    // the region.
    EXPECT_EQ(overlay->dimensions().text(), QStringLiteral("200 × 100"));
    overlay->canvas().model().selectTool(Tool::arrow);
    EXPECT_EQ(overlay->validRegion(), expected);
    EXPECT_FALSE(overlay->selectionMode());
    f.flow.cancelCapture();

    // An invalid preset is no preset: the region is drawn.
    f.defaults.set(CaptureSelectionDefaults::key, QByteArray(R"({"width":800,"height":0})"));
    f.flow.capture(CaptureKind::region, 2u);
    ASSERT_TRUE(f.overlay());
    // A height of 0 makes the whole preset unusable, its width of 800 included, so the overlay
    // starts with no region and waits for a drag.
    EXPECT_TRUE(f.overlay()->selectionMode());
    EXPECT_FALSE(f.overlay()->validRegion());
    f.flow.cancelCapture();
}

// An open region task on the first display with a region already drawn. The constructor does not
// pause it; each test does that itself when it needs to.
struct PausedRegion {
    PausedRegion() {
        // Made of fresh identifiers, so a lease that is compared later can only be equal if it is
        // this very one.
        f.host.desktopLease = DesktopSuspensionLease{QUuid::createUuid(), QUuid::createUuid()};
        f.flow.capture(CaptureKind::region, 1u);
        overlay = f.overlay();
        // The ASSERT macros cannot be used in a constructor. A missing overlay leaves the pointer
        // null, and each test asserts it first.
        if (!overlay)
            return;
        mouse(overlay, QEvent::MouseButtonPress, QPoint(10, 20));
        mouse(overlay, QEvent::MouseMove, QPoint(110, 100));
        mouse(overlay, QEvent::MouseButtonRelease, QPoint(110, 100));
        // Drops the calls made while the capture was starting, so tests can compare the exact list
        // that a pause or an end produces.
        f.host.calls.clear();
    }
    Fixture f;
    QPointer<RegionCaptureOverlay> overlay;
};

TEST(CaptureFlow, APausedRegionTaskIsPutAsideUntilItIsResumed) {
    PausedRegion p;
    ASSERT_TRUE(p.overlay);
    RegionCaptureOverlay& overlay = *p.overlay;
    Fixture& f = p.f;

    // Refused, changing nothing, while the desktop session will not step aside.
    f.host.desktopRefuses = true;
    EXPECT_FALSE(f.flow.pauseForExternalApplication(overlay));
    EXPECT_FALSE(overlay.isPaused());
    EXPECT_TRUE(overlay.isVisible());
    f.host.desktopRefuses = false;
    f.host.calls.clear();

    // A copy still being prepared and the overlay's own work are dropped by the pause.
    const auto work = OperationCancellation::make();
    // Registers work as the overlay's own, which is how the pause finds it and cancels it.
    overlay.ownedOperations[QUuid::createUuid()] = work;
    // Starts a copy and does not spin, so the pause on the next line arrives while the copy is
    // still being prepared.
    key(&overlay, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(f.flow.pauseForExternalApplication(overlay));
    EXPECT_TRUE(overlay.isPaused());
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(work->isCancelled());
    EXPECT_EQ(overlay.ownedOperations.size(), 1u);
    EXPECT_EQ(overlay.pausedDesktopLease, f.host.desktopLease);
    // The order counts. The desktop session is asked first because it can refuse, and at that
    // point nothing has been hidden yet that would have to be brought back.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"suspendDesktop", "hideWorkspace", "hideToast",
                                                      "setupStatus", "hideAfterKeepingCapture"}));
    test::spinUntil([] { return false; }, 100);
    EXPECT_TRUE(f.pasteboard.contents.isEmpty()) << "the copy lost its ownership with the pause";
    EXPECT_EQ(f.flow.selectionPanel(), &overlay);
    EXPECT_TRUE(f.flow.captureID());

    // Paused, nothing acts: not a second pause, not a copy.
    EXPECT_FALSE(f.flow.pauseForExternalApplication(overlay));
    // The action is called directly, since a hidden overlay gets no key presses. The flow itself
    // has to turn it down.
    overlay.commandBar().actions.copyFinish();
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(f.pasteboard.contents.isEmpty());

    // A modal up or a page switch refused keeps it paused.
    f.host.modal = true;
    // A failed resume of this kind is only a postponement: the task stays paused with its lease
    // and can be resumed later.
    EXPECT_FALSE(f.flow.resume(overlay));
    f.host.modal = false;
    f.host.switchRefused = true;
    EXPECT_FALSE(f.flow.resume(overlay));
    f.host.switchRefused = false;
    EXPECT_TRUE(overlay.isPaused());

    f.host.calls.clear();
    ASSERT_TRUE(f.flow.resume(overlay));
    EXPECT_FALSE(overlay.isPaused());
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), &overlay);
    EXPECT_FALSE(overlay.pausedDesktopLease);
    // The lease goes back to the host exactly once, and the overlay forgets it, so a later end of
    // the capture cannot return it again.
    ASSERT_EQ(f.host.returnedLeases.size(), 1u);
    EXPECT_EQ(f.host.returnedLeases[0], *f.host.desktopLease);
    // The workspace and the desktop toolbar are hidden before the region is presented, so they are
    // out of the way when the overlay appears.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"hideWorkspace", "hideDesktopToolbar", "presentRegion",
                                                      "setupStatus"}));
    key(&overlay, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(test::spinUntil([&] { return !f.pasteboard.contents.isEmpty(); }));
    EXPECT_TRUE(test::spinUntil([&] { return !f.flow.captureID(); }));
}

TEST(CaptureFlow, EndingAPausedRegionTask) {
    struct Case {
        const char* name;
        // The host's answer to whether the workspace window is waiting to be shown. It decides
        // whether the end of a paused task presents that window or keeps it hidden.
        bool workspaceShown;
        std::function<void(Fixture&, RegionCaptureOverlay&)> end;
        std::vector<std::string> calls;
        std::vector<std::string> toasts;
    };
    const Case cases[] = {
        {"cancelled with the workspace window on show",
         true,
         [](Fixture& f, RegionCaptureOverlay&) { f.flow.cancelCapture(); },
         {"presentWorkspace", "setupStatus"},
         {}},
        {"cancelled with nothing else on show",
         false,
         [](Fixture& f, RegionCaptureOverlay&) { f.flow.cancelCapture(); },
         {"hideWorkspace", "setupStatus"},
         {}},
        {"resumed after its display changed",
         false,
         [](Fixture& f, RegionCaptureOverlay& overlay) {
             // Unlike a modal or a refused page switch, a changed display makes resume() end the
             // task as well as return false, since the frame no longer fits the display.
             f.backend->screens[0].scale = 2;
             EXPECT_FALSE(f.flow.resume(overlay));
         },
         {"hideWorkspace", "setupStatus"},
         {"Select a region again after the display configuration changes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PausedRegion p;
        ASSERT_TRUE(p.overlay);
        ASSERT_TRUE(p.f.flow.pauseForExternalApplication(*p.overlay));
        p.f.host.workspaceShown = c.workspaceShown;
        // Cleared after the pause, so that only the calls made by the end itself are compared.
        p.f.host.calls.clear();
        c.end(p.f, *p.overlay);
        EXPECT_EQ(p.f.host.calls, c.calls);
        EXPECT_EQ(p.f.host.toasts, c.toasts);
        EXPECT_FALSE(p.f.flow.captureID());
        EXPECT_TRUE(p.overlay->isInvalidated());
        EXPECT_FALSE(p.overlay->isPaused());
        // The desktop session gets its suspension back once.
        EXPECT_EQ(p.f.host.returnedLeases.size(), 1u);
        EXPECT_FALSE(p.overlay->pausedDesktopLease);
    }
}

// "Copy and keep task": once the copy is on the pasteboard the task is put aside, unless the user
// changed it meanwhile.
TEST(CaptureFlow, CopyAndKeepTaskPausesOnceTheCopyLands) {
    PausedRegion p;
    ASSERT_TRUE(p.overlay);
    p.overlay->commandBar().actions.copyKeep();
    ASSERT_TRUE(test::spinUntil([&] { return !p.f.pasteboard.contents.isEmpty(); }));
    // The pause follows the write, so it needs a wait of its own after the contents have appeared.
    EXPECT_TRUE(test::spinUntil([&] { return p.overlay->isPaused(); }));
    EXPECT_TRUE(p.f.flow.captureID());
    EXPECT_FALSE(p.overlay->isVisible());
    p.f.flow.cancelCapture();

    // A text editor open on the canvas when the copy lands: copied, but the task stays open as it is.
    PausedRegion q;
    ASSERT_TRUE(q.overlay);
    // Opens the text editor inside the write, so the flow finds unfinished input at the moment it
    // would put the task aside. Pausing then would take the editor away while it is in use.
    q.f.pasteboard.onWrite = [&q] {
        CanvasView& canvas = q.overlay->canvas();
        canvas.beginText(Mark(Tool::text, {Point{40, 40}}, QStringLiteral("hi"), canvas.model().style(), 1));
    };
    q.overlay->commandBar().actions.copyKeep();
    ASSERT_TRUE(test::spinUntil([&] { return !q.f.pasteboard.contents.isEmpty(); }));
    // Confirms that the hook really opened the editor. Without this the checks below could pass
    // for another reason.
    ASSERT_TRUE(q.overlay->canvas().textMark());
    test::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(q.overlay->isPaused());
    EXPECT_TRUE(q.overlay->isVisible());
    EXPECT_TRUE(q.f.flow.captureID());
    q.f.flow.cancelCapture();
}

// Every output of the overlay starts from finished input under its own "Preparing image…" operation, and a
// region whose drawing changed while it was prepared is dropped without a word.
TEST(CaptureFlow, ARegionIsPreparedFromFinishedInputAndDroppedOnceTheDrawingChanged) {
    PausedRegion p;
    ASSERT_TRUE(p.overlay);
    test::ManualKitClock clock;
    OperationRegistry registry(clock, p.f.host, [] { return std::optional<QRect>(QRect(0, 0, 800, 600)); });
    p.f.host.registry = &registry;
    CanvasView& canvas = p.overlay->canvas();
    canvas.beginText(Mark(Tool::text, {Point{40, 40}}, QStringLiteral("hi"), canvas.model().style(), 1));
    // Asking for the output closes the editor first and turns its text into a mark, all before
    // this call returns. That is why the two checks below need no spin.
    p.overlay->commandBar().actions.copyKeep();
    EXPECT_FALSE(canvas.textMark());
    ASSERT_EQ(canvas.model().scene().marks().size(), 1u) << "the typed text is part of the region";
    ASSERT_EQ(registry.operations().size(), 1u);
    EXPECT_EQ(registry.operations()[0]->title(), QStringLiteral("Preparing image…"));
    // The operation is filed with the overlay under its own identifier, the same map from which a
    // pause cancels work.
    EXPECT_EQ(p.overlay->ownedOperations.count(registry.operations()[0]->id()), 1u);

    Scene drawn = canvas.model().scene();
    // Edits a copy of the scene and commits it as a whole, so the canvas model sees one change to
    // its drawing.
    drawn.updateMarks([&](MarkList& marks) {
        marks.append(Mark(Tool::rectangle, {{10, 10}, {30, 30}}, {}, canvas.model().style(), 1));
    });
    // Nothing has been spun since the copy was requested, so the change arrives before the
    // prepared image can be delivered. That image shows only the text and no longer matches the
    // drawing.
    ASSERT_TRUE(canvas.model().commit(drawn));
    EXPECT_TRUE(test::spinUntil([&] { return p.overlay->ownedOperations.empty(); }));
    // The operation is gone by now. This leaves time for a stray write to the pasteboard before
    // its absence is checked.
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(p.f.pasteboard.contents.isEmpty());
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_TRUE(p.f.host.errors.empty());
    EXPECT_FALSE(p.overlay->isPaused());
    p.f.flow.cancelCapture();
}

// The platform in memory: hiding only records itself; the test delivers the platform's reports.
class HeldVisibility : public ProgramVisibilityControl {
public:
    bool isHidden() const override { return hidden; }
    bool isActive() const override { return active; }
    // Only counts the request and leaves the hidden flag alone, so the hide stays pending until
    // the test sets the flags and delivers the reports itself.
    void hide() override { ++hides; }
    void unhideWithoutActivation() override {}
    void activate() override {}
    bool hidden = false;
    bool active = true;
    int hides = 0;
};

// Each assignment of the capture in flight is announced, the same value too; a changed one drops an
// overlay waiting to come back after the program's hide.
TEST(CaptureFlow, CaptureIdAssignmentsAreAnnouncedAndAChangeDropsAWaitingOverlay) {
    // The platform and the pause machine are declared before the fixture, so they are destroyed
    // after it. The host inside the fixture keeps a plain pointer to the machine.
    HeldVisibility platform;
    CapturePause pause(platform, 60000);
    PausedRegion p;
    ASSERT_TRUE(p.overlay);
    Fixture& f = p.f;
    // Connected only after the capture has started, so the first identifier change was recorded
    // but did not reach the machine.
    f.host.pause = &pause;
    const QUuid id = *f.flow.captureID();
    ASSERT_EQ(f.host.idChanges.size(), 1u);
    EXPECT_EQ(f.host.idChanges[0], std::make_pair(std::optional<QUuid>(), std::optional<QUuid>(id)));

    ASSERT_TRUE(f.flow.pauseForExternalApplication(*p.overlay));
    EXPECT_EQ(platform.hides, 1);
    ASSERT_TRUE(pause.pending());
    // "Continue current screenshot" while the program is being hidden: the overlay waits for the hide.
    ASSERT_TRUE(f.flow.resume(*p.overlay));
    // resume() reported success although nothing is visible: the overlay has been handed to the
    // machine, which holds it until the hide is over.
    EXPECT_FALSE(p.overlay->isVisible());
    EXPECT_TRUE(f.host.returnedLeases.empty()) << "the desktop stays suspended until the overlay shows";
    ASSERT_TRUE(pause.pending()->presentation);
    EXPECT_TRUE(pause.hasPendingPresentation(CapturePause::PresentationKind::region));

    // Once hidden and inactive, the program brings the overlay back by the same road.
    pause.visibilityChanged(ProgramVisibility::willHide);
    platform.hidden = true;
    platform.active = false;
    // This report completes the hide. The machine then runs the stored action, which calls the
    // flow's resume() again, and with no hide pending the overlay is shown directly.
    pause.visibilityChanged(ProgramVisibility::didHide);
    EXPECT_FALSE(pause.pending());
    EXPECT_TRUE(p.overlay->isVisible());
    // One lease after two calls to resume(): the first only queued the overlay and kept the lease,
    // the second showed it and returned it.
    EXPECT_EQ(f.host.returnedLeases.size(), 1u);

    // Paused again and resumed during the hide; then the capture ends: nothing is to come back.
    platform.hidden = false;
    platform.active = true;
    // Both flags were reset above, so this pause starts a new hide, and the resume after it queues
    // the overlay as before.
    ASSERT_TRUE(f.flow.pauseForExternalApplication(*p.overlay));
    ASSERT_TRUE(f.flow.resume(*p.overlay));
    ASSERT_TRUE(pause.hasPendingPresentation(CapturePause::PresentationKind::region));
    // (This host drops the presentation only through the identifier's change.)
    f.flow.cancelCapture();
    EXPECT_EQ(f.host.idChanges.back(), std::make_pair(std::optional<QUuid>(id), std::optional<QUuid>()));
    // Only the overlay waiting to come back is dropped. The hide itself goes on, since the program
    // is still being hidden.
    ASSERT_TRUE(pause.pending());
    EXPECT_FALSE(pause.pending()->presentation);

    // Ending with nothing in flight assigns the same (empty) value: announced, and harmless.
    const std::size_t announced = f.host.idChanges.size();
    // The identifier is already empty, so this is an assignment of the same value. It must add one
    // entry and leave the pending hide as it is.
    f.flow.cancelCapture();
    ASSERT_EQ(f.host.idChanges.size(), announced + 1);
    EXPECT_EQ(f.host.idChanges.back(), std::make_pair(std::optional<QUuid>(), std::optional<QUuid>()));
    EXPECT_TRUE(pause.pending());
}

} // namespace
} // namespace zavo
