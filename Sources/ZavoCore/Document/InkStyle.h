#pragma once

#include "Document/InkColor.h"
#include "Document/ToolKinds.h"
#include "Foundation/Json.h"

#include <QFont>
#include <QString>
#include <optional>

namespace zavo {

// How a mark is drawn. Fields are in the order of their JSON keys.
struct InkStyle {
    InkColor color;
    double width = 0;
    double fontSize = 0;
    bool outline = false;
    QString fontName;
    bool bold = false;
    bool italic = false;
    bool filled = false;
    MosaicMode mosaicMode = MosaicMode::pixelate;
    // The size of one logical point in the style's units: 1 in points, the pixel scale in a
    // pixel-scaled scene. Decorations are multiples of it.
    double decorationScale = 1;
    // `width`, `fontSize` and `mosaicBlockSize` are in pixels.
    bool usesPixelMetrics = false;
    // Not the first case: a new style draws outline arrows.
    ArrowKind arrowKind = ArrowKind::outline;
    NumberKind numberKind = NumberKind::filled;
    InkColor outlineColor = InkColor::black();
    // In units of `decorationScale`.
    double outlineWidth = 3;
    double mosaicBlockSize = 12;
    // Opacity of the effect of mosaic and cover marks.
    double opacity = 1;
    // The locked width-to-height ratio of shapes, 0.01 to 100.
    std::optional<double> shapeAspectRatio;
    bool shapeAspectLocked = false;
    bool textBackgroundEnabled = false;
    InkColor textBackgroundColor = InkColor::white();
    double textBackgroundOpacity = 1;
    double textBackgroundPadding = 4;

    InkStyle(InkColor color, double width, double fontSize, bool outline, QString fontName);

    bool operator==(const InkStyle&) const = default;

    // Every key in declaration order; "shapeAspectRatio" only when there is a ratio.
    Json toJson() const;
    // Absent optional keys take the defaults above. Checks only the shape ratio, the text background and
    // the effect opacity; the rest is accepted as read and left to the callers' own validation.
    static InkStyle fromJson(const Json& value);

    // Geometry (InkStyleGeometry.cpp).

    // `decorationScale` with pixel metrics, 1 otherwise.
    double minimumFontSize() const;
    // `fontSize`, but not below the minimum.
    double effectiveFontSize() const;
    // The larger of 12 decoration units and four stroke widths.
    double arrowheadLength() const;
    // True without pixel metrics; with them, the sizes in points are finite, positive and at most 100000.
    bool hasValidPixelMetrics() const;
    // Every value finite and within what a saved project accepts of a style, so that remembering,
    // storing or applying the style can never make a document or the style store unreadable.
    bool isSafeStoredStyle() const;
    // The font of the text at the effective size. Stored names go through the font alias table; a name
    // that is neither known nor installed gives the system face, semibold.
    QFont font() const;
};

} // namespace zavo
