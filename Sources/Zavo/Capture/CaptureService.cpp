/*
 * Grabs one display or one window as an image through the backend, one request at a time, and
 * answers through a completion. Both captures take the same path: permission, the in-flight flag,
 * a lookup of the target in the backend's current list, the grab through the request gate, then a
 * second look at the target before success is reported. They share the flag, so a running window
 * grab also turns a display grab away. Further methods list windows, tie one to a display and
 * throw when it has changed since; the window capture ends with that same check.
 */
#include "Capture/CaptureService.h"

#include <unistd.h>

namespace zavo {

namespace {

// Wraps the error so that a completion carries the same CaptureError that the synchronous methods
// throw.
template <class T> AsyncResult<T> failed(const CaptureError& error) {
    return AsyncResult<T>::failure(std::make_exception_ptr(error));
}

// The id alone is not enough: the owner must match too, so an id now held by another process is
// not taken for the same window. A window without a known owner counts as pid 0 and matches only a
// caller that passes 0.
std::optional<CaptureWindowCandidate> findWindow(const std::vector<CaptureWindowCandidate>& windows,
                                                 std::uint32_t id, std::int32_t pid) {
    for (const auto& window : windows)
        if (window.id == id && window.onScreen && window.ownerPID.value_or(0) == pid)
            return window;
    return std::nullopt;
}

} // namespace

// A null clock means the shared timer clock. The clock is kept as a plain pointer, so one passed
// in must outlive the service.
CaptureService::CaptureService(std::shared_ptr<platform::ScreenCaptureBackend> backend, CaptureClock* clock,
                               QObject* parent)
    : QObject(parent), backend_(std::move(backend)), clock_(clock ? clock : &CaptureTimerClock::shared()),
      ownPID_(static_cast<std::int32_t>(getpid())) {}

void CaptureService::capture(const CaptureDisplayTarget& target, bool includeCursor,
                             std::shared_ptr<OperationCancellation> caller, Completion<CapturedFrame> done) {
    // These two refusals call `done` directly and not `finish`, which would clear the flag that
    // belongs to the request still running.
    if (!backend_->hasPermission())
        return done(failed<CapturedFrame>(CaptureError::permission()));
    if (inFlight_)
        return done(failed<CapturedFrame>(CaptureError::busy()));
    inFlight_ = true;
    // Every way out clears the flag before the caller hears the outcome.
    auto finish = [this, done = std::move(done)](AsyncResult<CapturedFrame> result) {
        inFlight_ = false;
        done(std::move(result));
    };
    // A caller without a token gets a private one, because the reply below reads it without a null
    // check.
    if (!caller)
        caller = OperationCancellation::make();

    const auto displays = backend_->displays();
    if (!target.isCurrent(displays))
        return finish(failed<CapturedFrame>(CaptureError::targetChanged()));
    // Size and scale come from the same list that the target was just checked against, not from a
    // second query that could differ.
    const auto display = std::find_if(displays.begin(), displays.end(), [&](const CaptureDisplayState& d) {
        return d.screenID == target.screenID;
    });
    if (display == displays.end())
        return finish(failed<CapturedFrame>(CaptureError::targetChanged()));
    const CaptureDisplayState state = *display;
    // The request is sized before anything is grabbed: a display too large for one image (or one
    // with a broken size or scale) fails here instead of allocating a huge buffer.
    std::pair<std::int64_t, std::int64_t> pixels;
    try {
        pixels = CapturePixelDimensions::forSize(state.frame.size, state.scale);
    } catch (const CaptureError& error) {
        return finish(failed<CapturedFrame>(error));
    }

    auto reply = std::make_shared<AsyncReply<QImage>>(
        this, caller, [this, target, caller, finish, pixels](AsyncResult<QImage> result) {
            // Cancellation is tested first, so a grab that ends after the caller gave up is
            // reported as cancelled whether it succeeded or failed.
            if (caller->isCancelled())
                return finish(AsyncResult<CapturedFrame>::cancelled());
            if (!result.hasValue())
                return finish(AsyncResult<CapturedFrame>::failure(result.error()));
            const QImage& image = result.get();
            // The match is exact: with 2880 by 1800 expected, an image of 2880 by 1799 is refused.
            if (image.width() != pixels.first || image.height() != pixels.second)
                return finish(failed<CapturedFrame>(CaptureError::invalidImage()));
            // The displays are read again because time has passed since the first check; the
            // frame's size in points is taken from `target` and would be wrong for a display that
            // changed during the grab.
            if (!isCurrent(target))
                return finish(failed<CapturedFrame>(CaptureError::targetChanged()));
            finish(AsyncResult<CapturedFrame>::success({image, target.screenID, target.frame.size}));
        });
    // The grab holds its own reference to the backend and does not go through `this`.
    auto backend = backend_;
    screenshotRequests_.perform<QImage>(
        *clock_, caller, defaultDeadline,
        [backend, state, includeCursor](std::function<void(AsyncResult<QImage>)> grabbed) {
            backend->grabDisplay(state, includeCursor, std::move(grabbed));
        },
        [reply](AsyncResult<QImage> result) { reply->finish(std::move(result)); });
}

void CaptureService::captureWindow(const CaptureWindow& window, bool includeCursor,
                                   std::shared_ptr<OperationCancellation> caller, Completion<QImage> done) {
    if (!backend_->hasPermission())
        return done(failed<QImage>(CaptureError::permission()));
    if (inFlight_)
        return done(failed<QImage>(CaptureError::busy()));
    inFlight_ = true;
    auto finish = [this, done = std::move(done)](AsyncResult<QImage> result) {
        inFlight_ = false;
        done(std::move(result));
    };
    if (!caller)
        caller = OperationCancellation::make();
    const auto found = findWindow(backend_->windows(), window.id, window.ownerPID);
    if (!found)
        return finish(failed<QImage>(CaptureError::targetChanged()));
    // The baseline is the frame the backend reports now, not one the caller saw earlier. A window
    // that moved between being listed and this call is still captured; one that moves during the
    // grab is not.
    const VisibleWindowGeometry seen{found->id, found->ownerPID.value_or(0), found->frame};

    auto reply = std::make_shared<AsyncReply<QImage>>(
        this, caller, [this, seen, caller, finish](AsyncResult<QImage> result) {
            if (caller->isCancelled())
                return finish(AsyncResult<QImage>::cancelled());
            if (!result.hasValue())
                return finish(result);
            // The check throws, but the outcome has to reach the completion, so the exception is
            // turned into a failed result. Permission withdrawn during the grab surfaces here as
            // well.
            try {
                validateWindow(seen);
            } catch (...) {
                return finish(AsyncResult<QImage>::failure(std::current_exception()));
            }
            finish(result);
        });
    auto backend = backend_;
    const std::uint32_t id = found->id;
    screenshotRequests_.perform<QImage>(
        *clock_, caller, defaultDeadline,
        [backend, id, includeCursor](std::function<void(AsyncResult<QImage>)> grabbed) {
            backend->grabWindow(id, includeCursor, std::move(grabbed));
        },
        [reply](AsyncResult<QImage> result) { reply->finish(std::move(result)); });
}

void CaptureService::prepareTargets() {
    if (!backend_->hasPermission() || targetPreparation_ != TargetPreparation::idle)
        return;
    // The first capture should be as quick as the next ones: its buffers are made now.
    if (const auto displays = backend_->displays(); !displays.empty())
        backend_->prepareGrab(displays.front());
    // Set before the query, so a call that arrives while it runs returns at the guard above. Only
    // a throw goes back to idle and allows another attempt.
    targetPreparation_ = TargetPreparation::loading;
    try {
        backend_->windows();
        targetPreparation_ = TargetPreparation::ready;
    } catch (...) {
        targetPreparation_ = TargetPreparation::idle;
    }
}

std::vector<CaptureWindow> CaptureService::windows() const {
    if (!backend_->hasPermission())
        throw CaptureError::permission();
    return captureWindowList(backend_->windows(), ownPID_);
}

VisibleWindowTarget CaptureService::freezeVisibleWindow(const CaptureWindow& window) const {
    if (!backend_->hasPermission())
        throw CaptureError::permission();
    const auto found = findWindow(backend_->windows(), window.id, window.ownerPID);
    if (!found)
        throw CaptureError::targetChanged();
    const auto displays = backend_->displays();
    std::vector<Rect> bounds;
    for (const auto& display : displays)
        bounds.push_back(display.displayBounds);
    // `bounds` has the order of `displays`, so the index found in one is valid in the other: index
    // 1 means `displays[1]`.
    const std::size_t index = VisibleWindowGeometry::displayIndex(found->frame, bounds);
    const auto target = CaptureDisplayTarget::from(displays[index]);
    if (!target.isCurrent(displays))
        throw CaptureError::targetChanged();
    const Rect local =
        VisibleWindowGeometry::localRect(found->frame, target.displayBounds, target.frame.size);
    return {{found->id, found->ownerPID.value_or(0), found->frame}, target, local};
}

void CaptureService::validateWindow(const VisibleWindowGeometry& geometry) const {
    if (!backend_->hasPermission())
        throw CaptureError::permission();
    const auto found = findWindow(backend_->windows(), geometry.windowID, geometry.ownerPID);
    // The whole frame is compared, so a window of unchanged size that went from x 100 to x 101
    // fails.
    if (!found || found->frame != geometry.frame)
        throw CaptureError::targetChanged();
}

void CaptureService::validateVisibleWindow(const VisibleWindowTarget& target) const {
    if (!isCurrent(target.display))
        throw CaptureError::targetChanged();
    validateWindow(target.geometry);
    // The display is checked again because it may have changed while the window list was being
    // read.
    if (!isCurrent(target.display))
        throw CaptureError::targetChanged();
}

} // namespace zavo
