#pragma once

#include "Capture/CaptureDeadline.h"
#include "Capture/CaptureGeometry.h"
#include "Capture/CaptureRecords.h"
#include "Capture/ScreenCaptureBackend.h"

#include <QObject>
#include <memory>
#include <vector>

namespace zavo {

// A window bound to the one display that shows it whole, with its rectangle in that display's points.
struct VisibleWindowTarget {
    VisibleWindowGeometry geometry;
    CaptureDisplayTarget display;
    Rect localRect;
};

// The program's only way to the screen's pixels: one display without the program's own windows, or
// one window on its own, one request at a time and each under the deadline. Main thread; results
// come back on the main thread, and a caller whose token is cancelled hears CancellationError at once.
class CaptureService : public QObject {
    Q_OBJECT
public:
    // Seconds a single-image request may take before it is given up.
    static constexpr double defaultDeadline = 12.0;
    enum class TargetPreparation { idle, loading, ready };

    explicit CaptureService(std::shared_ptr<platform::ScreenCaptureBackend> backend =
                                platform::ScreenCaptureBackend::makeDefault(),
                            CaptureClock* clock = nullptr, QObject* parent = nullptr);

    platform::ScreenCaptureBackend& backend() const { return *backend_; }
    bool hasPermission() const { return backend_->hasPermission(); }
    bool inFlight() const { return inFlight_; }
    double deadline() const { return defaultDeadline; }
    TargetPreparation targetPreparation() const { return targetPreparation_; }
    // Warms the window list up once, when screen reading is allowed; a failure lets a later call try
    // again. No capture waits for it.
    void prepareTargets();
    bool isCurrent(const CaptureDisplayTarget& target) const {
        return target.isCurrent(backend_->displays());
    }

    // Permission, then busy, then the target: a display capture checks the target before, in the
    // middle of and after the grab, and the image must have exactly the display's pixel size.
    void capture(const CaptureDisplayTarget& target, bool includeCursor,
                 std::shared_ptr<OperationCancellation> caller, Completion<CapturedFrame> done);
    // One window's own contents; the window must still stand where it stood before the grab.
    void captureWindow(const CaptureWindow& window, bool includeCursor,
                       std::shared_ptr<OperationCancellation> caller, Completion<QImage> done);
    // The capturable windows of other programs, sorted by title. Throws CaptureError permission.
    std::vector<CaptureWindow> windows() const;
    // Binds a window to the one display that holds it whole. Throws CaptureError.
    VisibleWindowTarget freezeVisibleWindow(const CaptureWindow& window) const;
    // Throws targetChanged when the window moved, resized, closed or left the screen.
    void validateWindow(const VisibleWindowGeometry& geometry) const;
    void validateVisibleWindow(const VisibleWindowTarget& target) const;

private:
    std::shared_ptr<platform::ScreenCaptureBackend> backend_;
    CaptureClock* clock_;
    CaptureRequestGate screenshotRequests_;
    bool inFlight_ = false;
    TargetPreparation targetPreparation_ = TargetPreparation::idle;
    std::int32_t ownPID_;
};

} // namespace zavo
