#include "AsyncTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Capture/WindowPicker.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "MemoryDefaults.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zavo {
namespace {

// Drops the work it is given, so nothing scheduled through this clock ever runs.
class NoClock : public CaptureClock {
public:
    void schedule(double, std::function<void()>) override {}
};

// Holds the countdown steps until a test calls tick(), ignoring the delay, so a test can change
// the windows at an exact point between two steps.
class StepTicker : public CaptureTicker {
public:
    void after(int, QObject*, std::function<void()> step) override { steps.push_back(std::move(step)); }
    void tick() {
        // The step leaves the list before it runs, because it may call after() again and so change
        // the vector it was stored in. There must be at least one step waiting.
        auto step = std::move(steps.front());
        steps.erase(steps.begin());
        step();
    }
    std::vector<std::function<void()>> steps;
};

// Refuses each image and reports a change count that stays at 0, which keeps the tests away from
// the real clipboard.
class NoPasteboard : public CopyPasteboard {
public:
    std::int64_t changeCount() const override { return 0; }
    bool writePng(const QByteArray&) override { return false; }
};

// One object plays three roles for the flow: its host, the place for toasts and errors, and the
// source of the modal state. The flags are inputs set by a test; the counters and lists are what
// the test reads afterwards.
class Host : public CaptureFlowHost, public ToastSink, public ModalPresentationState {
public:
    bool isModalUp() const override { return modal; }
    bool isModalRunning() const override { return modal; }
    void deferUntilFinished(std::function<void()> action) override { deferUntilModalEnds(std::move(action)); }
    // With no dialog up the step runs at once, inside this call; otherwise it waits for
    // endModal().
    void deferUntilModalEnds(std::function<void()> step) override {
        if (!modal)
            return step();
        deferred.push_back(std::move(step));
    }
    void endModal() {
        // The flag falls before the steps run, so a step that asks to be deferred again runs
        // directly instead of being stored.
        modal = false;
        // The exchange empties the member first, so a step that adds to it cannot disturb the list
        // being walked.
        for (auto& step : std::exchange(deferred, {}))
            step();
    }
    bool longScreenshotActive() const override { return longScreenshot; }
    // False tells the flow that text is still being composed and the capture may not go ahead.
    bool finishWorkflowInputs() override { return !composing; }
    void showAuthorizationGuide() override { ++guides; }
    void hideWorkspace() override { ++hides; }
    void putAwayWorkspace() override {
        hideWorkspace();
        workspaceAway = true;
    }
    void bringBackWorkspace() override { workspaceAway = false; }
    bool workspaceAwaitsPresentation() const override { return workspaceShown; }
    // Only counts the call. The flag workspaceAway is left alone here and is cleared by
    // bringBackWorkspace().
    void presentWorkspaceAfterCapture() override { ++workspaceReturns; }
    Scene captureScene(const CaptureDisplayState& display, bool includeAnnotations) override {
        // Notes which display was asked about and whether annotations were wanted, so a test can
        // tell that a capture never asked at all.
        scenes.emplace_back(display.screenID, includeAnnotations);
        return Scene();
    }
    void presentCompletedCapture(const CaptureResult& result) override { results.push_back(result); }
    void toast(const QString& message) override { toasts.push_back(message.toStdString()); }
    void error(const std::exception_ptr& error) override {
        try {
            // An exception_ptr gives no access to its message, so it is thrown again and the text
            // is read in the handler.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }
    bool modal = false;
    bool longScreenshot = false;
    bool composing = false;
    bool workspaceAway = false;
    int guides = 0;
    int hides = 0;
    bool workspaceShown = true;
    int workspaceReturns = 0;
    std::vector<std::function<void()>> deferred;
    std::vector<std::pair<std::uint32_t, bool>> scenes;
    std::vector<CaptureResult> results;
    std::vector<std::string> toasts;
    std::vector<std::string> errors;
};

// The displays stand side by side, so x = 400 is the first column of the right one. The right one
// has scale 2: its 320 by 240 points are 640 by 480 pixels.
const CaptureDisplayState left{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)};
const CaptureDisplayState right{2, Rect(400, 0, 320, 240), 2, Size{640, 480}, Rect(400, 0, 320, 240)};
// The picker leaves out windows owned by the running process, so the candidates need a different
// owner to be listed.
constexpr std::int32_t otherPID = 4242;

// The tests compare whole messages, so these two texts must match the ones raised by the capture
// code letter for letter.
const std::string targetChanged = "The capture target changed or is no longer available. Select it again.";
const std::string unsupported = "Visible window capture requires one unambiguous display with the entire "
                                "window on screen. Move the window to one display and select it again.";

CaptureWindowCandidate candidate(std::uint32_t id, const char* app, const char* title, Rect frame) {
    CaptureWindowCandidate c;
    c.id = id;
    c.ownerPID = otherPID;
    c.applicationName = QString::fromUtf8(app);
    c.windowTitle = QString::fromUtf8(title);
    c.frame = frame;
    return c;
}

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The left display is red with a green block where the editor window stands.
struct Fixture {
    Fixture() {
        test::ensureApplication();
        backend->screens = {left, right};
        QImage display = filled(400, 300, Qt::red);
        // The block covers x 10 to 109 and y 20 to 69, exactly the frame of window 5. A crop that
        // is off by one pixel therefore picks up red at a corner.
        for (int y = 20; y < 70; ++y)
            for (int x = 10; x < 110; ++x)
                display.setPixel(x, y, qRgb(0, 255, 0));
        backend->displayImages.insert(1, display);
        backend->displayImages.insert(2, filled(640, 480, Qt::blue));
        // Each entry serves a case: window 7 has spaces around its title, windows 5 and 9 have
        // titles that differ only in the numbers 10 and 9, and window 9 runs from x = 380 to 440,
        // across the border at 400. The order differs from the one the picker shows.
        backend->windowList = {candidate(7, "Terminal", "  build  ", Rect(150, 100, 120, 80)),
                               candidate(5, "Editor", "notes 10", Rect(10, 20, 100, 50)),
                               candidate(9, "Editor", "notes 9", Rect(380, 10, 60, 40))};
        // A window image has one pixel per point of its frame, whatever the scale of the display,
        // and yellow occurs in no display image.
        for (const auto& w : backend->windowList)
            backend->windowImages.insert(w.id,
                                         filled(int(w.frame.width()), int(w.frame.height()), Qt::yellow));
        // Takes the place of the dialog: records the offered windows, notes whether the capture
        // still has its ID, and lets the test step in through during before the answer is
        // returned. The answer is read last, so during could still change it.
        flow.setWindowPicker([this](const std::vector<CaptureWindow>& windows) {
            shown.push_back(windows);
            pickerSawCapture = flow.captureID().has_value();
            if (during)
                during();
            return answer;
        });
    }
    // Runs the posted steps of the capture (and the image work) until nothing moves any more.
    void settle() {
        // The condition is never true, so this simply runs events for 30 ms and lets posted work
        // begin. The next wait ends when the capture ID is gone or after 2 seconds, which is what
        // happens while a dialog or a countdown holds the capture. The last one gives late work
        // the chance to show up.
        test::spinUntil([] { return false; }, 30);
        test::spinUntil([this] { return !flow.captureID(); }, 2000);
        test::spinUntil([] { return false; }, 30);
    }
    const CaptureWindow& listed(std::size_t index) { return shown.at(0).at(index); }

    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    NoClock clock;
    StepTicker ticker;
    NoPasteboard pasteboard;
    Host host;
    test::MemoryDefaults defaults;
    CaptureService service{backend, &clock};
    ClipboardCopier copier{pasteboard, host};
    // The flow comes after the service, copier, host, defaults and ticker because members are
    // built in order of declaration and destroyed in reverse, so those it is given outlive it. The
    // host is passed twice, for two of its roles.
    CaptureFlow flow{service, copier, host, defaults, host, &ticker};

