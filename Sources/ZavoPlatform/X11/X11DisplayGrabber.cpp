#include "X11/X11DisplayGrabber.h"

#include "Application/MemoryPages.h"
#include "Capture/CaptureError.h"
#include "X11/X11Reply.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace zavo::platform {

namespace {

// Shared-memory segments: the one the next grab reads into, and those whose images were let go, kept
// for reuse. An image of a grab is the segment's memory itself, so a grab costs no copy; the segment comes
// back here when the last copy of the image is gone, on whichever thread that happens, and may outlive
// the grabber (it is then only detached).
struct SegmentPool {
    struct Segment {
        xcb_shm_seg_t id = 0;
        void* memory = nullptr;
        std::size_t capacity = 0;
        // Every page has been touched on both sides.
        bool warm = false;
        // Every page is mapped on our side: a segment used again is not brought in again.
        bool mapped = false;
    };

    std::mutex lock;
    xcb_connection_t* connection = nullptr; // none once the grabber is gone
    std::vector<Segment> spare;

    // The server lets go of its side at once; ours goes when unmapped.
    static void release(xcb_connection_t* connection, const Segment& segment) {
        if (connection) {
            xcb_shm_detach(connection, segment.id);
            xcb_flush(connection);
        }
        shmdt(segment.memory);
    }

    // One segment of at least `bytes` from the spares, the smallest that fits.
    std::optional<Segment> take(std::size_t bytes) {
        const std::lock_guard guard(lock);
        auto best = spare.end();
        for (auto it = spare.begin(); it != spare.end(); ++it)
            if (it->capacity >= bytes && (best == spare.end() || it->capacity < best->capacity))
                best = it;
        if (best == spare.end())
            return std::nullopt;
        const Segment found = *best;
        spare.erase(best);
        return found;
    }

    // Keeps one spare beside the grabber's own, the larger: the memory of two grabs of the display, as
    // long as images are held.
    void giveBack(const Segment& segment) {
        const std::lock_guard guard(lock);
        if (connection && (spare.empty() || spare.front().capacity <= segment.capacity)) {
            if (!spare.empty())
                release(connection, spare.front());
            spare.assign(1, segment);
            return;
        }
        release(connection, segment);
    }

    void close() {
        const std::lock_guard guard(lock);
        for (const Segment& segment : spare)
            release(connection, segment);
        spare.clear();
        connection = nullptr;
    }
};

struct HeldSegment {
    std::shared_ptr<SegmentPool> pool;
    SegmentPool::Segment segment;
};

void returnSegment(void* info) {
    auto* held = static_cast<HeldSegment*>(info);
    held->pool->giveBack(held->segment);
    delete held;
}

// A pixel of a 24-bit drawable leaves its fourth byte to the server, which writes 0 there, while an
// RGB32 image promises 0xff. Qt copies that byte as it is when it draws such an image onto one with an
// alpha channel: a region prepared from the grab came out transparent, and text recognition, which puts
// transparent pixels on white, read a blank page while the file saved from the same grab was right.
void makeOpaque(uchar* rows, int width, int height, std::size_t bytesPerLine) {
    for (int y = 0; y < height; ++y) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(rows + bytesPerLine * y);
        for (int x = 0; x < width; ++x)
            pixel[x] |= 0xff000000u;
    }
}

} // namespace

