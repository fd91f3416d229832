#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

class QPainter;

namespace zavo {
struct Mark;
class Scene;
} // namespace zavo

// A window that nothing blends with what lies below (an overlay cut to its pixels without a compositing
// manager) shows each of its pixels wholly or not at all. These turn drawn pixels into such pixels: an
// edge pixel is in when at least half of it is covered, in the colour it would have at full strength; a
// translucent one is in or out after an ordered pattern of its strength, so that what lies below shows
// between the pixels that are in.
namespace zavo::unblendedInk {

// How many of the 16 cells of the pattern a strength of 0 to 1 fills. Anything above nothing fills at
// least one, so that a faint mark never disappears.
int filledCells(double strength);
// Whether the cell of the pattern at (x, y) is filled when `cells` of the 16 are: 8 make a checkerboard,
// 4 one cell in every two by two.
bool fills(int cells, int x, int y);

// One pixel as such a window shows it: transparent or opaque. `drawn` is the pixel as drawn, `full` the
// same pixel drawn at full strength (every colour opaque), both premultiplied; (x, y) is its cell of the
// pattern.
QRgb pixel(QRgb drawn, QRgb full, int x, int y);

// `pixel` over every pixel of `drawn` (premultiplied, changed in place). A null `full` means `drawn` is at
// full strength already. Each cell of the pattern is `cell` pixels square, and the image's top-left pixel
// lies `origin` pixels from the pattern's.
void apply(QImage& drawn, const QImage& full, QPoint origin, int cell);

// Makes every square of `cell` pixels (aligned to `origin`, as above) wholly painted or wholly empty: the
// empty pixels of a square that has some painted take the colour of one of them. A window whose shape is
// given in whole squares then shows none of its empty pixels.
void fillCells(QImage& image, QPoint origin, int cell);

// The mark with every colour opaque and no opacity of its own: what it covers, in the colours it covers
// it with.
Mark atFullStrength(const Mark& mark);
// Whether the mark draws anything weaker than full strength (a highlighter always does).
bool isTranslucent(const Mark& mark);
// Draws the mark as the renderer does, at full strength: a highlighter without its own opacity.
void drawAtFullStrength(const Mark& mark, QPainter& context);

// The scene as such a window shows it, drawn into `context`'s bitmap: each object is decided alone, so
// that a translucent one over another leaves the lower one's pixels between its own, while objects at
// full strength are decided together. The pattern's cells are `cell` pixels square, anchored `origin`
// pixels before the bitmap's top-left. A painter on anything but a bitmap draws the scene as the renderer
// does.
void drawScene(const Scene& scene, QPainter& context, QPoint origin, int cell) noexcept;

} // namespace zavo::unblendedInk
