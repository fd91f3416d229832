/*
 * Drives a LongCaptureController from region selection to output against a fake screen backend, so
 * that what each session does to the desktop, history, clipboard and documents can be checked.
 * Fixture puts rows of a synthetic page on one fake display; tests scroll by swapping that image,
 * call sample(), and wait until Collect is enabled again before the next step. Host stands for the
 * application: it answers the controller's questions from plain fields that tests set and records
 * its requests in vectors that tests read. Capture and rendering finish asynchronously, so results
 * are awaited by spinning the event loop. The last test compares the window with stored pictures
 * in three languages.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureError.h"
#include "Capture/CaptureService.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Editing/SceneModel.h"
#include "GoldenImage.h"
#include "History/CanvasHistoryPersistence.h"
#include "KitTestSupport.h"
#include "LongScreenshot/LongCaptureController.h"
#include "MemoryDefaults.h"
#include "Output/ClipboardCopy.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Holds the last PNG in memory. The count goes up with each write, so a reader can tell a new copy
// from an old one even when the bytes are equal.
class MemoryPasteboard : public CopyPasteboard {
public:
    std::int64_t changeCount() const override { return count; }
    bool writePng(const QByteArray& png) override {
        contents = png;
        ++count;
        return true;
    }
    QByteArray contents;
    std::int64_t count = 0;
};

// Captures answer at once (or wait when held); desktop calls and output requests are recorded.
class Host : public LongScreenshotHost, public ToastSink {
public:
    // The copier gets references to pasteboard and to this host as its toast sink. Members are
    // built in declaration order, so pasteboard must stay declared before copier_.
    Host(CaptureService& service, NotificationCenter& center, DefaultsStore& defaults)
        : service_(service), center_(center), defaults_(defaults), copier_(pasteboard, *this) {}

    CaptureService& captureService() override { return service_; }
    ClipboardCopier& clipboardCopier() override { return copier_; }
    NotificationCenter& notifications() override { return center_; }
    DefaultsStore& defaults() override { return defaults_; }
    const Localizer* localizer() const override { return translator; }
    bool captureRunning() const override { return capturing; }
    bool finishWorkflowInputs() override { return !composing; }
    // An exception_ptr can only be read by throwing it again; tests then compare the messages.
    void error(const std::exception_ptr& error) override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }
    void toast(const QString& message) override { toasts.push_back(message); }
    void interruptForCapture() override { calls.push_back("interrupt"); }
    bool desktopActive() const override { return desktop.active; }
    bool desktopSuspended() const override { return desktop.suspended; }
    bool desktopPaused() const override { return desktop.paused; }
    // Suspending starts a new epoch while the session id stays. A lease read before this call
    // therefore no longer equals desktop.epochs, which lets a test tell whether the controller
    // read it too early.
    void suspendDesktop() override {
        calls.push_back("suspend");
        desktop.suspended = true;
        desktop.epochs.epoch = QUuid::createUuid();
    }
    LongCaptureDesktopLease desktopEpochs() const override { return desktop.epochs; }
    // Only records the lease: desktop.suspended stays true, so tests check a resume through this
    // list and not through the desktop state.
    void resumeDesktopSuspension(const LongCaptureDesktopLease& lease) override { resumed.push_back(lease); }
    bool desktopToolbarVisible() const override { return desktop.toolbarVisible; }
    void hideDesktopToolbar() override {
        calls.push_back("hideToolbar");
        desktop.toolbarVisible = false;
    }
    void showDesktopToolbar() override {
        calls.push_back("showToolbar");
        desktop.toolbarVisible = true;
    }
    // Options passed by the caller win; without them the snapshot carries a custom size of 1000 by
    // 1000.
    std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> options) override {
        OutputPreferences::Snapshot snapshot;
        ImageOutputOptions standard;
        standard.customWidth = standard.customHeight = 1000;
        snapshot.options = options.value_or(standard);
        return snapshot;
    }
    void recordHistory(const QImage& image) override { recorded.push_back(image); }
    void saveCapture(CaptureSaveRequest request) override { saves.push_back(std::move(request)); }
    void showTaskSettings(CanvasView& canvas) override { settingsOf.push_back(&canvas); }
    void openDocument(const QImage& base, const Scene& scene, const QString& name,
                      const CanvasHistoryPersistence&) override {
        documents.push_back({base, scene, name});
    }

    // One test fills this by position, and the first four fields are all bool, so changing their
    // order would compile and silently change what that test sets up.
    struct Desktop {
        bool active = false;
        bool suspended = false;
        bool paused = false;
        bool toolbarVisible = false;
        // Fresh ids for each host, so a lease from one session cannot match another by accident.
        LongCaptureDesktopLease epochs{QUuid::createUuid(), QUuid::createUuid()};
    } desktop;
    struct Document {
        QImage base;
        Scene scene;
        QString name;
    };
    const Localizer* translator = nullptr;
    bool capturing = false;
    bool composing = false;
    MemoryPasteboard pasteboard;
    std::vector<std::string> errors;
    std::vector<QString> toasts;
    std::vector<std::string> calls;
    std::vector<LongCaptureDesktopLease> resumed;
    std::vector<QImage> recorded;
    std::vector<CaptureSaveRequest> saves;
    std::vector<CanvasView*> settingsOf;
    std::vector<Document> documents;

private:
    CaptureService& service_;
    NotificationCenter& center_;
    DefaultsStore& defaults_;
    ClipboardCopier copier_;
};

// Drops whatever is scheduled, so nothing the service times through this clock ever fires, however
// slow a test run is.
class NoClock : public CaptureClock {
public:
    void schedule(double, std::function<void()>) override {}
};

// One display of 400 × 300 points at scale 2 showing a page whose rows all differ, scrolled by hand.
struct Fixture {
    Fixture() {
        test::ensureApplication();
        // The id 7 is the key under which scrollTo() stores the display's image, and 400 × 300
        // points at scale 2 give the 800 × 600 pixels it cuts from the page.
        backend->screens = {{7, Rect(0, 0, 400, 300), 2, Size{800, 600}, Rect(0, 0, 400, 300)}};
        backend->pointer = {100, 100};
        page = QImage(800, 3000, QImage::Format_RGB32);
        // Red and green together hold the row number and blue the column: row 300 is red 44, green
        // 1. With 3000 rows no two are alike, so a stitch that is off by a single row shows up in
        // a comparison.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                page.setPixel(x, y, qRgb(y & 0xFF, (y >> 8) & 0xFF, x & 0xFF));
        scrollTo(0);
    }
    // The controller was made with host, so it goes first, while the host, service and backend it
    // works with are still whole.
    ~Fixture() { controller.reset(); }
    // Replaces what the display shows with the 600 page rows from top on. Nothing is captured
    // until the next sample(); top may be at most 2400, or the copy would run past the page's end.
    void scrollTo(int top) { backend->displayImages.insert(7, page.copy(0, top, 800, 600)); }
    // Locks a region of 100 × 100 points at (50, 40) and waits for the first frame.
    void lock() {
        controller->begin();
        ASSERT_TRUE(test::spinUntil([&] { return controller->selectionPanel() != nullptr; }));
        CanvasView* canvas = controller->selectionPanel()->findChild<CanvasView*>();
        ASSERT_TRUE(canvas);
        canvas->onSelection(Rect(50, 40, 100, 100));
        settle();
    }
    // An enabled Collect button means that the running capture job is over, whether a frame was
    // added or refused. It works right after sample() because that call disables the button before
    // it returns. After complete() the button stays disabled, so this wait would fail there.
    void settle() {
        ASSERT_TRUE(test::spinUntil(
            [&] { return controller->collectButton() && controller->collectButton()->isEnabled(); }));
    }
    // The locked region starts at x 50 points, pixel 100, and is 200 pixels wide. Its top at 40
    // points is pixel 80, so the frame taken at scroll 0 begins at page row 80; first counts page
    // rows, not scroll positions.
    QImage expectedRows(int first, int count) const { return page.copy(100, first, 200, count); }

    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    NoClock clock;
    test::MemoryDefaults defaults;
    NotificationCenter center;
    CaptureService service{backend, &clock};
    Host host{service, center, defaults};
    std::unique_ptr<LongCaptureController> controller = std::make_unique<LongCaptureController>(host);
    QImage page;
};

// Comparing sizes first keeps the pixel reads inside both images. QImage::pixel() returns the same
// kind of value for every format, so a decoded PNG can be compared with the RGB32 page.
bool sameRows(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// Null while the controller has no window or when no widget has that object name.
QWidget* button(LongCaptureController& controller, const QString& identifier) {
    return controller.window() ? controller.window()->findChild<QWidget*>(identifier) : nullptr;
}

TEST(LongCaptureController, CollectsScrolledFramesAndFinishesIntoAnOutputCanvas) {
    Fixture f;
    f.lock();
    ASSERT_TRUE(f.controller->window());
    EXPECT_FALSE(f.controller->selectionPanel());
    ASSERT_EQ(f.controller->frameSummaries().size(), 1u);
    EXPECT_EQ(f.controller->frameSummaries()[0].height, 200);
    EXPECT_EQ(f.controller->frameSummaries()[0].addedHeight, 200);
    EXPECT_EQ(f.controller->statusKey(), "Frame collected. Scroll and collect again, or finish.");
    EXPECT_TRUE(f.controller->finishButton()->isEnabled());
    // The output commands need a finished image, so Copy is off although a frame is already there.
    EXPECT_FALSE(button(*f.controller, "long-copy")->isEnabled());

    // The region now shows page rows 140 to 339. The first frame ends at row 279, so 60 rows are
    // new.
    f.scrollTo(60);
    f.controller->sample();
    EXPECT_FALSE(f.controller->collectButton()->isEnabled()); // busy until the job is back
    f.settle();
    f.controller->sample(); // nothing scrolled
    f.settle();
    EXPECT_EQ(f.controller->statusKey(), "Duplicate frame ignored. Scroll before collecting again.");
    f.scrollTo(150);
    f.controller->sample();
    f.settle();
    ASSERT_EQ(f.controller->frameSummaries().size(), 3u);
    ASSERT_TRUE(f.controller->preview()->image());
    // The three frames cover rows 80 to 279, 140 to 339 and 230 to 429. Joined without repeats
    // that is 200 + 60 + 90 = 350 rows from row 80.
    EXPECT_TRUE(sameRows(*f.controller->preview()->image(), f.expectedRows(80, 350)));

    // A frame too far away has no overlap: said in the status line, frames kept.
    f.scrollTo(1000);
    // This frame would start at page row 1080, while the last one collected ends at row 429.
    f.controller->sample();
    f.settle();
    EXPECT_EQ(f.controller->statusKey(),
              "No matching overlap. Scroll back slightly and collect again, or finish the collected image.");
    EXPECT_EQ(f.controller->frameSummaries().size(), 3u);

    // The middle frame takes its 60 rows with it.
    f.controller->removeFrame(f.controller->frameSummaries()[1].id);
    f.settle();
    EXPECT_EQ(f.controller->statusKey(), "Frame removed. Continue collecting or finish.");
    ASSERT_EQ(f.controller->frameSummaries().size(), 2u);
    // The remaining frames keep what they added when collected: 200 + 90 = 290. They are not
    // matched again, since the first and third share rows 230 to 279 and a new match would bring
    // back all 350.
    EXPECT_EQ(f.controller->preview()->image()->height(), 290);

    f.controller->complete();
    ASSERT_TRUE(test::spinUntil([&] { return f.controller->outputCanvas() != nullptr; }));
    EXPECT_EQ(f.controller->statusKey(), "Long screenshot ready. Close to unlock the region.");
    EXPECT_EQ(f.controller->output()->height(), 290);
    // Finishing puts the image into the history once, before any output command is used.
    ASSERT_EQ(f.host.recorded.size(), 1u);
    for (const char* identifier :
         {"long-copy", "long-save", "long-general-settings", "long-edit-history", "long-edit"})
        EXPECT_TRUE(button(*f.controller, identifier)->isEnabled()) << identifier;
    EXPECT_FALSE(f.controller->collectButton()->isEnabled());
    EXPECT_FALSE(f.controller->finishButton()->isEnabled());
    // Finished: no more frames come or go.
    const int grabs = f.backend->displayGrabs;
    f.controller->sample();
    f.controller->removeFrame(f.controller->frameSummaries()[0].id);
    EXPECT_EQ(f.backend->displayGrabs, grabs);
    for (QWidget* remove : f.controller->framesList()->findChildren<QWidget*>()) {
        if (remove->objectName().startsWith("long-remove-frame-")) {
            EXPECT_FALSE(remove->isEnabled());
        }
    }
    // The summary is awaited separately because its text can arrive after the output canvas.
    EXPECT_TRUE(test::spinUntil([&] {
        return f.controller->outputSummaryLine()->text().startsWith(
            "Final image · 200 × 290 px · PNG · 100%");
    })) << f.controller->outputSummaryLine()->text().toStdString();
}

TEST(LongCaptureController, ADisplayThatChangedOrAFullBudgetKeepsTheFramesCollected) {
    Fixture f;
    f.lock();
    f.scrollTo(20);
    f.controller->sample();
    f.settle();
    ASSERT_EQ(f.controller->frameSummaries().size(), 2u);

    // The display went away between two frames.
    const auto screens = f.backend->screens;
    // The screens are kept aside to be put back for the next step; the loss of the display must
    // not end the session.
    f.backend->screens.clear();
    f.controller->sample();
    f.settle();
    EXPECT_EQ(f.controller->statusKey().toStdString(), CaptureError::targetChanged().message());
    EXPECT_EQ(f.controller->frameSummaries().size(), 2u);
    EXPECT_TRUE(f.controller->finishButton()->isEnabled());

    // A capture that ends as cancelled while the session still runs leaves Collect usable.
    f.backend->screens = screens;
    f.backend->grabError = std::make_exception_ptr(CancellationError());
    f.controller->sample();
    f.settle();
    EXPECT_EQ(f.controller->statusKey().toStdString(), CancellationError().message());
    EXPECT_TRUE(f.controller->finishButton()->isEnabled());
    f.backend->grabError = nullptr;

    // Frames go on until the hundredth; the next one says the limit was reached.
    for (int top = 40; f.controller->frameSummaries().size() < 100; top += 20) {
        f.scrollTo(top);
        f.controller->sample();
        f.settle();
        ASSERT_EQ(f.controller->statusKey(), "Frame collected. Scroll and collect again, or finish.");
    }
    const int height = f.controller->preview()->image()->height();
    // The region shows rows 2120 to 2319 and the last frame ends at row 2259, so 140 rows overlap
    // and there is new content. Only the frame count can be the reason for the refusal.
    f.scrollTo(2040);
    f.controller->sample();
    f.settle();
    EXPECT_EQ(f.controller->statusKey(),
              "Capture limit reached. Finish the collected image or close to start again.");
    EXPECT_EQ(f.controller->frameSummaries().size(), 100u);
    EXPECT_EQ(f.controller->preview()->image()->height(), height);
    f.controller->complete();
    ASSERT_TRUE(test::spinUntil([&] { return f.controller->output().has_value(); }));
    // The height is 200 + 99 × 20 = 2180, which makes page rows 80 to 2259 without a gap.
    EXPECT_TRUE(sameRows(*f.controller->output(), f.expectedRows(80, height)));
}

TEST(LongCaptureController, RefusesToBeginAndDropsStaleResults) {
    {
        SCOPED_TRACE("refusals");
        Fixture f;
        f.host.capturing = true;
        f.controller->begin();
        f.host.capturing = false;
        f.host.composing = true;
        f.controller->begin();
        f.host.composing = false;
        f.backend->permission = false;
        f.controller->begin();
        EXPECT_FALSE(f.controller->active());
        EXPECT_EQ(f.backend->displayGrabs, 0);
        // Three refusals but one error: a running capture and unfinished input turn begin() down
        // silently, and only the missing permission is reported.
        EXPECT_EQ(f.host.errors, std::vector<std::string>{CaptureError::permission().what()});
    }
    {
        SCOPED_TRACE("a first capture that fails ends the session before the error shows");
        Fixture f;
        f.backend->grabError = std::make_exception_ptr(CaptureError::timeout());
        f.controller->begin();
        ASSERT_TRUE(test::spinUntil([&] { return !f.host.errors.empty(); }));
        EXPECT_FALSE(f.controller->active());
    }
    {
        SCOPED_TRACE("a frame that arrives after the session ended changes nothing");
        Fixture f;
        f.lock();
        // Held grabs wait in pending until answer() is called, which lets the session end while
        // its frame is still on the way.
        f.backend->holdGrabs = true;
        f.scrollTo(50);
        f.controller->sample();
        f.controller->sample(); // busy: refused
        ASSERT_EQ(f.backend->pending.size(), 1u);
        QPointer<QWidget> window(f.controller->window());
        f.controller->cancel();
        // The window is still used right after cancel(), so cancel() has to hide it at once and
        // may delete it only later.
        EXPECT_FALSE(window->isVisible());
        f.backend->answer(AsyncResult<QImage>::success(f.page.copy(0, 50, 800, 600)));
        // Gives a result delivered through the event loop its chance to arrive before the checks
        // that nothing changed.
        QApplication::processEvents();
        EXPECT_FALSE(f.controller->active());
        EXPECT_FALSE(f.controller->statusLine());
        EXPECT_TRUE(f.controller->frameSummaries().empty());
        EXPECT_TRUE(f.host.errors.empty());
    }
    {
        SCOPED_TRACE("a region under one image pixel is ignored; one pixel is accepted");
        Fixture f;
        f.controller->begin();
        ASSERT_TRUE(test::spinUntil([&] { return f.controller->selectionPanel() != nullptr; }));
        CanvasView* canvas = f.controller->selectionPanel()->findChild<CanvasView*>();
        // At scale 2 a width of 0.4 points is 0.8 pixels and too small, while 0.5 points is
        // exactly one. The panel stays after the refused region, so another can be drawn.
        canvas->onSelection(Rect(10, 10, 0.4, 50));
        EXPECT_TRUE(f.controller->selectionPanel());
        canvas->onSelection(Rect(10, 10, 0.5, 50));
        EXPECT_FALSE(f.controller->selectionPanel());
        EXPECT_TRUE(f.controller->window());
    }
}

// The selection panel holds the keyboard grab, so every key the window system sends arrives at the panel
// itself: the canvas still gets Return and Escape, and a size field of the bar its digits.
TEST(LongCaptureController, KeysOfTheGrabbedSelectionPanelReachTheFocusedWidget) {
    // EXPECT is used because ASSERT macros return without a value and cannot stand in a lambda
    // that returns one. The panel may therefore be null, and each caller checks it.
    const auto open = [](Fixture& f) {
        f.controller->begin();
        EXPECT_TRUE(test::spinUntil([&] { return f.controller->selectionPanel() != nullptr; }));
        return f.controller->selectionPanel();
    };
    {
        SCOPED_TRACE("Return locks the region");
        Fixture f;
        QWidget* panel = open(f);
        ASSERT_TRUE(panel);
        ASSERT_EQ(QWidget::keyboardGrabber(), panel);
        panel->findChild<CanvasView*>()->setSelectionRect(Rect(50, 40, 100, 100));
        // The key goes to the native window and not to the canvas, so it takes the route of real
        // input through the grab. Sent straight to the canvas it would arrive without the
        // forwarding under test.
        QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
        EXPECT_FALSE(f.controller->selectionPanel());
        ASSERT_TRUE(f.controller->rect());
        EXPECT_EQ(*f.controller->rect(), Rect(50, 40, 100, 100));
        f.settle();
        EXPECT_EQ(f.controller->frameSummaries().size(), 1u);
    }
    {
        SCOPED_TRACE("a size field takes its digits");
        Fixture f;
        QWidget* panel = open(f);
        ASSERT_TRUE(panel);
        panel->findChild<CanvasView*>()->setSelectionRect(Rect(50, 40, 100, 100));
        QApplication::processEvents();
        auto* field = panel->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        field->setFocus();
        // Selected text is replaced by the first digit; otherwise the digits would be added to the
        // size already in the field.
        field->selectAll();
        QTest::keyClick(panel->windowHandle(), Qt::Key_6);
        QTest::keyClick(panel->windowHandle(), Qt::Key_4);
        EXPECT_EQ(field->text(), "64");
    }
    {
        SCOPED_TRACE("Escape ends the session");
        Fixture f;
        QWidget* panel = open(f);
        ASSERT_TRUE(panel);
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(f.controller->active());
        // A grab left behind would keep taking the keys meant for other widgets after the session
        // is over.
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    }
}

// An active desktop session is either suspended under a lease or, when it is already paused,
// merely loses its toolbar. The first block checks that the lease is given back exactly once, and
// the cases check that the toolbar returns only if the desktop is still as it was left.
TEST(LongCaptureController, GivesTheDesktopSessionBackOnlyUnderItsLease) {
    {
        SCOPED_TRACE("a running session is suspended and resumed with the epochs read after suspending");
        Fixture f;
        f.host.desktop.active = true;
        f.controller->begin();
        ASSERT_TRUE(f.controller->restorationLease());
        // suspendDesktop() changed the epoch, so this equality holds only for a lease read after
        // that call.
        EXPECT_EQ(*f.controller->restorationLease(), f.host.desktop.epochs);
        f.controller->cancel();
        EXPECT_EQ(f.host.resumed, std::vector<LongCaptureDesktopLease>{f.host.desktop.epochs});
        f.controller->cancel();
        EXPECT_EQ(f.host.resumed.size(), 1u);
    }
    // meanwhile changes the desktop between begin() and cancel(); toolbarBack is whether cancel()
    // may then show the toolbar again.
    struct Case {
        const char* name;
        std::function<void(Host&)> meanwhile;
        bool toolbarBack;
    };
    const std::vector<Case> cases{
        {"unchanged", [](Host&) {}, true},
        {"suspended meanwhile", [](Host& h) { h.desktop.suspended = true; }, false},
        {"resumed from pause", [](Host& h) { h.desktop.paused = false; }, false},
        {"another session", [](Host& h) { h.desktop.epochs.session = QUuid::createUuid(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Active, not suspended, paused, toolbar visible. Being paused is what makes begin() hide
        // the toolbar instead of taking a lease.
        f.host.desktop = {true, false, true, true, {QUuid::createUuid(), QUuid::createUuid()}};
        f.controller->begin();
        EXPECT_FALSE(f.host.desktop.toolbarVisible);
        EXPECT_FALSE(f.controller->restorationLease());
        c.meanwhile(f.host);
        f.controller->cancel();
        EXPECT_EQ(f.host.desktop.toolbarVisible, c.toolbarBack);
        EXPECT_TRUE(f.host.resumed.empty());
    }
}

TEST(LongCaptureController, OutputCommands) {
    Fixture f;
    // With an active desktop the session holds a lease, so its end after the copy can also be seen
    // in host.resumed.
    f.host.desktop.active = true;
    f.lock();
    f.controller->complete();
    ASSERT_TRUE(test::spinUntil([&] { return f.controller->outputCanvas() != nullptr; }));
    CanvasView* canvas = f.controller->outputCanvas();

    // Save keeps the window open and hands over the canvas's image with its options.
    f.controller->saveOutput();
    ASSERT_EQ(f.host.saves.size(), 1u);
    EXPECT_TRUE(sameRows(f.host.saves[0].image, f.expectedRows(80, 200)));
    EXPECT_TRUE(f.controller->active());
    f.controller->showGeneralSettings();
    EXPECT_EQ(f.host.settingsOf, std::vector<CanvasView*>{canvas});

    // Edit commits a value still being typed in a property field before opening the document.
    QWidget properties;
    // What the window focuses when it becomes active, so that the field stays committed.
    (new QPushButton(&properties))->setFocusPolicy(Qt::StrongFocus);
    auto* field = new QLineEdit(&properties);
    // Stands in for a property field: whatever is typed, finishing the edit commits a scene whose
    // output format is JPEG. The scene is changed as a copy and committed whole, keeping its other
    // options.
    QObject::connect(field, &QLineEdit::editingFinished, [&] {
        Scene scene = canvas->model().scene();
        ImageOutputOptions options = scene.outputOptions.value_or(ImageOutputOptions{});
        options.format = ImageOutputFormat::jpeg;
        scene.outputOptions = options;
        canvas->model().commit(scene);
    });
    properties.show();
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(&properties, f.controller->window(), canvas, true));
    field->setFocus();
    QTest::keyClicks(field, "JPEG");
    ASSERT_TRUE(canvas->hasPendingPropertyField());
    // The field still has focus and nothing is committed yet. The document can carry JPEG only if
    // editOutput() makes the field finish before it reads the scene.
    f.controller->editOutput();
    ASSERT_EQ(f.host.documents.size(), 1u);
    EXPECT_EQ(f.host.documents[0].name, "Long screenshot");
    ASSERT_TRUE(f.host.documents[0].scene.outputOptions);
    EXPECT_EQ(f.host.documents[0].scene.outputOptions->format, ImageOutputFormat::jpeg);
    EXPECT_TRUE(f.controller->active());

    // A copy of the output as it stands ends the session once the PNG is on the pasteboard.
    f.controller->copyOutput();
    ASSERT_TRUE(test::spinUntil([&] { return !f.host.pasteboard.contents.isEmpty(); }));
    ASSERT_TRUE(test::spinUntil([&] { return !f.controller->active(); }));
    QImage copied;
    // The clipboard gets PNG even though the scene now asks for JPEG, and the exact pixel
    // comparison below relies on that lossless format.
    ASSERT_TRUE(copied.loadFromData(f.host.pasteboard.contents, "PNG"));
    EXPECT_TRUE(sameRows(copied, f.expectedRows(80, 200)));
    EXPECT_EQ(f.host.resumed.size(), 1u);
    EXPECT_FALSE(properties.isVisible()); // the task's windows close with it
}

// Too low for all its rows (opened above or below a wide region), the controls window keeps its status
// and its commands whole and lets the preview with the frame list go first; they come back as it grows.
TEST(LongCaptureController, ALowWindowKeepsItsCommandsWhole) {
    Fixture f;
    f.lock();
    QWidget* window = f.controller->window();
    ASSERT_TRUE(window);
    QWidget* frames = window->findChild<QWidget*>(QStringLiteral("long-frames-row"));
    ASSERT_TRUE(frames);
    // Whole means not hidden inside the window and with its full rectangle, mapped to window
    // coordinates, within the window's own. A row that is merely cut off at the edge fails.
    const auto whole = [window](QWidget* widget) {
        return widget && widget->isVisibleTo(window) &&
               window->rect().contains(QRect(widget->mapTo(window, QPoint()), widget->size()));
    };
    window->resize(1040, 300);
    // Layout changes after a resize are handled by posted events, so positions are only right once
    // these have run.
    QApplication::processEvents();
    EXPECT_TRUE(whole(f.controller->statusLine()));
    EXPECT_TRUE(whole(f.controller->collectButton()));
    EXPECT_TRUE(whole(f.controller->finishButton()));
    EXPECT_TRUE(whole(button(*f.controller, "long-copy")));
    EXPECT_TRUE(whole(button(*f.controller, "long-close")));
    EXPECT_FALSE(frames->isVisibleTo(window));
    EXPECT_TRUE(f.controller->outputSummaryLine()->isVisibleTo(window)) << "the summary gives way last";

    window->resize(1040, 800);
    QApplication::processEvents();
    EXPECT_TRUE(whole(frames));
    EXPECT_TRUE(whole(button(*f.controller, "long-close")));
}

TEST(LongCaptureController, EndingTheSessionDropsACopyStillRendering) {
    Fixture f;
    f.lock();
    f.controller->complete();
    ASSERT_TRUE(test::spinUntil([&] { return f.controller->outputCanvas() != nullptr; }));
    f.controller->copyOutput();
    const QUuid taken = f.host.clipboardCopier().clipboardID();
    f.controller->cancel();
    // Ending the session must change the clipboard id, so that a copy begun under the old id can
    // be recognised as out of date when its rendering finishes.
    EXPECT_NE(f.host.clipboardCopier().clipboardID(), taken);
    QApplication::processEvents();
    // The condition is never true, so this runs the event loop for the whole limit. It gives a
    // late copy time to reach the pasteboard, without which the empty check would prove little.
    test::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(f.host.pasteboard.contents.isEmpty());
}

// The name becomes the ending of the reference picture's file name, so renaming a case means
// renaming its picture.
struct WindowCase {
    LocaleChoice language;
    const char* name;
};

// KitTest already supplies the test base and localizer(), so only the parameter interface is
// added; TestWithParam would bring in a second test base.
class LongCaptureWindowGolden : public test::KitTest, public ::testing::WithParamInterface<WindowCase> {};

// The controls window while collecting: status, preview, two listed frames, the locked note and both
// command rows, in each language.
TEST_P(LongCaptureWindowGolden, CollectingWindowMatchesItsReference) {
    localizer().setChoice(GetParam().language);
    Fixture f;
    // Set before lock() so that the window is built with the chosen language; host otherwise has
    // no localizer.
    f.host.translator = &localizer();
    f.lock();
    // Rows 170 to 369 overlap the first frame by 110 and add 90, so the list shows two frames with
    // different added heights.
    f.scrollTo(90);
    f.controller->sample();
    f.settle();
    QWidget* window = f.controller->window();
    ASSERT_TRUE(window);
    // A fixed size and one pixel format keep the grabbed picture comparable with its reference.
    window->resize(1040, 800);
    QApplication::processEvents();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    test::expectMatchesGolden(picture, QStringLiteral("long-screenshot/collecting-%1").arg(GetParam().name));
}

// Runs the test once per language, against collecting-en, collecting-zh and collecting-th.
INSTANTIATE_TEST_SUITE_P(Languages, LongCaptureWindowGolden,
                         ::testing::Values(WindowCase{LocaleChoice::english, "en"},
                                           WindowCase{LocaleChoice::chinese, "zh"},
                                           WindowCase{LocaleChoice::thai, "th"}));

} // namespace
} // namespace zavo
