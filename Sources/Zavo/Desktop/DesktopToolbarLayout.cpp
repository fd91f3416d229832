/*
 * Works out the toolbar panel's width, height and origin, the breaking of controls into rows, and
 * the new frame of a resized sticker. Each function depends on its arguments and the header's
 * constants alone, so they can be called in any order. The nesting of the min and max calls
 * carries the rules: where two limits contradict each other, the outermost one wins.
 */
#include "Desktop/DesktopToolbarLayout.h"

#include <algorithm>

namespace zavo::DesktopToolbarLayout {

double panelWidth(bool sidebar, bool compact, double visibleWidth) {
    const double target = sidebar ? sidebarWidth : compact ? compactWidth : fullWidth;
    // The minimum is applied last, so it beats the margins: compact on a 500-point frame gives
    // 476, but on a 190-point frame 180 rather than 166.
    return std::max(std::min(target, visibleWidth - 2 * screenMargin), minimumWidth);
}

double pausedWidth(double actionsWidth, double visibleWidth) {
    const double wanted = std::max(actionsWidth + 16, 192.0);
    return std::max(std::min(wanted, visibleWidth - 2 * screenMargin), minimumWidth);
}

double panelHeight(double fittingHeight, double extra, double visibleHeight) {
    return std::min(std::max(fittingHeight + extra, minimumHeight),
                    std::max(visibleHeight - 2 * screenMargin, minimumHeight));
}

std::vector<std::size_t> flowRows(const std::vector<double>& widths, double available, double spacing) {
    std::vector<std::size_t> starts;
    double running = 0;
    for (std::size_t index = 0; index < widths.size(); ++index) {
        const bool rowEmpty = starts.empty() || starts.back() == index;
        // With widths 100, 100, 100, spacing 8 and 220 available, the second view ends at 208 and
        // stays; the third would end at 316 and starts a row, so the answer is 0, 2.
        if (starts.empty() || (!rowEmpty && available < running + spacing + widths[index])) {
            starts.push_back(index);
            running = widths[index];
            continue;
        }
        running += spacing + widths[index];
    }
    return starts;
}

QPointF rescueOrigin(bool sidebar, const QRectF& visible, const QSizeF& size) {
    if (sidebar)
        return {visible.left() + screenMargin, visible.top() + screenMargin};
    return {visible.center().x() - size.width() / 2, visible.bottom() - size.height() - screenMargin};
}

std::optional<QRectF> mostOverlapped(const std::vector<QRectF>& visibleFrames, const QRectF& panel) {
    if (visibleFrames.empty())
        return std::nullopt;
    const auto area = [&](const QRectF& frame) {
        const QRectF overlap = frame.intersected(panel);
        return overlap.isEmpty() ? 0.0 : overlap.width() * overlap.height();
    };
    QRectF best = visibleFrames.front();
    double bestArea = area(best);
    for (std::size_t index = 1; index < visibleFrames.size(); ++index)
        if (const double candidate = area(visibleFrames[index]); candidate > bestArea) {
            best = visibleFrames[index];
            bestArea = candidate;
        }
    return best;
}

QPointF keptInside(const QRectF& visible, const QRectF& panel) {
    // A panel taller than the frame keeps its bottom edge on screen, as one wider keeps its left edge.
    return {std::max(visible.left(), std::min(panel.left(), visible.right() - panel.width())),
            std::min(visible.bottom() - panel.height(), std::max(panel.top(), visible.top()))};
}

QRectF resizedSticker(const QRectF& frame, double factor, const QSizeF& display) {
    const double w = frame.width();
    const double h = frame.height();
    if (w <= 0 || h <= 0 || display.isEmpty())
        return frame;
    // The cap of 1 keeps the bound from enlarging a sticker already under 8 points. A shorter side
    // of 9 at factor 0.8 gives 8/9, so it stops at 8.
    const double bound = std::min(8 / std::min(w, h), 1.0);
    // The display's limits come last and so win over the bound.
    const double scale = std::min({std::max(factor, bound), display.width() / w, display.height() / h});
    const double width = w * scale;
    const double height = h * scale;
    const QPointF centre = frame.center();
    const double x = std::max(0.0, std::min(centre.x() - width / 2, display.width() - width));
    const double y = std::max(0.0, std::min(centre.y() - height / 2, display.height() - height));
    return {x, y, width, height};
}

} // namespace zavo::DesktopToolbarLayout