struct X11DisplayGrabber::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool shm = false;
    bool composite = false;
    bool xfixes = false;
    // Windows redirected ahead of their grab.
    std::vector<xcb_window_t> redirected;
    std::shared_ptr<SegmentPool> pool = std::make_shared<SegmentPool>();
    // The segment the next grab reads into.
    std::optional<SegmentPool::Segment> current;

    // A new segment of `bytes`; none when the server cannot share memory with us.
    std::optional<SegmentPool::Segment> newSegment(std::size_t bytes) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return std::nullopt;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return std::nullopt;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        auto* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
        // Marked for removal now: it disappears once both sides have detached, even if we crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(address);
            return std::nullopt;
        }
        return SegmentPool::Segment{segment, address, bytes};
    }

    // A segment of at least `bytes` to read into; false when the server cannot share memory with us.
    bool ensureSegment(std::size_t bytes) {
        if (current && current->capacity >= bytes)
            return true;
        if (current) {
            SegmentPool::release(connection, *current);
            current.reset();
        }
        current = pool->take(bytes);
        if (!current)
            current = newSegment(bytes);
        return current.has_value();
    }

    // Z-pixmap rows of 32 bits per pixel (BGRX/BGRA in memory) as an image: over the segment itself, which
    // then belongs to the image until it is let go.
    QImage imageOverSegment(int width, int height, int depth) {
        const auto format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (depth != 32)
            makeOpaque(static_cast<uchar*>(current->memory), width, height, std::size_t(width) * 4);
        auto* held = new HeldSegment{pool, *current};
        held->segment.warm = true;
        current.reset();
        QImage image(static_cast<uchar*>(held->segment.memory), width, height, width * 4, format,
                     returnSegment, held);
        if (image.isNull()) {
            returnSegment(held);
            throw CaptureError::invalidImage();
        }
        return image;
    }

    // Rows read through the ordinary protocol, copied into a new image.
    static QImage imageFrom(const std::uint8_t* data, int width, int height, int depth) {
        const auto format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        QImage image(width, height, format);
        if (image.isNull())
            throw CaptureError::invalidImage();
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), data + rowBytes * y, rowBytes);
        if (depth != 32)
            makeOpaque(image.bits(), width, height, static_cast<std::size_t>(image.bytesPerLine()));
        return image;
    }

    QImage read(xcb_drawable_t drawable, const QRect& rect, int depth) {
        const std::size_t bytes = static_cast<std::size_t>(rect.width()) * rect.height() * 4;
        if (shm && ensureSegment(bytes)) {
            xcb_generic_error_t* error = nullptr;
            auto answer = reply(xcb_shm_get_image_reply(
                connection,
                xcb_shm_get_image(connection, drawable, rect.x(), rect.y(), rect.width(), rect.height(), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, current->id, 0),
                &error));
            if (error || !answer) {
                const bool gone =
                    error && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE);
                std::free(error);
                throw gone ? CaptureError::targetChanged() : CaptureError::invalidImage();
            }
            return imageOverSegment(rect.width(), rect.height(), depth);
        }
        xcb_generic_error_t* error = nullptr;
        auto answer =
            reply(xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, rect.x(),
                                                    rect.y(), rect.width(), rect.height(), ~0u),
                                      &error));
        if (error || !answer) {
            const bool gone = error && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE);
            std::free(error);
            throw gone ? CaptureError::targetChanged() : CaptureError::invalidImage();
        }
        if (static_cast<std::size_t>(xcb_get_image_data_length(answer.get())) < bytes)
            throw CaptureError::invalidImage();
        return imageFrom(xcb_get_image_data(answer.get()), rect.width(), rect.height(), depth);
    }

    // Draws the pointer over `image`, whose top-left corner is at `origin` in root pixels.
    void drawCursor(QImage& image, QPoint origin) {
        if (!xfixes)
            return;
        auto cursor = reply(
            xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
        if (!cursor || cursor->width == 0 || cursor->height == 0)
            return;
        QImage sprite(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
        const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
        for (int y = 0; y < cursor->height; ++y)
            std::memcpy(sprite.scanLine(y), pixels + y * cursor->width, cursor->width * 4u);
        QPainter painter(&image);
        painter.drawImage(QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot) - origin, sprite);
    }
};

X11DisplayGrabber::X11DisplayGrabber(xcb_connection_t* connection, std::uint32_t root)
    : state_(std::make_unique<State>()) {
    state_->connection = connection;
    state_->root = root;
    state_->pool->connection = connection;
    if (const auto* shm = xcb_get_extension_data(connection, &xcb_shm_id); shm && shm->present)
        state_->shm = state_->ensureSegment(1920u * 1080u * 4u);
    if (const auto* composite = xcb_get_extension_data(connection, &xcb_composite_id);
        composite && composite->present) {
        auto version = reply(xcb_composite_query_version_reply(
            connection, xcb_composite_query_version(connection, 0, 2), nullptr));
        state_->composite = version && (version->major_version > 0 || version->minor_version >= 2);
    }
    if (const auto* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id); fixes && fixes->present) {
        auto version = reply(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
        state_->xfixes = version && version->major_version >= 1;
    }
}

X11DisplayGrabber::~X11DisplayGrabber() {
    if (state_->current)
        SegmentPool::release(state_->connection, *state_->current);
    state_->pool->close();
}

