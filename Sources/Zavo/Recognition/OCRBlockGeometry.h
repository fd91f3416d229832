#pragma once

#include "Foundation/Geometry.h"

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Where the chips of the recognised-blocks page stand, how big the sheet is, how far it zooms and which
// page it shows: pure functions of sizes, so that the widgets only call them.
namespace zavo {

namespace OCRBlockTextGeometry {
// The part of a spatial chip that its text is fitted into: a small inset on the left (where the chip's
// rounded edge is) and less on the right.
Rect spatialRect(const Rect& r);
} // namespace OCRBlockTextGeometry

namespace OCRBlockGeometry {

// Outer margin of the sheet and the space between chips.
inline constexpr double margin = 8;
// Chips without a box: the system font size and the bounds of their width and height.
inline constexpr double chipFontSize = 15;
inline constexpr double chipMinimumWidth = 70;
inline constexpr double chipMinimumHeight = 36;
inline constexpr double chipWidthFloor = 80;
inline constexpr double chipWidthCeiling = 340;
// Room beside and around the text of a chip that shows its check symbol.
inline constexpr double chipHorizontalPadding = 38;
inline constexpr double chipVerticalPadding = 16;
// Spatial chips: the font is this share of the box height, never above the largest size.
inline constexpr double spatialFontShare = 0.82;
inline constexpr double spatialLargestFont = 80;
inline constexpr double minimumSheetHeight = 48;
// No side of the sheet grows past this, whatever the image's shape and zoom: a widget cannot be larger
// and chips beyond its edge could not be seen or clicked.
inline constexpr double largestSheetSide = 16'000'000;

// The block's box as far as it lies on the image, or none when it is absent, not a number, empty, or
// wholly outside the image.
std::optional<Rect> usableImageBox(const std::optional<Rect>& normalizedBounds);
// A recognised image's size that the sheet can be scaled to: finite and positive both ways.
bool usableSourceSize(const std::optional<Size>& sourceSize);

// What arranging needs to know of one chip.
struct ChipInput {
    std::optional<Rect> normalizedBounds;
    std::int64_t lineIndex = 0;
};

// How arranging measures a chip's title with the chip font: the width of the title set as one line at
// a font size (the larger of its advance and its drawn glyphs), and the size of the title wrapped to a
// width at the 15-point font.
struct ChipMeasurer {
    std::function<double(std::size_t index, double fontSize)> lineWidth;
    std::function<Size(std::size_t index, double width)> wrappedSize;
};

struct ChipPlacement {
    Rect frame;
    // True when the chip stands at its image box (its text is then fitted, not wrapped).
    bool spatial = false;
    double fontSize = chipFontSize;
};

struct Arrangement {
    std::vector<ChipPlacement> chips;
    // True when the image boxes are used; false for rows of chips in reading order.
    bool spatial = false;
    double height = minimumSheetHeight;
};

// Places the chips on a sheet `viewWidth` wide: at their image boxes when the source size is usable and
// some chip has a usable box (the image drawn `imageWidth` wide, or fitted to the sheet when absent),
// otherwise in wrapped rows, a new row for each recognised line.
Arrangement arrange(const std::vector<ChipInput>& chips, const std::optional<Size>& sourceSize,
                    const std::optional<double>& imageWidth, double viewWidth, const ChipMeasurer& measure);

// ---- zoom

inline constexpr double smallestZoom = 0.05;
inline constexpr double largestZoom = 8;
inline constexpr double zoomInFactor = 1.25;
inline constexpr double zoomOutFactor = 0.8;

// The zoom at which the image fills the visible width less the sheet's margins.
double fitZoom(double contentWidth, double sourceWidth);
// The zoom shown: the user's, else the fit zoom, else 1 when there is no usable source size.
double currentZoom(const std::optional<double>& explicitZoom, const std::optional<double>& fit);
// The user's zoom after a zoom step, kept between 5 % and 800 % widened to include the fit zoom.
double zoomedBy(double zoom, double factor, double fit);

struct ZoomControls {
    bool fitEnabled = false;
    bool fitSelected = false;
    bool zoomOutEnabled = false;
    bool zoomInEnabled = false;
    QString label;
};
ZoomControls zoomControls(bool spatialAvailable, const std::optional<double>& explicitZoom, double fit,
                          double zoom);

struct SheetSize {
    double width = 0;
    // How wide the image is drawn; none = fitted to the sheet.
    std::optional<double> imageWidth;
};
// The sheet's width: the visible width, or wider when the user zoomed the image past it.
SheetSize sheetSize(double contentWidth, const std::optional<Size>& sourceSize, bool spatialAvailable,
                    const std::optional<double>& explicitZoom);

// ---- pages

inline constexpr int pageSize = 100;

int pageCount(qsizetype blockCount);
int clampedPage(int page, qsizetype blockCount);
// The first block of the page and how many follow it on the page.
struct PageRange {
    qsizetype first = 0;
    qsizetype count = 0;
};
PageRange pageRange(int page, qsizetype blockCount);
// "2 / 3": the page from 1 and the page count; also the selected count over the block count.
QString fraction(qsizetype part, qsizetype whole);

// ---- keyboard

enum class KeyCommand { none, selectAll, copy };
// Ctrl-A selects every block and Ctrl-C copies, with Shift or without; never with Alt or Super. A layout
// whose keys type no Latin letters (Thai, say) gives the keys by where they stand: `position` is the
// stored key code of the pressed key's place on the keyboard, when known.
KeyCommand keyCommand(int key, Qt::KeyboardModifiers modifiers,
                      std::optional<std::uint32_t> position = std::nullopt);

} // namespace OCRBlockGeometry
} // namespace zavo
