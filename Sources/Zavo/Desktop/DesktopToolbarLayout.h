#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace zavo {

// The desktop toolbar's sizes and placement as pure functions of sizes and screen frames, in points of
// the virtual desktop (y grows downwards).
namespace DesktopToolbarLayout {

constexpr double sidebarWidth = 310;
constexpr double compactWidth = 560;
constexpr double fullWidth = 980;
constexpr double minimumWidth = 180;
constexpr double minimumHeight = 90;
constexpr double screenMargin = 12;

// The panel width of a running session: the layout's width, no wider than the visible frame allows and
// never below 180.
double panelWidth(bool sidebar, bool compact, double visibleWidth);
// The panel width while paused, from the width of the Resume and End row.
double pausedWidth(double actionsWidth, double visibleWidth);
// The content height: the fitted height plus the layout's insets, at least 90 and at most the visible
// height less the margins (but never below 90).
double panelHeight(double fittingHeight, double extra, double visibleHeight);

// Splits views of the given widths into rows no wider than `available`; a view wider than that gets a row
// of its own. Answers the index of the first view of each row.
std::vector<std::size_t> flowRows(const std::vector<double>& widths, double available, double spacing);

// Where `rescue()` puts a panel of `size` on a screen with the visible frame `visible`.
QPointF rescueOrigin(bool sidebar, const QRectF& visible, const QSizeF& size);
// The visible frame the panel overlaps most (the first one on a tie or no overlap); none without frames.
std::optional<QRectF> mostOverlapped(const std::vector<QRectF>& visibleFrames, const QRectF& panel);
// The origin that keeps `panel` inside `visible`; a larger panel is aligned to its left and bottom edges.
QPointF keptInside(const QRectF& visible, const QRectF& panel);

// A sticker's frame made `factor` times as large ("Smaller" 0.8, "Larger" 1.25) on a display
// `display` points in size: it never shrinks below 8 points on its shorter side, always fits on the
// display, keeps its centre and is pushed inside the display.
QRectF resizedSticker(const QRectF& frame, double factor, const QSizeF& display);

} // namespace DesktopToolbarLayout

} // namespace zavo
