#include "Rendering/TextLayout.h"

#include "Rendering/FontAliases.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

constexpr double layoutLimit = 100000;

// A device of 72 dots per inch: fonts resolved against it measure in points, one point per unit.
const QPaintDevice& pointDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

// Line breaks of any platform become the one separator the layout engine breaks on.
QString layoutText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar c : {QChar('\n'), QChar('\r'), QChar(QChar::ParagraphSeparator)})
        out.replace(c, QChar::LineSeparator);
    return out;
}

// Breaks the text into lines of at most `width`, stacked from y = 0 with the font's leading; the
// result is the widest line and the total height.
Size layOut(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

Size measure(const QString& text, const InkStyle& style, double width) {
    QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    if (measured.endsWith(QLatin1Char('\n')))
        measured += QLatin1Char(' ');
    QTextLayout layout(layoutText(measured), TextLayout::attributes(style).font,
                       &const_cast<QPaintDevice&>(pointDevice()));
    return layOut(layout, width);
}

InkStyle inPoints(const InkStyle& style) {
    InkStyle converted = style;
    const double s = style.decorationScale;
    converted.width /= s;
    converted.fontSize /= s;
    converted.mosaicBlockSize /= s;
    converted.decorationScale = 1;
    return converted;
}

} // namespace

double TextAttributes::strokePenWidth() const {
    return std::abs(strokeWidth) * font.pointSizeF() / 100;
}

TextAttributes TextLayout::attributes(const InkStyle& style, std::optional<InkColor> color) {
    TextAttributes attributes;
    attributes.font = style.font();
    attributes.foreground = color.value_or(style.color).toQColor();
    if (style.outline) {
        attributes.strokeColor = style.outlineColor.toQColor();
        attributes.strokeWidth =
            -100 * style.outlineWidth * style.decorationScale / style.effectiveFontSize();
    }
    return attributes;
}

Size TextLayout::size(const QString& text, const InkStyle& style, std::optional<double> width) {
    if (style.usesPixelMetrics) {
        const double s = style.decorationScale;
        const InkStyle points = inPoints(style);
        const double boxWidth =
            width && std::isfinite(*width) && *width > 0 ? std::min(*width, layoutLimit) / s : layoutLimit;
        const Size measured = measure(text, points, boxWidth);
        const double w = width ? boxWidth : std::max(1.0, std::ceil(measured.width) + 2);
        const double h = std::max(1.25 * points.fontSize, std::ceil(measured.height) + 2);
        return {w * s, h * s};
    }
    const double s = style.decorationScale;
    double boxWidth = layoutLimit;
    if (width && std::isfinite(*width) && *width >= 1 && *width < layoutLimit)
        boxWidth = *width;
    const Size measured = measure(text, style, boxWidth);
    const double w = width ? boxWidth : std::max(1.0, std::ceil(measured.width) + 2 * s);
    const double h = std::max(1.25 * style.fontSize, std::ceil(measured.height) + 2 * s);
    return {w, h};
}

void TextLayout::draw(QPainter& painter, const QString& text, const TextAttributes& attributes,
                      const Rect& box) {
    QTextLayout layout(layoutText(text), attributes.font, &const_cast<QPaintDevice&>(pointDevice()));
    layOut(layout, box.width());
    const QPointF origin(box.minX(), box.minY());
    painter.save();
    if (!attributes.strokeColor) {
        painter.setPen(attributes.foreground);
        layout.draw(&painter, origin);
        painter.restore();
        return;
    }
    QPainterPath glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const auto indexes = run.glyphIndexes();
        const auto positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs.addPath(font.pathForGlyph(indexes[i]).translated(positions[i] + origin));
    }
    glyphs.setFillRule(Qt::WindingFill);
    painter.fillPath(glyphs, attributes.foreground);
    QPen pen(*attributes.strokeColor, attributes.strokePenWidth());
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(glyphs, pen);
    painter.restore();
}

} // namespace zavo