bool X11DisplayGrabber::usesSharedMemory() const {
    return state_->shm;
}

void X11DisplayGrabber::prepare(QSize size, bool touch) {
    if (size.isEmpty() || !state_->shm)
        return;
    const std::size_t bytes = static_cast<std::size_t>(size.width()) * size.height() * 4;
    if (!state_->ensureSegment(bytes) || state_->current->warm)
        return;
    // Every page is made now by a grab of the same size that nobody looks at: a fresh segment of a large
    // display costs more in first-touch page faults than the grab itself. Touched here as well, our side
    // maps them too; left alone, it maps the server's pages as it reads them, a few at a time, and the
    // program keeps no screenful of memory of its own at rest.
    if (touch) {
        bringInPages(state_->current->memory, bytes, true);
        state_->current->mapped = true;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(state_->connection)).data;
    if (size.width() <= screen->width_in_pixels && size.height() <= screen->height_in_pixels)
        std::free(xcb_shm_get_image_reply(
            state_->connection,
            xcb_shm_get_image(state_->connection, state_->root, 0, 0, size.width(), size.height(), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, state_->current->id, 0),
            nullptr));
    state_->current->warm = true;
}

void X11DisplayGrabber::mapPreparedSegment() {
    // The pages the server made are mapped on our side before the image is first read.
    if (state_->current && state_->current->warm && !state_->current->mapped) {
        bringInPages(state_->current->memory, state_->current->capacity, false);
        state_->current->mapped = true;
    }
}

QImage X11DisplayGrabber::grabRoot(const QRect& rect, bool includeCursor) {
    if (rect.isEmpty())
        throw CaptureError::invalidImage();
    QImage image = state_->read(state_->root, rect, 24);
    if (includeCursor)
        state_->drawCursor(image, rect.topLeft());
    return image;
}

namespace {

// Every window of the tree asks its program for a full repaint: with no background the server paints
// nothing itself, and the program's answer lands in the redirected pixmap.
void exposeTree(xcb_connection_t* c, xcb_window_t window) {
    xcb_clear_area(c, 1, window, 0, 0, 0, 0);
    auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        exposeTree(c, children[i]);
}

} // namespace

bool X11DisplayGrabber::redirectForGrab(std::uint32_t window) {
    xcb_connection_t* c = state_->connection;
    if (!state_->composite)
        return false;
    if (auto* failed = xcb_request_check(
            c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
        std::free(failed);
        return false;
    }
    state_->redirected.push_back(window);
    exposeTree(c, window);
    xcb_flush(c);
    return true;
}

QImage X11DisplayGrabber::grabWindow(std::uint32_t window, bool includeCursor) {
    xcb_connection_t* c = state_->connection;
    const auto early = std::find(state_->redirected.begin(), state_->redirected.end(), window);
    const bool redirected = early != state_->redirected.end();
    if (redirected)
        state_->redirected.erase(early);
    xcb_generic_error_t* error = nullptr;
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &error));
    if (error || !geometry) {
        std::free(error);
        throw CaptureError::targetChanged();
    }
    const QRect rect(0, 0, geometry->width, geometry->height);
    auto origin = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, state_->root, 0, 0), nullptr));
    const QPoint rootOrigin = origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint();

    QImage image;
    if (state_->composite) {
        // Redirecting keeps the window's pixels off screen even where others cover it. Done here, the
        // server copies what is shown into the new pixmap; done ahead with `redirectForGrab`, the
        // window's programs have painted it whole meanwhile.
        if (!redirected) {
            if (auto* failed = xcb_request_check(
                    c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC))) {
                std::free(failed);
                throw CaptureError::targetChanged();
            }
        }
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        auto* named = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap));
        try {
            if (named)
                throw CaptureError::targetChanged();
            image = state_->read(pixmap, rect, geometry->depth);
        } catch (...) {
            std::free(named);
            if (!named)
                xcb_free_pixmap(c, pixmap);
            xcb_composite_unredirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            xcb_flush(c);
            throw;
        }
        xcb_free_pixmap(c, pixmap);
        xcb_composite_unredirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_flush(c);
    } else {
        image = state_->read(state_->root, rect.translated(rootOrigin), 24);
    }
    if (includeCursor)
        state_->drawCursor(image, rootOrigin);
    return image;
}

} // namespace zavo::platform
