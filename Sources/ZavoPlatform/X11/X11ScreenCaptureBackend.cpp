#include "X11/X11ScreenCaptureBackend.h"

#include "Capture/CaptureError.h"
#include "Capture/CaptureLatencyLog.h"
#include "Desktop/WindowLevel.h"
#include "X11/X11Atoms.h"
#include "X11/X11DisplayGrabber.h"
#include "X11/X11Reply.h"
#include "X11/X11WindowFrame.h"
#include "X11/X11WindowStacking.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace zavo::platform {

namespace {

// The process of the X client that made `window`, as the server knows it (X-Resource client ids): a
// window's own _NET_WM_PID is only what its program chose to say, and many say nothing. None for a
// client of another machine or a server without the extension.
std::optional<std::int32_t> serverKnownPID(xcb_connection_t* c, xcb_window_t window) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
    if (!extension || !extension->present)
        return std::nullopt;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto answer =
        reply(xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!answer)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(answer.get()); it.rem;
         xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
            xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
        if (pid > 0 && pid <= std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            return static_cast<std::int32_t>(pid);
    }
    return std::nullopt;
}

// The name the kernel keeps for a local process; empty when there is no such process.
QString processName(std::int32_t pid) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

// The property's raw bytes, and its format; empty when absent.
QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                    int* format = nullptr) {
    auto answer =
        reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1u << 20), nullptr));
    if (!answer || answer->type == XCB_ATOM_NONE)
        return {};
    if (format)
        *format = answer->format;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(answer.get())),
                      xcb_get_property_value_length(answer.get()));
}

std::vector<xcb_atom_t> atoms(const QByteArray& bytes) {
    std::vector<xcb_atom_t> list(bytes.size() / sizeof(xcb_atom_t));
    // An empty property has no storage to copy from, and memcpy must never see a null pointer.
    if (!list.empty())
        std::memcpy(list.data(), bytes.constData(), list.size() * sizeof(xcb_atom_t));
    return list;
}

constexpr int nextGrabPreparationDelay = 250;
// How often the settle time looks whether the screen has nothing left to repaint.
constexpr int settledPollMilliseconds = 3;

// Whether what the program's hidden windows covered over `area` (root pixels) is on the screen already:
// no compositing manager stands between the windows and the screen (it repaints in its own time), and no
// window but the root's own stands over the area, the window manager's frames of our hidden windows
// included. The server paints the root's background itself as a window over it goes, so there is no
// other program to wait for. Any window there, ours still shown or another program's, keeps the wait.
bool onlyRootOver(xcb_connection_t* c, xcb_window_t root, xcb_atom_t compositorSelection, const QRect& area) {
    if (compositorSelection == XCB_ATOM_NONE || selectionOwned(c, compositorSelection))
        return false;
    auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Asked all at once: one round trip however many windows there are.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < count; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }
    bool clear = true;
    for (int i = 0; i < count; ++i) {
        // A window gone meanwhile shows nothing.
        const auto attributes = reply(xcb_get_window_attributes_reply(c, attributeCookies[i], nullptr));
        const auto geometry = reply(xcb_get_geometry_reply(c, geometryCookies[i], nullptr));
        if (!clear || !attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const int border = geometry->border_width;
        if (QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border)
                .intersects(area))
            clear = false;
    }
    return clear;
}

QScreen* screenNumbered(std::uint32_t number) {
    for (QScreen* screen : QGuiApplication::screens())
        if (displayNumber(screen->name()) == number)
            return screen;
    return nullptr;
}

} // namespace

HiddenWindowLog::HiddenWindowLog(int keepMilliseconds) : keepMilliseconds_(keepMilliseconds) {
    clock_.start();
}

void HiddenWindowLog::hidden(const QRect& geometry) {
    const qint64 now = clock_.elapsed();
    std::erase_if(entries_, [&](const Entry& entry) { return now - entry.at > keepMilliseconds_; });
    entries_.push_back({geometry, now});
}

int HiddenWindowLog::remainingSettle(const QRect& area, int settleMilliseconds) const {
    const qint64 now = clock_.elapsed();
    qint64 remaining = 0;
    for (const Entry& entry : entries_)
        if (entry.geometry.intersects(area))
            remaining = std::max(remaining, entry.at + settleMilliseconds - now);
    return static_cast<int>(std::clamp<qint64>(remaining, 0, settleMilliseconds));
}