    std::vector<std::vector<CaptureWindow>> shown;
    // Row 0 with its own content unless a test says otherwise; an empty answer means the picker
    // was cancelled.
    std::optional<WindowPickerChoice> answer = WindowPickerChoice{0, false};
    std::function<void()> during;
    bool pickerSawCapture = false;
};

TEST(WindowCapture, PickerListsWindowsByTitleAndContentGivesTheWindowsOwnPixels) {
    Fixture f;
    f.flow.capture(CaptureKind::window);
    EXPECT_TRUE(f.flow.captureID()); // the listing is a capture of its own
    f.settle();
    ASSERT_EQ(f.shown.size(), 1u);
    std::vector<std::string> titles;
    for (const auto& w : f.shown[0])
        titles.push_back(w.title);
    // The backend lists 7, 5, 9 and the picker gets 9, 5, 7: sorted by title, with 9 before 10
    // because the numbers are compared by value and not digit by digit. The spaces around "build"
    // are gone.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Editor — notes 9", "Editor — notes 10", "Terminal — build"}));
    EXPECT_TRUE(f.pickerSawCapture);

    // The first row is chosen by default: "notes 9", on the right display at twice the pixel scale.
    ASSERT_EQ(f.host.results.size(), 1u) << (f.host.errors.empty() ? "" : f.host.errors[0]);
    const CaptureResult& result = f.host.results[0];
    // Window 9 is 60 by 40 in points and in its own image, so nothing was scaled by the display's
    // factor of 2. Yellow shows that the pixels came from the window image and not from a display.
    EXPECT_EQ(result.base.size(), QSize(60, 40));
    EXPECT_EQ(result.size, (Size{60, 40}));
    EXPECT_EQ(result.base.pixel(3, 3), QColor(Qt::yellow).rgb());
    EXPECT_TRUE(result.scene.marks().isEmpty());
    EXPECT_FALSE(result.history);
    EXPECT_TRUE(f.host.scenes.empty()) << "window content never asks for desktop annotations";
    EXPECT_FALSE(f.flow.captureID());
    ASSERT_TRUE(f.flow.lastWindow());
    EXPECT_EQ(f.flow.lastWindow()->id, 9u);
    EXPECT_FALSE(f.flow.lastWindowIsVisible());
    EXPECT_EQ(f.backend->displayGrabs, 0);
    // A captured window shows its result; the workspace window stays away.
    EXPECT_EQ(f.host.workspaceReturns, 0);
}

TEST(WindowCapture, VisibleRegionCropsTheDisplayAsSeen) {
    Fixture f;
    f.answer = WindowPickerChoice{1, true}; // "Editor — notes 10" at (10, 20, 100, 50)
    f.flow.pickWindow(CaptureConfiguration{0, false, false});
    f.settle();
    ASSERT_EQ(f.host.results.size(), 1u) << (f.host.errors.empty() ? "" : f.host.errors[0]);
    const CaptureResult& result = f.host.results[0];
    EXPECT_EQ(result.base.size(), QSize(100, 50));
    // Pixels (0, 0) and (99, 49) of the crop are (10, 20) and (109, 69) on the display, the first
    // and last green ones.
    EXPECT_EQ(result.base.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(result.base.pixel(99, 49), qRgb(0, 255, 0));
    EXPECT_EQ(f.host.scenes, (std::vector<std::pair<std::uint32_t, bool>>{{1u, false}}));
    // In visible mode the picture is cut from the display image, so the window image is never
    // fetched.
    EXPECT_EQ(f.backend->windowGrabs, 0);
    EXPECT_TRUE(f.flow.lastWindowIsVisible());
}

TEST(WindowCapture, PickerOutcomes) {
    // The change in set is made once the pick has started, and pickers is the number of times the
    // picker callback is then expected to run.
    struct Case {
        const char* name;
        std::function<void(Fixture&)> set;
        std::size_t pickers;
        std::vector<std::string> toasts;
        int guides;
    };
    const Case cases[] = {
        {"no capturable window",
         [](Fixture& f) { f.backend->windowList.clear(); },
         0,
         {"No capture windows available"},
         0},
        {"only our own windows",
         [](Fixture& f) {
             for (auto& w : f.backend->windowList)
                 w.ownerPID = static_cast<std::int32_t>(::getpid());
         },
         0,
         {"No capture windows available"},
         0},
        {"no permission", [](Fixture& f) { f.backend->permission = false; }, 0, {}, 1},
        {"cancel", [](Fixture& f) { f.answer.reset(); }, 1, {}, 0},
        {"capture cancelled while the picker is open",
         [](Fixture& f) {
             // The picker still answers with row 0 here, yet the choice must lead to nothing
             // because the capture it belongs to has been cancelled.
             f.during = [&f] {
                 f.flow.cancelCapture();
             };
         },
         1,
         {},
         0},
        {"cancelled while the list is read", [](Fixture& f) { f.flow.cancelCapture(); }, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The pick starts first and the case is applied before any event runs, so the change
        // arrives while the list is still to be read. The last case depends on this order.
        f.flow.pickWindow();
        c.set(f);
        f.settle();
        EXPECT_EQ(f.shown.size(), c.pickers);
        EXPECT_EQ(f.host.toasts, c.toasts);
        EXPECT_EQ(f.host.guides, c.guides);
        EXPECT_TRUE(f.host.results.empty());
        EXPECT_TRUE(f.host.errors.empty());
        EXPECT_EQ(f.backend->windowGrabs + f.backend->displayGrabs, 0);
        EXPECT_FALSE(f.flow.captureID());
        EXPECT_FALSE(f.flow.lastWindow());
        // Every way out of the picker brings back the workspace window it put away.
        EXPECT_EQ(f.host.workspaceReturns, 1);
        // Nothing is left running: the next capture starts at once.
        f.backend->permission = true;
        // One case withdrew the permission, hence its return above. An ID right after the call
        // shows that no earlier capture stands in the way.
        f.flow.capture(CaptureKind::fullScreen, 1u);
        EXPECT_TRUE(f.flow.captureID());
    }
}

TEST(WindowCapture, AChosenWindowWhoseCaptureIsRefusedBringsTheWorkspaceBack) {
    Fixture f;
    f.during = [&f] {
        // Set only while the picker is open: the pick itself must start normally, and just the
        // capture of the chosen window is to be refused.
        f.host.composing = true;
    };
    f.flow.pickWindow();
    f.settle();
    EXPECT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.backend->windowGrabs, 0);
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_FALSE(f.host.workspaceAway);
}

TEST(WindowCapture, ThePickerWaitsForADialogThatOpenedWhileTheListWasRead) {
    Fixture f;
    f.flow.pickWindow();
    // The dialog appears after the start, so the list is read but the picker step ends up in the
    // host's deferred list. The capture keeps its ID meanwhile, and the first settle() runs to its
    // time limit.
    f.host.modal = true;
    f.settle();
    EXPECT_TRUE(f.shown.empty());
    EXPECT_TRUE(f.flow.captureID());
    f.host.endModal();
    f.settle();
    EXPECT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.host.results.size(), 1u);
}

// What happens to the window between the picker and the grab, in both modes.
TEST(WindowCapture, WindowChangesAfterThePicker) {
    // The function inCountdown runs after the countdown has posted its step and before that step
    // is carried out.
    struct Case {
        const char* name;
        std::uint32_t window;
        bool visible;
        std::function<void(Fixture&)> inCountdown;
        std::string error; // empty: captured
    };
    // Builds a change that gives the window with this ID a new frame and leaves its ID and owner
    // as they were.
    const auto move = [](std::uint32_t id, Rect to) {
        return [id, to](Fixture& f) {
            for (auto& w : f.backend->windowList)
                if (w.id == id)
                    w.frame = to;
        };
    };
    const auto close = [](std::uint32_t id) {
        return [id](Fixture& f) {
            std::erase_if(f.backend->windowList, [id](const auto& w) { return w.id == id; });
        };
    };
    // Visible mode needs the window where it was picked, since the crop would otherwise show
    // something else: a shift from x = 10 to 12 is enough to fail. Content mode finds the window
    // by its ID, so moving or straddling does no harm, but closing does. Entry 1 of the list is
    // window 5, the one whose owner changes.
    const Case cases[] = {
        {"visible, moved in the countdown", 5, true, move(5, Rect(12, 20, 100, 50)), targetChanged},
        {"content, moved in the countdown", 5, false, move(5, Rect(12, 20, 100, 50)), ""},
        {"visible, closed in the countdown", 5, true, close(5), targetChanged},
        {"content, closed in the countdown", 5, false, close(5), targetChanged},
        {"visible, straddles two displays", 9, true, [](Fixture&) {}, unsupported},
        {"content, straddles two displays", 9, false, [](Fixture&) {}, ""},
        {"visible, its display went away", 5, true, [](Fixture& f) { f.backend->screens = {right}; },
         targetChanged},
        {"visible, now owned by another process", 5, true,
         [](Fixture& f) { f.backend->windowList[1].ownerPID = otherPID + 1; }, targetChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        CaptureWindow window;
        // The window is taken from the service's list, so it carries the same title, frame and
        // owner that the picker would have offered.
        for (const auto& w : f.service.windows())
            if (w.id == c.window)
                window = w;
        f.flow.captureWindow(window, c.visible, CaptureConfiguration{1, false, true});
        // A request can fail before its countdown begins, so either a waiting step or an error
        // ends the wait.
        test::spinUntil([&] { return !f.ticker.steps.empty() || !f.host.errors.empty(); }, 2000);
        if (!f.ticker.steps.empty()) {
            c.inCountdown(f);
            // The countdown is set to 1, so a single tick completes it.
            f.ticker.tick();
        }
        f.settle();
        if (c.error.empty()) {
            // The message is built only when the expectation fails, and then the list has a first
            // error to show.
            EXPECT_TRUE(f.host.errors.empty()) << f.host.errors.front();
            EXPECT_EQ(f.host.results.size(), 1u);
        } else {
            EXPECT_EQ(f.host.errors, std::vector<std::string>{c.error});
            EXPECT_TRUE(f.host.results.empty());
        }
        EXPECT_FALSE(f.flow.captureID());
        EXPECT_FALSE(f.flow.countdownPanel());
        // The request is remembered even when it failed.
        ASSERT_TRUE(f.flow.lastWindow());
        EXPECT_EQ(*f.flow.lastWindow(), window);
        EXPECT_EQ(f.flow.lastWindowIsVisible(), c.visible);
    }
}

TEST(WindowCapture, RepeatingAClosedWindowFailsAndKeepsIt) {
    Fixture f;
    f.flow.pickWindow();
    f.settle();
    ASSERT_EQ(f.host.results.size(), 1u);
    const CaptureWindow last = *f.flow.lastWindow();
    // Index 2 in the backend's list is window 9, the one just captured as the picker's first row.
    f.backend->windowList.erase(f.backend->windowList.begin() + 2);
    f.flow.captureWindow(*f.flow.lastWindow(), f.flow.lastWindowIsVisible());
    f.settle();
    EXPECT_EQ(f.host.errors, std::vector<std::string>{targetChanged});
    // A failed repeat must not clear the remembered window, so the user can try again once it is
    // back.
    EXPECT_EQ(f.flow.lastWindow(), last);
}

TEST(WindowCapture, CaptureWindowRefusals) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> set;
        std::vector<std::string> toasts;
    };
    // In the third case a capture with a countdown of 5 is already running, and as nobody ticks
    // it, it is still there when the window capture is asked for.
    const Case cases[] = {
        {"modal", [](Fixture& f) { f.host.modal = true; }, {}},
        {"long screenshot",
         [](Fixture& f) { f.host.longScreenshot = true; },
         {"Finish or cancel the long screenshot first"}},
        {"another capture",
         [](Fixture& f) { f.flow.capture(CaptureKind::fullScreen, 1u, CaptureConfiguration{5}); },
         {}},
        {"composing", [](Fixture& f) { f.host.composing = true; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.set(f);
        // Read after the case is set up: it is the running capture's ID in one case and empty in
        // the others. A refused request must leave it as it was.
        const auto before = f.flow.captureID();
        f.flow.captureWindow(f.service.windows().front(), false);
        EXPECT_EQ(f.host.toasts, c.toasts);
        EXPECT_EQ(f.flow.captureID(), before);
        // A refusal is not remembered, unlike a request that was accepted and failed later.
        EXPECT_FALSE(f.flow.lastWindow());
        f.settle();
        EXPECT_EQ(f.backend->windowGrabs, 0);
    }
}

TEST(WindowPickerDialog, FirstRowAndContentAreTheDefaultsAndCancelChoosesNothing) {
    test::ensureApplication();
    // Two entries share a title, so the choice has to be identified by its index and not by its
    // text.
    const std::vector<CaptureWindow> windows{{1, "A — same", Rect(0, 0, 10, 10), 3},
                                             {2, "A — same", Rect(0, 0, 20, 20), 3},
                                             {3, "B", Rect(0, 0, 30, 30), 3}};
    struct Case {
        const char* name;
        std::function<void(WindowPickerDialog&)> act;
        // Index and visible flag of the expected choice; empty when the dialog is left without
        // one.
        std::optional<std::pair<std::size_t, bool>> expected;
    };
    const Case cases[] = {
        {"Return", [](WindowPickerDialog& d) { QTest::keyClick(&d, Qt::Key_Return); },
         std::pair<std::size_t, bool>{0, false}},
        {"second of two equal titles, visible",
         [](WindowPickerDialog& d) {
             d.list()->setCurrentIndex(1);
             d.visibleButton()->click();
         },
         std::pair<std::size_t, bool>{1, true}},
        {"cancel", [](WindowPickerDialog& d) { d.cancelButton()->click(); }, std::nullopt},
        {"escape", [](WindowPickerDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPickerDialog dialog(windows, nullptr);
        ASSERT_EQ(dialog.list()->count(), 3);
        EXPECT_EQ(dialog.list()->currentIndex(), 0);
        EXPECT_EQ(dialog.list()->itemText(2), QStringLiteral("B"));
        EXPECT_EQ(dialog.list()->size(), QSize(500, 28));
        // Return presses the default button, which is why the first case yields row 0 with its
        // content.
        EXPECT_TRUE(dialog.contentButton()->isDefault());
        // The dialog is shown without a nested event loop, so the action runs directly on it and
        // choice() can be read straight after.
        dialog.show();
        c.act(dialog);
        const auto choice = dialog.choice();
        ASSERT_EQ(choice.has_value(), c.expected.has_value());
        if (choice) {
            EXPECT_EQ(choice->index, c.expected->first);
            EXPECT_EQ(choice->visible, c.expected->second);
        }
    }
}

} // namespace
} // namespace zavo
