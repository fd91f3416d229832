#pragma once

#include "Foundation/Geometry.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace zavo {

// The texts typed into the two past-action editors and the values they stand for. Pure functions, so
// the acceptance rules are checked without a dialog.
namespace historyEditorInput {

// The four fields of the crop editor (x, y, width, height), read as entered: a field that is not a
// decimal number (surrounding spaces included) is skipped. A rectangle only when four finite numbers
// result with x, y >= 0 and width, height > 0.
std::optional<Rect> cropRectangle(const QStringList& fields);

// What the selection editor accepted: whole pixels and a ratio (none when free).
struct Selection {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<double> ratio;
};

// The selection editor's fields: four whole numbers (trimmed) with x, y >= 0 and width, height >= 1,
// and a ratio text that is empty (free) or "w:h" with h > 0 and w / h finite within 0.01 ... 100.
std::optional<Selection> selection(const QStringList& fields, const QString& ratioText);

// The field texts the editors start with.
QStringList cropFields(const Rect& rectangle);
QStringList selectionFields(const Rect& region, Size pixelScale);
// Empty for a free ratio, else the ratio written as "%.8g:1".
QString ratioField(std::optional<double> ratio);

} // namespace historyEditorInput

} // namespace zavo
