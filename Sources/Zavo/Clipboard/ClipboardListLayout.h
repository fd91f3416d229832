#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace zavo {

// Where things stand in the clipboard window's list and its small adaptive controls. Pure functions of
// sizes, so that painting, hit testing and the tests read one placement.
namespace ClipboardListLayout {

inline constexpr double rowHeight = 76;
inline constexpr double inlineActionRowHeight = 126;
inline constexpr double rowSpacing = 2;
inline constexpr double checkColumnWidth = 30;
inline constexpr double actionBarHeight = 42;
inline constexpr double actionSpacing = 8;
inline constexpr double iconWidth = 28;
inline constexpr double iconHeight = 30;
inline constexpr double contentSpacing = 10;

inline double rowHeightFor(bool hostsActions) {
    return hostsActions ? inlineActionRowHeight : rowHeight;
}

// The check box in a check cell of the given size: it stays beside the record content when the row grows.
QRectF checkboxFrame(QSizeF cell);

struct RecordCellFrames {
    std::optional<QRectF> actions;
    QRectF content;
};
RecordCellFrames recordCellFrames(QSizeF cell, bool hostsActions);

// Frames of the action bar's buttons, given the content widths of the visible ones, in order.
QList<QRectF> actionFrames(const QList<double>& contentWidths, bool largeControls);

// Whether an adaptive row of controls whose content widths are given stacks them vertically at `width`;
// a row without a width yet lays them side by side.
bool adaptiveRowIsVertical(double width, const QList<double>& contentWidths, double spacing);

// Whether the filter shows its pop-up instead of its segments, for the label widths of the segments.
bool filterShowsPicker(double width, const QList<double>& segmentLabelWidths);

// Height of the wrapping check box: its normal height, or its title laid out at its width plus 4.
double wrappingCheckboxHeight(double normalHeight, double wrappedTitleHeight);
// The width at which the check box's title is laid out (the box and its gap take 22).
double wrappingCheckboxTitleWidth(double width, double normalWidth);

} // namespace ClipboardListLayout
} // namespace zavo
