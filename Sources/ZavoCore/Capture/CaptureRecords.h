#pragma once

#include "Foundation/Geometry.h"

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace zavo {

class DefaultsStore;

// What a capture request asks for. Never stored.
enum class CaptureKind { region, window, fullScreen };

// The options of one capture.
struct CaptureConfiguration {
    static constexpr std::int64_t maximumDelay = 10;

    std::int64_t delay = 0;
    bool includeCursor = false;
    bool includeAnnotations = true;

    bool operator==(const CaptureConfiguration&) const = default;

    // "captureDelay" clamped to 0...10, "includeCursor" and "includeAnnotations"; the registered
    // defaults (0, false, true) apply when nothing is stored.
    static CaptureConfiguration defaults(const DefaultsStore& store);
};

// A display as the window system describes it right now. `frame` is in the program's global points
// (top-left origin, y downward); `displayBounds` is in the same global points, the space window
// frames are reported in.
struct CaptureDisplayState {
    std::uint32_t screenID = 0;
    Rect frame;
    double scale = 1;
    Size pixelSize;
    Rect displayBounds;

    bool operator==(const CaptureDisplayState&) const = default;
};

// A capture bound to one display as it was when the capture began.
struct CaptureDisplayTarget {
    std::uint32_t screenID = 0;
    Rect frame;
    double scale = 1;
    Size pixelSize;
    Rect displayBounds;

    bool operator==(const CaptureDisplayTarget&) const = default;

    static CaptureDisplayTarget from(const CaptureDisplayState& display) {
        return {display.screenID, display.frame, display.scale, display.pixelSize, display.displayBounds};
    }

    // True while a display with this number still exists with the same bounds, pixel size, frame and
    // (exactly) the same scale. Display number 0 is never current. Several entries may share a
    // number; any one that matches in full is enough.
    bool isCurrent(const std::vector<CaptureDisplayState>& displays) const;
};

// One frozen display image.
struct CapturedFrame {
    QImage image;
    std::uint32_t screenID = 0;
    Size logicalSize;
};

// One window another program shows, as the window list offers it.
struct CaptureWindow {
    std::uint32_t id = 0;
    std::string title;
    Rect frame;
    std::int32_t ownerPID = 0;

    bool operator==(const CaptureWindow&) const = default;
};

// The display under a point: the first whose frame holds it, else none. A frame holds its left and
// bottom edges (the larger y) but not its right and top ones, so a pointer on the border between two
// stacked displays belongs to the upper one.
const CaptureDisplayState* displayContaining(const std::vector<CaptureDisplayState>& displays, Point point);

} // namespace zavo
