#pragma once

#include <QColor>

namespace zavo::test::scrollpage {

// The page that zavo-e2e-scroll-page shows: rows of one colour each, no two alike, so that any strip of
// the page tells where in the page it was taken.
constexpr int rowHeight = 20;
constexpr int defaultRows = 400;
// Pixels the page moves per wheel click, whatever the desktop's own scrolling settings.
constexpr int defaultStep = 60;

// Distinct for the first 1024 rows: red walks every value once per 256 rows, blue counts the blocks.
inline QColor rowColour(int row) {
    return QColor((row * 53) % 256, (row * 97 + 64) % 256, 32 + 64 * ((row / 256) % 4));
}

} // namespace zavo::test::scrollpage
