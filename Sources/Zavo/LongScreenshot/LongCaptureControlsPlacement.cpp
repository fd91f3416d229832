#include "LongScreenshot/LongCaptureControlsPlacement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zavo {

namespace {

// `start` moved into [low, high - length], or to `low` when the length does not fit.
int clampStart(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

QRect centredOn(QSize size, const QRect& area) {
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

enum class Side { left, right, above, below };

// The part of `display` on one side of `region`, `gap` away from it.
QRect strip(Side side, const QRect& region, const QRect& display, int gap) {
    const int left = display.x();
    const int top = display.y();
    const int right = display.x() + display.width();
    const int bottom = display.y() + display.height();
    switch (side) {
    case Side::left:
        return QRect(left, top, region.x() - gap - left, display.height());
    case Side::right:
        return QRect(region.x() + region.width() + gap, top, right - (region.x() + region.width() + gap),
                     display.height());
    case Side::above:
        return QRect(left, top, display.width(), region.y() - gap - top);
    case Side::below:
        return QRect(left, region.y() + region.height() + gap, display.width(),
                     bottom - (region.y() + region.height() + gap));
    }
    return {};
}

// A window of `size` on `side` of the region, against it (or against the display's edge on that side when
// `againstEdge`), centred on the region across, whole on the display.
QRect placeOn(Side side, QSize size, const QRect& region, const QRect& display, int gap, bool againstEdge) {
    const int displayRight = display.x() + display.width();
    const int displayBottom = display.y() + display.height();
    int x = region.x() + (region.width() - size.width()) / 2;
    int y = region.y() + (region.height() - size.height()) / 2;
    switch (side) {
    case Side::left:
        x = againstEdge ? display.x() : region.x() - gap - size.width();
        break;
    case Side::right:
        x = againstEdge ? displayRight - size.width() : region.x() + region.width() + gap;
        break;
    case Side::above:
        y = againstEdge ? display.y() : region.y() - gap - size.height();
        break;
    case Side::below:
        y = againstEdge ? displayBottom - size.height() : region.y() + region.height() + gap;
        break;
    }
    return QRect(clampStart(x, size.width(), display.x(), displayRight),
                 clampStart(y, size.height(), display.y(), displayBottom), size.width(), size.height());
}

bool atLeast(QSize size, QSize minimum) {
    return size.width() >= minimum.width() && size.height() >= minimum.height();
}

} // namespace

QRect LongCaptureControlsPlacement::frame(QSize preferred, QSize minimum, QSize smallest, const QRect& region,
                                          const QRect& regionDisplay, const QList<QRect>& otherDisplays) {
    constexpr std::array sides{Side::right, Side::left, Side::below, Side::above};
    // Beside the region, on the side that leaves the window largest.
    const auto besideRegion = [&](QSize least) -> std::optional<QRect> {
        std::optional<QRect> best;
        for (const Side side : sides) {
            const QRect room = strip(side, region, regionDisplay, gap);
            if (room.width() <= 0 || room.height() <= 0)
                continue;
            const QSize size = preferred.boundedTo(room.size());
            if (!atLeast(size, least))
                continue;
            if (!best || size.width() * size.height() > best->width() * best->height())
                best = placeOn(side, size, region, regionDisplay, gap, false);
        }
        return best;
    };
    // Beside it whole, else whole on another display, where nothing of the region is; then the same
    // down to the least size.
    const auto elsewhere = [&](QSize least) -> std::optional<QRect> {
        for (const QRect& display : otherDisplays) {
            const QSize size = preferred.boundedTo(display.size());
            if (atLeast(size, least))
                return centredOn(size, display);
        }
        return std::nullopt;
    };
    for (const QSize least : {preferred, minimum}) {
        if (const auto beside = besideRegion(least))
            return *beside;
        if (const auto other = elsewhere(least))
            return *other;
    }
    // Its compact form beside the region: what is scrolled stays in sight. Over a wide region that is
    // the strip above or below it, as long as the commands fit.
    const QSize compactLeast = minimum.boundedTo(smallest);
    if (const auto beside = besideRegion(compactLeast))
        return *beside;
    // No room anywhere: the compact form against the display's edge on the side of the region with the
    // most room, so that it covers as little of the region as it can.
    const QSize size = compactLeast.boundedTo(regionDisplay.size());
    Side roomiest = sides.front();
    int most = -1;
    for (const Side side : sides) {
        const QRect room = strip(side, region, regionDisplay, 0);
        const bool across = side == Side::left || side == Side::right;
        const int extent = across ? room.width() : room.height();
        const int length = across ? size.width() : size.height();
        // The share of the window's own length left clear of the region.
        const int clear = std::min(extent, length) * 1000 / std::max(1, length);
        if (clear > most) {
            most = clear;
            roomiest = side;
        }
    }
    return placeOn(roomiest, size, region, regionDisplay, 0, true);
}

int LongCaptureControlsPlacement::rowsShown(int height, int base, const QList<int>& optional, int spacing) {
    int shown = 0;
    int used = base;
    for (const int row : optional) {
        used += spacing + row;
        if (used > height)
            break;
        ++shown;
    }
    return shown;
}

} // namespace zavo