bool HiddenWindowLog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWindowType()) {
        const auto* window = static_cast<QWindow*>(watched);
        if (window->type() != Qt::Desktop && window->handle())
            hidden(window->geometry());
    }
    return false;
}

X11ScreenCaptureBackend::X11ScreenCaptureBackend(xcb_connection_t* connection, int settleMilliseconds)
    : settleMilliseconds_(settleMilliseconds) {
    if (qApp) {
        hiddenWindows_ = std::make_unique<HiddenWindowLog>(settleMilliseconds_);
        qApp->installEventFilter(hiddenWindows_.get());
    }
    if (!connection) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        connection = x11 ? x11->connection() : nullptr;
    }
    stacking_ = std::make_unique<X11WindowStacking>(connection);
    if (!connection)
        return;
    connection_ = connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    // Only 32-bit pixels (depth 24 or 32) are read directly; anything else goes through Qt.
    if (screen->root_depth == 24 || screen->root_depth == 32)
        grabber_ = std::make_unique<X11DisplayGrabber>(connection_, root_);
}

X11ScreenCaptureBackend::~X11ScreenCaptureBackend() = default;

std::vector<CaptureDisplayState> X11ScreenCaptureBackend::displays() const {
    return qtDisplays();
}

Point X11ScreenCaptureBackend::pointerLocation() const {
    const QPoint position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

QImage X11ScreenCaptureBackend::grabDisplayNow(const CaptureDisplayState& display, bool includeCursor) {
    if (!grabber_) {
        QScreen* screen = screenNumbered(display.screenID);
        if (!screen)
            throw CaptureError::targetChanged();
        QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            throw CaptureError::invalidImage();
        image.setDevicePixelRatio(1);
        return image;
    }
    const QRect rect(static_cast<int>(std::lround(display.displayBounds.minX() * display.scale)),
                     static_cast<int>(std::lround(display.displayBounds.minY() * display.scale)),
                     static_cast<int>(display.pixelSize.width), static_cast<int>(display.pixelSize.height));
    return grabber_->grabRoot(rect, includeCursor);
}

void X11ScreenCaptureBackend::grabDisplay(const CaptureDisplayState& display, bool includeCursor,
                                          ImageDone done) {
    grabHiding(
        display, includeCursor, [](const QWindow*) { return true; }, std::move(done));
}

void X11ScreenCaptureBackend::grabDisplayUnderLevel(const CaptureDisplayState& display, int level,
                                                    ImageDone done) {
    grabHiding(
        display, false,
        [level](const QWindow* window) {
            if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
                return true;
            for (const QWidget* widget : QApplication::topLevelWidgets())
                if (widget->windowHandle() == window)
                    return WindowLevel::of(widget) >= level;
            return true;
        },
        std::move(done));
}

void X11ScreenCaptureBackend::grabHiding(const CaptureDisplayState& display, bool includeCursor,
                                         const std::function<bool(const QWindow*)>& hides, ImageDone done) {
    // The chosen windows of ours over this display are hidden for the grab: the root window shows
    // everything.
    const QRect area(static_cast<int>(display.frame.minX()), static_cast<int>(display.frame.minY()),
                     static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height()));
    std::vector<QPointer<QWindow>> hidden;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Desktop || !window->handle() || !window->geometry().intersects(area))
            continue;
        if (window->isVisible() && hides(window))
            hidden.emplace_back(window);
    }
    // Where each hidden one stood, to put it back there: under the window of another program above it.
    std::vector<std::uint32_t> ids;
    for (const auto& window : hidden)
        ids.push_back(static_cast<std::uint32_t>(window->winId()));
    const std::vector<StackingPlace> places = hidden.empty()
                                                  ? std::vector<StackingPlace>()
                                                  : stacking_->places(ids, X11WindowStacking::ownWindows());
    for (const auto& window : hidden)
        window->setVisible(false);
    if (grabber_)
        grabber_->mapPreparedSegment();
    // A window hidden a moment before (the workspace, as a capture starts) may still be on the server's
    // screen, and what it covered not yet repainted: the grab waits what is left of its settle time, as
    // long as for one hidden here. A window hidden long ago costs nothing.
    int settle = hidden.empty() ? 0 : settleMilliseconds_;
    if (hiddenWindows_)
        settle = std::max(settle, hiddenWindows_->remainingSettle(area, settleMilliseconds_));
    auto grab = [this, display, includeCursor, hidden, places, done = std::move(done)] {
        captureLatency::mark("grab begins");
        std::optional<AsyncResult<QImage>> result;
        try {
            result = AsyncResult<QImage>::success(grabDisplayNow(display, includeCursor));
        } catch (...) {
            result = AsyncResult<QImage>::failure(std::current_exception());
        }
        captureLatency::mark("grabbed");
        // A window of ours that went during the settle time (the long screenshot's region panel, closed
        // as its first grab begins) is neither shown nor named to the window manager.
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            QWindow* window = hidden[i];
            if (!window)
                continue;
            showWithoutActivating(window);
            // Read after the showing: one shown before may have been made anew as it showed, and its new
            // window is not another program's to put this one under.
            const std::vector<std::uint32_t> oursNow = X11WindowStacking::ownWindows();
            const auto id = static_cast<std::uint32_t>(window->winId());
            stacking_->restack(id == places[i].window ? places[i] : places[i].remade(id), oursNow);
        }
        if (connection_)
            xcb_flush(connection_);
        done(std::move(*result));
        // The image keeps the memory it was read into: the next grab's is made once this one's overlay
        // is up and the user is choosing.
        QTimer::singleShot(nextGrabPreparationDelay, &pendingGrabs_, [this, display] {
            if (grabber_)
                grabber_->prepare(QSize(static_cast<int>(display.pixelSize.width),
                                        static_cast<int>(display.pixelSize.height)));
        });
    };
    if (settle == 0) {
        grab();
        return;
    }
    if (!connection_) {
        QTimer::singleShot(settle, &pendingGrabs_, std::move(grab));
        return;
    }
    // A round trip makes sure the server has unmapped them before the others start repainting.
    xcb_flush(connection_);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // Where only the root shows once our windows and their frames are gone, the settle time ends then.
    const QRect pixels(static_cast<int>(std::lround(display.displayBounds.minX() * display.scale)),
                       static_cast<int>(std::lround(display.displayBounds.minY() * display.scale)),
                       static_cast<int>(display.pixelSize.width), static_cast<int>(display.pixelSize.height));
    QElapsedTimer waited;
    waited.start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, pixels, settle, waited, grab = std::move(grab), weak = std::weak_ptr(poll)] {
        const auto remaining = settle - waited.elapsed();
        if (remaining <= 0 || onlyRootOver(connection_, root_, compositorSelection(), pixels))
            return grab();
        QTimer::singleShot(static_cast<int>(std::min<qint64>(remaining, settledPollMilliseconds)),
                           &pendingGrabs_, [poll = weak.lock()] { (*poll)(); });
    };
    (*poll)();
}

