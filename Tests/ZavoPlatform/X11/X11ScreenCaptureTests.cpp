#include "Capture/CaptureError.h"
#include "PrivateXServer.h"
#include "X11/X11DisplayGrabber.h"
#include "X11/X11ScreenCaptureBackend.h"
#include "X11/X11WindowFrame.h"
#include "X11/X11WindowStacking.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace zavo::platform {
namespace {

// A private X server for one test and a plain client connection to it.
class X11Capture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::PrivateXServer::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        const auto display = server_.start("640x480x24");
        ASSERT_TRUE(display.has_value()) << "Xvfb did not start";
        display_ = *display;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection_));
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }

    void TearDown() override {
        if (connection_)
            xcb_disconnect(connection_);
        server_.stop();
    }

    // A mapped window whose background the server itself paints, so no client has to repaint it.
    xcb_window_t paintedWindow(QRect rect, std::uint32_t colour, const char* name = nullptr, int pid = 0) {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t values[] = {colour};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, rect.x(), rect.y(),
                          rect.width(), rect.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        if (name) {
            const QByteArray classes = QByteArray(name).toLower() + '\0' + QByteArray(name) + '\0';
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, classes.size(), classes.constData());
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                8, std::strlen(name), name);
        }
        if (pid) {
            auto* cookie = xcb_intern_atom_reply(connection_,
                                                 xcb_intern_atom(connection_, 0, 11, "_NET_WM_PID"), nullptr);
            const std::uint32_t value = static_cast<std::uint32_t>(pid);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, cookie->atom, XCB_ATOM_CARDINAL,
                                32, 1, &value);
            std::free(cookie);
        }
        xcb_map_window(connection_, window);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return window;
    }

    test::PrivateXServer server_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

TEST_F(X11Capture, RootGrabShowsAnotherProgramsWindow) {
    paintedWindow(QRect(100, 50, 200, 120), 0xff0000);
    X11DisplayGrabber grabber(connection_, screen_->root);
    EXPECT_TRUE(grabber.usesSharedMemory());
    const QImage image = grabber.grabRoot(QRect(0, 0, 640, 480), false);
    ASSERT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(image.pixel(150, 100) & 0xffffff, 0xff0000u);
    EXPECT_EQ(image.pixel(299, 169) & 0xffffff, 0xff0000u);
    EXPECT_NE(image.pixel(300, 100) & 0xffffff, 0xff0000u);
    EXPECT_NE(image.pixel(50, 20) & 0xffffff, 0xff0000u);

    // A second, smaller grab reuses the segment; one larger than the screen is an X error.
    const QImage part = grabber.grabRoot(QRect(100, 50, 10, 10), false);
    EXPECT_EQ(part.pixel(0, 0) & 0xffffff, 0xff0000u);
    EXPECT_THROW(grabber.grabRoot(QRect(600, 0, 100, 100), false), CaptureError);
}

// A grab's image is the memory the server wrote it into: later grabs, with images held or let go, and the
// end of the grabber leave every image as it was taken.
TEST_F(X11Capture, AGrabsImageKeepsItsPixelsWhileOthersAreTaken) {
    paintedWindow(QRect(100, 50, 200, 120), 0xff0000);
    QImage first;
    {
        X11DisplayGrabber grabber(connection_, screen_->root);
        grabber.prepare(QSize(640, 480));
        first = grabber.grabRoot(QRect(0, 0, 640, 480), false);
        for (const std::uint32_t colour : {0x00ff00u, 0x0000ffu, 0xffff00u}) {
            paintedWindow(QRect(100, 50, 200, 120), colour);
            const QImage later = grabber.grabRoot(QRect(0, 0, 640, 480), false);
            EXPECT_EQ(later.pixel(150, 100) & 0xffffff, colour);
            grabber.prepare(QSize(640, 480));
        }
        EXPECT_EQ(first.pixel(150, 100) & 0xffffff, 0xff0000u);
    }
    EXPECT_EQ(first.pixel(150, 100) & 0xffffff, 0xff0000u) << "the image outlives its grabber";
    EXPECT_EQ(first.copy().pixel(299, 169) & 0xffffff, 0xff0000u);
}

