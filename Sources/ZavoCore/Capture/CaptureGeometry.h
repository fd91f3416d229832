#pragma once

#include "Capture/CaptureRecords.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zavo {

// The pixel size to request for `size` points at `scale`: each side rounded to nearest (halves away
// from zero), within 1...32768, and at most 160,000,000 pixels in all. Throws CaptureError
// invalidImage otherwise, also for sizes or scales that are not finite and positive.
struct CapturePixelDimensions {
    static constexpr double maximumSide = 32768;
    static constexpr double maximumPixels = 160'000'000;

    static std::pair<std::int64_t, std::int64_t> forSize(Size size, double scale);
};

// A window as it was seen, and where it may be captured from.
struct VisibleWindowGeometry {
    std::uint32_t windowID = 0;
    std::int32_t ownerPID = 0;
    Rect frame;

    bool operator==(const VisibleWindowGeometry&) const = default;

    // The index of the one display that holds the whole window. A frame that is not finite or smaller
    // than 2 x 2 is targetChanged; no display or several is unsupportedVisibleWindow.
    static std::size_t displayIndex(const Rect& window, const std::vector<Rect>& displays);
    // The window in the display's local coordinates. The display must be finite, non-empty and of the
    // logical size (within 0.01), otherwise unsupportedVisibleWindow.
    static Rect localRect(const Rect& window, const Rect& display, Size logicalSize);
};

// A window the display server lists, before the capture list's filters.
struct CaptureWindowCandidate {
    std::uint32_t id = 0;
    std::optional<std::int32_t> ownerPID; // none when no program could be found for it
    QString applicationName;              // empty when the window names no application and no process
    QString windowTitle;
    Rect frame;
    bool onScreen = true;
    bool normalLayer = true; // an ordinary window, not a dock, desktop, menu or notification
    bool ownWindow = false;  // one of this program's own windows
};

// The capturable windows of other programs in title order: our own windows, windows of `ownPID`, off
// screen, on another layer, smaller than 2 x 2 or without an application name are left out (a named
// application whose process is not known is listed, with owner 0); a title is "App — Window", or the
// application name alone when the trimmed window title is empty. Equal titles keep their order.
std::vector<CaptureWindow> captureWindowList(const std::vector<CaptureWindowCandidate>& candidates,
                                             std::int32_t ownPID, const QLocale& locale = QLocale());

// The order file managers use for names in `locale`: its alphabet's order (an accented letter beside
// its plain one), case-insensitive, runs of digits by their value. The C locale sorts as English does.
// -1, 0 or 1.
int naturalCompare(const QString& left, const QString& right, const QLocale& locale = QLocale());

} // namespace zavo
