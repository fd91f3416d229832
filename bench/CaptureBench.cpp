// Display grabs and the road from a capture request to the region overlay, on a private Xvfb of
// 3840 x 2160 (ZAVO_BENCH_SCREEN=1920x1080x24 for another size) that this benchmark starts and stops
// itself.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "MemoryDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "X11/X11DisplayGrabber.h"
#include "X11/X11ScreenCaptureBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

using namespace zavo;

pid_t server = 0;

void stopServer() {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = 0;
    }
}

// Starts Xvfb on a free display and points DISPLAY at it.
bool startServer() {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    server = fork();
    if (server == 0) {
        // A run that ends by a signal or an abort runs no exit handler: the server goes with it anyway.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (fds[0] != 3)
            close(fds[0]);
        dup2(fds[1], 3);
        const char* screen = getenv("ZAVO_BENCH_SCREEN");
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen ? screen : "3840x2160x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char byte = 0;
    while (read(fds[0], &byte, 1) == 1 && byte != '\n')
        number.push_back(byte);
    close(fds[0]);
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::atexit(stopServer);
    static const std::terminate_handler previous = std::set_terminate([] {
        stopServer();
        if (previous)
            previous();
        std::abort();
    });
    return true;
}

QApplication& application() {
    static QApplication* app = [] {
        if (!startServer())
            std::abort();
        static int argc = 1;
        static char name[] = "zavo-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

xcb_connection_t* connection() {
    application();
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The grab cases name their size; on a smaller screen (ZAVO_BENCH_SCREEN) there is nothing to grab.
bool fitsScreen(benchmark::State& state) {
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    if (state.range(0) <= root->width_in_pixels && state.range(1) <= root->height_in_pixels)
        return true;
    state.SkipWithError("larger than the screen");
    return false;
}

void XShmGrabIntoImage(benchmark::State& state) {
    if (!fitsScreen(state))
        return;
    auto* c = connection();
    platform::X11DisplayGrabber grabber(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
    const QRect rect(0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    grabber.grabRoot(rect, false); // warm: the segment exists
    for (auto _ : state)
        benchmark::DoNotOptimize(grabber.grabRoot(rect, false));
    state.SetLabel(grabber.usesSharedMemory() ? "shm" : "no shm");
}
BENCHMARK(XShmGrabIntoImage)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The floor of a grab: one XShmGetImage into a segment made and touched beforehand, seen as an image
// without a copy.
void BareXShmGetImage(benchmark::State& state) {
    if (!fitsScreen(state))
        return;
    auto* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const std::size_t bytes = std::size_t(w) * h * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = shmat(id, nullptr, 0);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    std::free(xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 0)));
    shmctl(id, IPC_RMID, nullptr);
    const auto grab = [&] {
        std::free(xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, root, 0, 0, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0), nullptr));
        return QImage(static_cast<uchar*>(memory), w, h, w * 4, QImage::Format_RGB32);
    };
    benchmark::DoNotOptimize(grab()); // warm
    for (auto _ : state)
        benchmark::DoNotOptimize(grab());
    xcb_shm_detach(c, segment);
    xcb_flush(c);
    shmdt(memory);
}
BENCHMARK(BareXShmGetImage)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void QScreenGrabWindow(benchmark::State& state) {
    if (!fitsScreen(state))
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(screen->grabWindow(0, 0, 0, w, h).toImage());
}
BENCHMARK(QScreenGrabWindow)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Notes the end of the overlay canvas's first paint: the frozen display is then on its way to the server.
class PaintProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { painted = true; });
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
};

class Host : public CaptureFlowHost, public ToastSink, public CopyPasteboard {
public:
    void overlayShown(RegionCaptureOverlay& overlay) override {
        shown = true;
        overlay.canvas().installEventFilter(&paint);
    }
    PaintProbe paint;
    void toast(const QString&) override {}
    void error(const std::exception_ptr&) override { failed = true; }
    std::int64_t changeCount() const override { return 0; }
    bool writePng(const QByteArray&) override { return true; }
    bool shown = false;
    bool failed = false;
};

// Notes when the grab is asked for and when its pixels are back, to split the road into its parts.
class TimedBackend : public platform::X11ScreenCaptureBackend {
public:
    void grabDisplay(const CaptureDisplayState& display, bool includeCursor, ImageDone done) override {
        asked = clock.nsecsElapsed();
        if (getenv("ZAVO_BENCH_LIST_WINDOWS"))
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible())
                    std::fprintf(stderr, "visible: %s %s\n", window->metaObject()->className(),
                                 qPrintable(window->objectName()));
        X11ScreenCaptureBackend::grabDisplay(display, includeCursor,
                                             [this, done](AsyncResult<QImage> result) {
                                                 grabbed = clock.nsecsElapsed();
                                                 done(std::move(result));
                                             });
    }
    QElapsedTimer clock;
    qint64 asked = 0;
    qint64 grabbed = 0;
};

// From the request to the overlay shown with the frozen display: mapped, holding the keyboard and its
// first picture painted and sent to the server.
// The road is the program's own, but the server is this benchmark's Xvfb: its grab and its drawing are
// done in software on the shared processors, which makes the figure several times what the program takes
// on a real server (19 ms at 4K there against about 85 ms here). Hence the name: it compares versions of
// the program on one machine, and is no user's latency.
void CaptureRequestToOverlayShownOnXvfb(benchmark::State& state) {
    application();
    auto backend = std::make_shared<TimedBackend>();
    CaptureService service(backend);
    Host host;
    test::MemoryDefaults defaults;
    ClipboardCopier copier(host, host);
    CaptureFlow flow(service, copier, host, defaults, host);
    const std::uint32_t screen = backend->displays().front().screenID;
    double toGrab = 0, grabbing = 0, afterGrab = 0, painting = 0;
    int rounds = 0;
    for (auto _ : state) {
        host.shown = false;
        host.paint.painted = false;
        backend->clock.start();
        flow.capture(CaptureKind::region, screen, CaptureConfiguration{0, false, false});
        while (!host.shown && !host.failed)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 shown = backend->clock.nsecsElapsed();
        QElapsedTimer patience;
        patience.start();
        while (!host.paint.painted && !host.failed && patience.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 total = backend->clock.nsecsElapsed();
        state.SetIterationTime(total / 1e9);
        toGrab += backend->asked / 1e6;
        grabbing += (backend->grabbed - backend->asked) / 1e6;
        afterGrab += (shown - backend->grabbed) / 1e6;
        painting += (total - shown) / 1e6;
        ++rounds;
        state.PauseTiming();
        flow.cancelCapture();
        // Let the server finish painting and unmapping the last overlay, so each round starts from
        // a quiet display as a real request does.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The program's event loop deletes the ended overlay; processEvents alone never does.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
        state.ResumeTiming();
    }
    if (host.failed)
        state.SkipWithError("the capture failed");
    if (rounds > 0)
        state.SetLabel(QStringLiteral("mean ms: to grab %1, grab %2, grab to overlay %3, first paint %4")
                           .arg(toGrab / rounds, 0, 'f', 1)
                           .arg(grabbing / rounds, 0, 'f', 1)
                           .arg(afterGrab / rounds, 0, 'f', 1)
                           .arg(painting / rounds, 0, 'f', 1)
                           .toStdString());
}
BENCHMARK(CaptureRequestToOverlayShownOnXvfb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