// Every grab is an opaque picture to whatever draws it: a region cut from it and drawn onto an image with
// an alpha channel, as a capture is prepared for copying, recognition or the editor, stays as it was seen.
TEST_F(X11Capture, GrabsAreOpaqueWhereverTheyAreDrawn) {
    const xcb_window_t window = paintedWindow(QRect(100, 50, 200, 120), 0x202020);
    X11DisplayGrabber grabber(connection_, screen_->root);
    const std::vector<std::pair<const char*, QImage>> grabs = {
        {"display", grabber.grabRoot(QRect(0, 0, 640, 480), false)},
        {"part of the display", grabber.grabRoot(QRect(90, 40, 50, 30), false)},
        {"window", grabber.grabWindow(window, false)},
    };
    for (const auto& [name, grab] : grabs) {
        ASSERT_FALSE(grab.isNull()) << name;
        int transparent = 0;
        for (int y = 0; y < grab.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(grab.constScanLine(y));
            for (int x = 0; x < grab.width(); ++x)
                transparent += (row[x] >> 24) != 0xff;
        }
        EXPECT_EQ(transparent, 0) << name;
        QImage drawn(grab.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.drawImage(0, 0, grab);
        painter.end();
        EXPECT_EQ(drawn.pixel(grab.width() - 1, grab.height() - 1),
                  grab.pixel(grab.width() - 1, grab.height() - 1))
            << name;
        EXPECT_EQ(qAlpha(drawn.pixel(grab.width() - 1, grab.height() - 1)), 255) << name;
    }
}

TEST_F(X11Capture, WindowGrabReadsCoveredContentsAndFailsForAClosedWindow) {
    const xcb_window_t green = paintedWindow(QRect(10, 10, 100, 80), 0x00ff00);
    paintedWindow(QRect(60, 10, 100, 80), 0x0000ff); // covers the right half of the green one
    X11DisplayGrabber grabber(connection_, screen_->root);
    const QImage image = grabber.grabWindow(green, false);
    ASSERT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.pixel(90, 40) & 0xffffff, 0x00ff00u);

    xcb_destroy_window(connection_, green);
    xcb_flush(connection_);
    try {
        grabber.grabWindow(green, false);
        ADD_FAILURE() << "grabbed a closed window";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::targetChanged);
    }
}

// Most programs paint their windows themselves (no background the server could fill in). Where such a
// window is covered, redirecting it on the spot gives the covering window's pixels; redirected ahead, the
// program is asked to paint it again and the grab shows the window's own contents.
TEST_F(X11Capture, AWindowPaintedByItsProgramIsGrabbedWithoutWhatCoversIt) {
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 10, 10, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    const xcb_gcontext_t red = xcb_generate_id(connection_);
    const std::uint32_t foreground[] = {0xff0000};
    xcb_create_gc(connection_, red, window, XCB_GC_FOREGROUND, foreground);
    const auto paint = [&] {
        const xcb_rectangle_t all{0, 0, 100, 80};
        xcb_poly_fill_rectangle(connection_, window, red, 1, &all);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    };
    // The program paints whenever the server asks it to.
    const auto answerExposures = [&] {
        bool painted = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            painted |= (event->response_type & 0x7f) == XCB_EXPOSE;
            std::free(event);
        }
        if (painted)
            paint();
        return painted;
    };
    xcb_map_window(connection_, window);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    answerExposures();
    paint();
    paintedWindow(QRect(60, 10, 100, 80), 0x0000ff); // covers the right half

    X11DisplayGrabber grabber(connection_, screen_->root);
    const QImage onTheSpot = grabber.grabWindow(window, false);
    ASSERT_EQ(onTheSpot.size(), QSize(100, 80));
    EXPECT_EQ(onTheSpot.pixel(90, 40) & 0xffffff, 0x0000ffu) << "the server had only the screen to copy";

    answerExposures();
    ASSERT_TRUE(grabber.redirectForGrab(window));
    bool exposed = false;
    for (int i = 0; i < 100 && !exposed; ++i) {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        exposed = answerExposures();
    }
    EXPECT_TRUE(exposed);
    const QImage whole = grabber.grabWindow(window, false);
    EXPECT_EQ(whole.pixel(90, 40) & 0xffffff, 0xff0000u);
    EXPECT_EQ(whole.pixel(10, 40) & 0xffffff, 0xff0000u);
}

