#pragma once

#include "Document/ArrowGeometry.h"
#include "Foundation/Geometry.h"

#include <optional>
#include <vector>

namespace zavo {

struct Mark;

// The path a mark's stroke follows and the heads of an arrow, before they are cut into segments.
struct StrokePath {
    std::vector<Point> points;
    std::optional<arrow::Head> endHead;
    std::optional<arrow::Head> startHead;
};

StrokePath strokePath(const Mark& mark);

} // namespace zavo
