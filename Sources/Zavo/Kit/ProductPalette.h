#pragma once

#include "Document/InkColor.h"

#include <QColor>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

namespace zavo {

// The colours the interface kit draws with, in the light and the dark appearance. A widget is dark when
// the window colour of its palette is dark; `applyAppearance` gives a window the palette of either.
struct ProductColors {
    QColor label;
    QColor secondaryLabel;
    QColor quaternaryLabel;
    QColor separator;
    QColor control; // hover and pressed fill of flat buttons
    QColor controlBackground;
    QColor disabledControlText;
    QColor systemBlue;
    QColor background; // page background
    QColor surface;    // cards and panels

    static ProductColors forAppearance(bool dark);
};

class ProductPalette {
public:
    static bool dark(const QWidget* widget);
    static ProductColors colors(const QWidget* widget) { return ProductColors::forAppearance(dark(widget)); }
    // Sets the palette of `widget` (and so of its children) to the light or dark appearance.
    static void applyAppearance(QWidget* widget, bool dark);
    // `base` with the colours of the light or dark appearance (what `applyAppearance` gives a window).
    static QPalette appearancePalette(QPalette base, bool dark);

    // The page background: the plain fill of the appearance within `dirty`, and the blue glow that fades
    // downward over the top 260 points of `bounds`.
    static void drawBackground(QPainter& painter, const QRectF& bounds, const QRectF& dirty, bool dark);

    // The accent colour of command buttons: "interfaceAccentHex" read as six hexadecimal digits, the
    // product blue when absent, the system blue when the text is not a colour.
    static QColor accent(const std::optional<QString>& preference, bool dark);
    static constexpr const char* defaultAccentHex = "#1768F3";

    // The system's increase-contrast setting has no Linux counterpart, so only the preference counts.
    static bool highContrast();
};

// The outline of rounded surfaces: inside `bounds` snapped inward to device pixels, inset by half the
// line width so the whole stroke stays inside; empty when the line is wider than the rectangle.
class ProductSurfaceStroke {
public:
    static QPainterPath path(const QRectF& bounds, qreal radius, qreal width, qreal devicePixelRatio);
};

} // namespace zavo