// The server tells which process made each window (X-Resource client ids), whatever the window says of
// itself: all three windows here are this test's, the two process ids they claim notwithstanding.
TEST_F(X11Capture, WindowListWithoutAWindowManagerWalksTheTree) {
    paintedWindow(QRect(10, 10, 100, 80), 0xff0000, "Editor", 4242);
    paintedWindow(QRect(200, 10, 100, 80), 0x00ff00, "Browser", 4343);
    // Many programs never say their process id: their windows are listed all the same.
    paintedWindow(QRect(400, 10, 100, 80), 0x0000ff, "Terminal");
    // A window without a class goes by the process that made it (this test's).
    const xcb_window_t classless = paintedWindow(QRect(10, 200, 100, 80), 0xffff00);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, classless, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        6, "Sketch");
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const std::string process = QString::fromLocal8Bit(comm.readAll()).trimmed().toStdString();
    X11ScreenCaptureBackend backend(connection_);
    const auto listed = backend.windows();
    ASSERT_EQ(listed.size(), 4u);
    for (const auto& window : listed)
        EXPECT_EQ(window.ownerPID, static_cast<std::int32_t>(getpid())) << window.windowTitle.toStdString();
    const auto windows = captureWindowList(listed, 4343);
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0].title, "Browser — Browser");
    EXPECT_EQ(windows[1].title, "Editor — Editor");
    EXPECT_EQ(windows[1].frame, Rect(10, 10, 100, 80));
    EXPECT_EQ(windows[2].title, "Terminal — Terminal");
    EXPECT_EQ(windows[3].title, process + " — Sketch");
    // The program's own windows are never offered.
    EXPECT_TRUE(captureWindowList(listed, static_cast<std::int32_t>(getpid())).empty());
}

// Another program's window that names no process id is known by the process that made it.
TEST_F(X11Capture, AnotherProgramsWindowIsKnownByItsProcessWithoutSayingIt) {
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    if (xmessage.isEmpty())
        GTEST_SKIP() << "xmessage is not installed";
    QProcess other;
    other.start(xmessage, {QStringLiteral("-display"), QString::fromStdString(display_),
                           QStringLiteral("-geometry"), QStringLiteral("+300+200"), QStringLiteral("hello")});
    ASSERT_TRUE(other.waitForStarted(5000));
    const auto otherPID = static_cast<std::int32_t>(other.processId());
    X11ScreenCaptureBackend backend(connection_);
    std::vector<CaptureWindow> windows;
    for (int waited = 0; waited < 5000 && windows.empty(); waited += 20) {
        QThread::msleep(20);
        windows = captureWindowList(backend.windows(), static_cast<std::int32_t>(getpid()));
    }
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].ownerPID, otherPID);
    EXPECT_TRUE(windows[0].frame.contains(Point{310, 210}));
    other.kill();
    other.waitForFinished(5000);
}

// A window manager's frame (blue, 120 x 100 at 20, 20) holding a program's window (green, 100 x 70,
// 10 from the left and 20 from the top), as a reparenting window manager builds it.
TEST_F(X11Capture, AManagedWindowIsListedAndTakenWithItsFrame) {
    const auto intern = [this](const char* name) {
        auto* answer = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = answer->atom;
        std::free(answer);
        return atom;
    };
    struct Case {
        const char* name;
        std::vector<std::uint32_t> extents; // as the window manager wrote them
        Rect listed;
    };
    const Case cases[] = {
        {"described frame", {10, 10, 20, 10}, Rect(20, 20, 120, 100)},
        {"no frame property", {}, Rect(30, 40, 100, 70)},
        {"malformed: three numbers", {10, 10, 20}, Rect(30, 40, 100, 70)},
        {"malformed: absurd sizes", {10, 10, 4000000000u, 10}, Rect(30, 40, 100, 70)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t frame = paintedWindow(QRect(20, 20, 120, 100), 0x0000ff);
        const xcb_window_t client = paintedWindow(QRect(0, 0, 100, 70), 0x00ff00, "Editor", 4242);
        xcb_reparent_window(connection_, client, frame, 10, 20);
        if (!c.extents.empty())
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, client, intern("_NET_FRAME_EXTENTS"),
                                XCB_ATOM_CARDINAL, 32, c.extents.size(), c.extents.data());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root,
                            intern("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32, 1, &client);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));

        EXPECT_EQ(x11TopLevelAncestor(connection_, screen_->root, client), frame);
        X11ScreenCaptureBackend backend(connection_);
        const auto windows = captureWindowList(backend.windows(), 1);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].frame, c.listed);

        // The grab takes the frame, decoration and all, whatever the window manager wrote.
        std::optional<QImage> image;
        backend.grabWindow(client, false, [&](AsyncResult<QImage> result) { image = result.get(); });
        // Within a running application the grab waits for the window's programs to repaint it first.
        for (int waited = 0; !image && QCoreApplication::instance() && waited < 2000; waited += 10) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), QSize(120, 100));
        EXPECT_EQ(image->pixel(5, 5) & 0xffffff, 0x0000ffu);
        EXPECT_EQ(image->pixel(15, 25) & 0xffffff, 0x00ff00u);

        xcb_destroy_window(connection_, frame);
        xcb_flush(connection_);
    }
}