std::uint32_t X11ScreenCaptureBackend::compositorSelection() {
    if (!compositorSelection_) {
        int number = 0;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it)) {
            if (it.data->root == root_)
                break;
            ++number;
        }
        compositorSelection_ = platform::compositorSelection(connection_, number);
    }
    return *compositorSelection_;
}

void X11ScreenCaptureBackend::prepareGrab(const CaptureDisplayState& display) {
    // Made at rest, long before any grab may come: only the server's side is touched, so a program that
    // never captures does not keep a screenful of memory of its own for it.
    if (grabber_)
        grabber_->prepare(
            QSize(static_cast<int>(display.pixelSize.width), static_cast<int>(display.pixelSize.height)),
            false);
}

void X11ScreenCaptureBackend::grabWindow(std::uint32_t windowID, bool includeCursor, ImageDone done) {
    if (!grabber_) {
        done(AsyncResult<QImage>::failure(std::make_exception_ptr(CaptureError::invalidImage())));
        return;
    }
    try {
        // The window manager's frame holds the window and its decoration: that is the window the user
        // picked. Without a window manager the window is its own top level.
        const std::uint32_t topLevel = x11TopLevelAncestor(connection_, root_, windowID);
        if (!topLevel)
            throw CaptureError::targetChanged();
        // Where the window was covered, its programs paint it again into the redirected pixmap first.
        if (hiddenWindows_ && grabber_->redirectForGrab(topLevel)) {
            QTimer::singleShot(
                settleMilliseconds_, &pendingGrabs_, [this, topLevel, includeCursor, done = std::move(done)] {
                    try {
                        done(AsyncResult<QImage>::success(grabber_->grabWindow(topLevel, includeCursor)));
                    } catch (...) {
                        done(AsyncResult<QImage>::failure(std::current_exception()));
                    }
                });
            return;
        }
        done(AsyncResult<QImage>::success(grabber_->grabWindow(topLevel, includeCursor)));
    } catch (...) {
        done(AsyncResult<QImage>::failure(std::current_exception()));
    }
}

