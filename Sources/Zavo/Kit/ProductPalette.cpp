/*
 * Supplies the colours, page background and card outline that the kit's widgets draw with.
 * Everything starts from the two colour sets in forAppearance: appearancePalette writes one into a
 * QPalette, and dark later reads the window colour back from a widget to tell which set applies.
 * No appearance flag is stored, so the palette itself carries the state from a window to its
 * children. The outline path is plain geometry and knows nothing of colours.
 */
#include "Kit/ProductPalette.h"

#include "Document/InkColorHex.h"
#include "Kit/KitServices.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zavo {

// The values fill the struct by position, so their order must match the field declarations; moving
// a field without moving its value in both sets swaps colours silently. The fourth number is the
// alpha out of 255, so 217 is about 85 percent.
ProductColors ProductColors::forAppearance(bool dark) {
    if (dark) {
        return {QColor(255, 255, 255, 217),
                QColor(255, 255, 255, 140),
                QColor(255, 255, 255, 26),
                QColor(70, 74, 84),
                QColor(255, 255, 255, 26),
                QColor(30, 30, 30),
                QColor(255, 255, 255, 64),
                QColor(10, 132, 255),
                QColor::fromRgbF(0.07f, 0.09f, 0.13f),
                QColor::fromRgbF(0.13f, 0.16f, 0.21f)};
    }
    return {QColor(0, 0, 0, 217),  QColor(0, 0, 0, 128), QColor(0, 0, 0, 26),
            QColor(200, 200, 206), QColor(0, 0, 0, 18),  QColor(255, 255, 255),
            QColor(0, 0, 0, 64),   QColor(0, 122, 255),  QColor::fromRgbF(0.96f, 0.97f, 0.99f),
            QColor(255, 255, 255)};
}

bool ProductPalette::dark(const QWidget* widget) {
    // The page backgrounds lie far from the threshold: the dark one has a lightness of about 26,
    // the light one about 249. A null widget counts as light.
    return widget && widget->palette().color(QPalette::Window).lightness() < 128;
}

void ProductPalette::applyAppearance(QWidget* widget, bool dark) {
    widget->setPalette(appearancePalette(widget->palette(), dark));
}

// Works on a copy of the palette passed in, so roles not set here keep their values.
QPalette ProductPalette::appearancePalette(QPalette palette, bool dark) {
    const ProductColors c = ProductColors::forAppearance(dark);
    const QColor text = dark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    palette.setColor(QPalette::Window, c.background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, c.controlBackground);
    palette.setColor(QPalette::AlternateBase, c.surface);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, c.surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, c.controlBackground);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, c.secondaryLabel);
    palette.setColor(QPalette::Highlight, c.systemBlue);
    // Setting a role without a group writes it for all groups, so the disabled colours must come
    // after the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledControlText);
    palette.setColor(QPalette::Disabled, QPalette::Text, c.disabledControlText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, c.disabledControlText);
    return palette;
}

void ProductPalette::drawBackground(QPainter& painter, const QRectF& bounds, const QRectF& dirty, bool dark) {
    painter.save();
    // The glow band is 260 high even when the bounds are shorter; the clip cuts off what would
    // spill out.
    painter.setClipRect(bounds);
    painter.fillRect(dirty.intersected(bounds), ProductColors::forAppearance(dark).background);
    QColor blue = ProductColors::forAppearance(dark).systemBlue;
    const QRectF band(bounds.left(), bounds.top(), bounds.width(), 260);
    QLinearGradient glow(band.topLeft(), band.bottomLeft());
    // Both stops use the same blue and differ only in alpha, so the glow fades without changing
    // hue: 0.055 at the top, about half that at 130, nothing at 260.
    blue.setAlphaF(0.055f);
    glow.setColorAt(0, blue);
    blue.setAlphaF(0);
    glow.setColorAt(1, blue);
    painter.fillRect(band, glow);
    painter.restore();
}

QColor ProductPalette::accent(const std::optional<QString>& preference, bool dark) {
    const auto color = inkColorFromHex(preference.value_or(QString::fromLatin1(defaultAccentHex)), 1);
    return color ? color->toQColor() : ProductColors::forAppearance(dark).systemBlue;
}

bool ProductPalette::highContrast() {
    return KitServices::current().boolForKey(QString::fromLatin1(KitKeys::highContrast));
}

// At a ratio of 1.5, a right edge of 100.5 is 150.75 device pixels, floored to 150 and so 100.
// With a left edge of 0 and a line of 1, the path then runs from 0.5 to 99.5.
QPainterPath ProductSurfaceStroke::path(const QRectF& bounds, qreal radius, qreal width,
                                        qreal devicePixelRatio) {
    const qreal scale = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const qreal left = std::ceil(bounds.left() * scale) / scale;
    const qreal top = std::ceil(bounds.top() * scale) / scale;
    const qreal right = std::floor(bounds.right() * scale) / scale;
    const qreal bottom = std::floor(bounds.bottom() * scale) / scale;
    // Bounds thinner than a device pixel can snap to a right edge left of the left one; such a
    // size becomes zero instead of negative.
    const QRectF aligned(left, top, std::max<qreal>(0, right - left), std::max<qreal>(0, bottom - top));
    QPainterPath path;
    // Written as a negated test so that a NaN width also gives the empty path, with which the
    // caller draws nothing.
    if (!(width <= aligned.width() && width <= aligned.height()))
        return path;
    const qreal half = width / 2;
    const qreal corner = std::max<qreal>(0, radius - half);
    path.addRoundedRect(aligned.adjusted(half, half, -half, -half), corner, corner);
    return path;
}

} // namespace zavo