// The window manager's list can lag behind the server: a client it still lists may be destroyed or
// unmapped already. Restacking raises the window and then, in their order, only the neighbours above it
// that are listed, viewable and managed at the moment of sending, and asks nothing at all when none is
// left. A second connection stands in for the window manager and reads what reaches it.
TEST_F(X11Capture, RestackingRaisesOnlyNeighboursThatStillStand) {
    const xcb_window_t ours = paintedWindow(QRect(0, 0, 50, 50), 0x808080);
    const xcb_window_t right = paintedWindow(QRect(10, 10, 50, 50), 0xff0000);
    const xcb_window_t next = paintedWindow(QRect(20, 20, 50, 50), 0x00ff00);
    const xcb_window_t menu = xcb_generate_id(connection_);
    const std::uint32_t overrideRedirect[] = {1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, menu, screen_->root, 30, 30, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      overrideRedirect);
    xcb_map_window(connection_, menu);
    // Taken over once the windows are mapped: from now on a map request goes to it.
    xcb_connection_t* manager = xcb_connect(display_.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(manager));
    const std::uint32_t redirect[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT};
    xcb_change_window_attributes(manager, screen_->root, XCB_CW_EVENT_MASK, redirect);
    std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
    auto* listAtom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 16, "_NET_CLIENT_LIST"), nullptr);
    const auto list = [&](std::vector<xcb_window_t> clients) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root, listAtom->atom,
                            XCB_ATOM_WINDOW, 32, clients.size(), clients.data());
    };
    // The windows the window manager was asked to raise, in order; empty when nothing came. No request
    // names a sibling, which window managers treat each their own way.
    const auto requested = [&] {
        std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
        std::vector<std::uint32_t> raised;
        while (xcb_generic_event_t* event = xcb_poll_for_event(manager)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                EXPECT_EQ(message->data.data32[1], 0u);
                EXPECT_EQ(message->data.data32[2], std::uint32_t(XCB_STACK_MODE_ABOVE));
                raised.push_back(message->window);
            }
            std::free(event);
        }
        return raised;
    };
    using Raised = std::vector<std::uint32_t>;

    const StackingPlace place{ours, {ours, right, menu, next}, {ours}};
    list({ours, right, menu, next});
    X11WindowStacking stacking(connection_);
    stacking.restack(place, {ours});
    EXPECT_EQ(requested(), (Raised{ours, right, next})) << "not the override-redirect one";

    // The window right above went during the settle time, still listed: the next one that stands.
    xcb_destroy_window(connection_, right);
    stacking.restack(place, {ours});
    EXPECT_EQ(requested(), (Raised{ours, next}))
        << "neither the destroyed window nor the override-redirect one";
    // Unmapped (withdrawn) while listed, or no longer listed: nothing is asked.
    xcb_unmap_window(connection_, next);
    stacking.restack(place, {ours});
    EXPECT_EQ(requested(), Raised());
    xcb_map_window(manager, next);
    list({ours});
    stacking.restack(place, {ours});
    EXPECT_EQ(requested(), Raised());
    // A window of the program is never named, even one it made since.
    list({ours, next});
    stacking.restack(place, {ours, next});
    EXPECT_EQ(requested(), Raised());
    stacking.restack(place, {ours});
    EXPECT_EQ(requested(), (Raised{ours, next}));
    std::free(listAtom);
    xcb_disconnect(manager);
}

} // namespace
} // namespace zavo::platform
