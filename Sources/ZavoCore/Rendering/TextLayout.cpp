#include "Rendering/TextLayout.h"

#include "Rendering/FontAliases.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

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

// The outlines of glyphs drawn outlined, remembered: the font engine loads and hints a glyph anew for
// each outline asked of it, and a tile of a large scene draws hundreds of outlined texts again at every
// edit near them. Outlines are kept by the font file's name table and the size, style and hinting it is
// drawn in, not by the font itself, so that no font engine outlives the application; added or removed
// application fonts empty the memory. Tiles are drawn on several threads.
class GlyphOutlines {
public:
    // `names`: the font's name table, read once for all the glyphs of a run.
    QPainterPath of(const QRawFont& font, const QByteArray& names, size_t namesHash, quint32 glyph) {
        const Key key{names,
                      namesHash,
                      font.pixelSize(),
                      int(font.weight()),
                      int(font.style()),
                      int(font.hintingPreference()),
                      glyph};
        const quint64 generation = fonts::databaseGeneration();
        {
            std::lock_guard hold(lock_);
            if (generation != generation_) {
                outlines_.clear();
                generation_ = generation;
            }
            if (const auto found = outlines_.constFind(key); found != outlines_.cend())
                return *found;
        }
        const QPainterPath outline = font.pathForGlyph(glyph);
        std::lock_guard hold(lock_);
        if (generation == generation_) {
            // A bound, not a policy: text in every size of many fonts stays far below it.
            if (outlines_.size() >= 50'000)
                outlines_.clear();
            outlines_.insert(key, outline);
        }
        return outline;
    }

private:
    struct Key {
        QByteArray names;
        size_t namesHash;
        qreal pixelSize;
        int weight, slant, hinting;
        quint32 glyph;
        bool operator==(const Key& other) const {
            return std::tie(namesHash, pixelSize, weight, slant, hinting, glyph, names) ==
                   std::tie(other.namesHash, other.pixelSize, other.weight, other.slant, other.hinting,
                            other.glyph, other.names);
        }
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.namesHash, key.pixelSize, key.weight, key.slant, key.hinting,
                              key.glyph);
        }
    };
    std::mutex lock_;
    QHash<Key, QPainterPath> outlines_;
    quint64 generation_ = 0;
};

GlyphOutlines& glyphOutlines() {
    static GlyphOutlines outlines;
    return outlines;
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
        // A font without tables (the box font that stands in at absurd sizes) is asked directly.
        const QByteArray names = font.fontTable("name");
        const size_t namesHash = qHash(names);
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QPainterPath outline = names.isEmpty()
                                             ? font.pathForGlyph(indexes[i])
                                             : glyphOutlines().of(font, names, namesHash, indexes[i]);
            glyphs.addPath(outline.translated(positions[i] + origin));
        }
    }
    glyphs.setFillRule(Qt::WindingFill);
    painter.fillPath(glyphs, attributes.foreground);
    QPen pen(*attributes.strokeColor, attributes.strokePenWidth());
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(glyphs, pen);
    painter.restore();
}

} // namespace zavo