std::vector<std::uint32_t> X11ScreenCaptureBackend::clientList(bool& managed) {
    int format = 0;
    const QByteArray stacking = property(
        connection_, root_, internAtom(connection_, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, &format);
    if (!stacking.isEmpty() && format == 32) {
        managed = true;
        std::vector<std::uint32_t> ids(stacking.size() / 4);
        std::memcpy(ids.data(), stacking.constData(), ids.size() * 4);
        return ids;
    }
    // No window manager: the top-level windows are the root's children, bottom to top.
    managed = false;
    auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<std::uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

std::vector<CaptureWindowCandidate> X11ScreenCaptureBackend::windowsOf(const std::vector<std::uint32_t>& ids,
                                                                       bool managed) {
    xcb_connection_t* c = connection_;
    const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const xcb_atom_t typeAtom = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t stateAtom = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t hiddenState = internAtom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t normalTypes[] = {internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL"),
                                      internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG")};
    const double scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;

    std::vector<CaptureWindowCandidate> candidates;
    for (const std::uint32_t id : ids) {
        auto attributes =
            reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
        auto origin =
            reply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root_, 0, 0), nullptr));
        if (!attributes || !geometry || !origin)
            continue; // closed while we listed
        CaptureWindowCandidate candidate;
        candidate.id = id;
        // A managed window is seen, and taken, with the frame its window manager draws around it.
        const QMargins frame = managed ? x11FrameExtents(c, id) : QMargins();
        candidate.frame = Rect((origin->dst_x - frame.left()) / scale, (origin->dst_y - frame.top()) / scale,
                               (geometry->width + frame.left() + frame.right()) / scale,
                               (geometry->height + frame.top() + frame.bottom()) / scale);
        candidate.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!managed && attributes->override_redirect)
            candidate.normalLayer = false;

        const std::optional<std::int32_t> localPID = serverKnownPID(c, id);
        candidate.ownerPID = localPID;
        const QByteArray pid =
            candidate.ownerPID ? QByteArray() : property(c, id, pidAtom, XCB_ATOM_CARDINAL);
        if (pid.size() >= 4) {
            std::uint32_t value = 0;
            std::memcpy(&value, pid.constData(), 4);
            candidate.ownerPID = static_cast<std::int32_t>(value);
        }
        const QList<QByteArray> classes = property(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        if (classes.size() >= 2 && !classes[1].isEmpty())
            candidate.applicationName = QString::fromLocal8Bit(classes[1]);
        else if (!classes.isEmpty())
            candidate.applicationName = QString::fromLocal8Bit(classes[0]);
        // A window without a class goes by the process that made it, when that is a process of this
        // machine (a process id the window states itself may be another machine's).
        if (candidate.applicationName.trimmed().isEmpty() && localPID)
            candidate.applicationName = processName(*localPID);
        QByteArray title = property(c, id, nameAtom, utf8);
        candidate.windowTitle = title.isEmpty()
                                    ? QString::fromLatin1(property(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                                    : QString::fromUtf8(title);

        const auto types = atoms(property(c, id, typeAtom, XCB_ATOM_ATOM));
        if (!types.empty() &&
            std::find(std::begin(normalTypes), std::end(normalTypes), types.front()) == std::end(normalTypes))
            candidate.normalLayer = false;
        const auto states = atoms(property(c, id, stateAtom, XCB_ATOM_ATOM));
        if (std::find(states.begin(), states.end(), hiddenState) != states.end())
            candidate.onScreen = false;
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

std::vector<CaptureWindowCandidate> X11ScreenCaptureBackend::windows() {
    if (!connection_)
        return {};
    bool managed = false;
    const auto ids = clientList(managed);
    std::vector<CaptureWindowCandidate> candidates = windowsOf(ids, managed);
    // Our windows are known as ours by their ids, whatever properties they carry: a window of another
    // program without a process id is still that program's.
    std::vector<std::uint32_t> own;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            own.push_back(static_cast<std::uint32_t>(window->winId()));
    for (CaptureWindowCandidate& candidate : candidates)
        candidate.ownWindow = std::find(own.begin(), own.end(), candidate.id) != own.end();
    return candidates;
}

} // namespace zavo::platform
