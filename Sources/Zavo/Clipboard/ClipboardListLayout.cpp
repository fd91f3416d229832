/*
 * Turns cell sizes and content widths into frames and stacking decisions for the list, its action
 * bar and its adaptive controls.
 */
#include "Clipboard/ClipboardListLayout.h"

#include <algorithm>
#include <cmath>

namespace zavo::ClipboardListLayout {

QRectF checkboxFrame(QSizeF cell) {
    // Growth beyond the normal row moves the box down: it starts at 24 in a 76 high cell and at 74
    // in a 126 high one, the same 50 by which recordCellFrames moves the content.
    return {0, std::max(cell.height() - rowHeight, 0.0) + 24, cell.width(), 28};
}

RecordCellFrames recordCellFrames(QSizeF cell, bool hostsActions) {
    const double w = std::max(cell.width() - 16, 1.0);
    RecordCellFrames frames;
    if (hostsActions)
        frames.actions = QRectF(8, 4, w, actionBarHeight);
    frames.content = QRectF(8, hostsActions ? 58 : 8, w, 60);
    return frames;
}

QList<QRectF> actionFrames(const QList<double>& contentWidths, bool largeControls) {
    const double height = largeControls ? 40 : 34;
    QList<QRectF> frames;
    double x = 0;
    for (double content : contentWidths) {
        // Rounding up keeps fractional text widths from being cut: contents of 50.2 and 30 give x
        // 0, width 51, then x 59, width 30.
        const double width = std::ceil(content);
        frames.append(QRectF(x, (actionBarHeight - height) / 2, width, height));
        x += width + actionSpacing;
    }
    return frames;
}

bool adaptiveRowIsVertical(double width, const QList<double>& contentWidths, double spacing) {
    if (width <= 0)
        return false;
    // The count is signed, so an empty list yields -1 here and is clamped to no spacing.
    double total = spacing * std::max<qsizetype>(contentWidths.size() - 1, 0);
    for (double w : contentWidths)
        total += w;
    // One unit of tolerance absorbs rounding: a total of 200 still fits side by side at 199.
    return width + 1 < total;
}

bool filterShowsPicker(double width, const QList<double>& segmentLabelWidths) {
    double needed = 0;
    for (double w : segmentLabelWidths)
        needed += std::ceil(w) + 24;
    return width + 1 < needed;
}

double wrappingCheckboxHeight(double normalHeight, double wrappedTitleHeight) {
    return std::max(normalHeight, std::ceil(wrappedTitleHeight) + 4);
}

double wrappingCheckboxTitleWidth(double width, double normalWidth) {
    return std::max((width > 0 ? width : normalWidth) - 22, 1.0);
}

} // namespace zavo::ClipboardListLayout
