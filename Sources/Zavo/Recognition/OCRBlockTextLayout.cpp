#include "Recognition/OCRBlockTextLayout.h"

#include "Rendering/FontAliases.h"
#include "TextBlocks/OCRTextBlock.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

// QTextLayout breaks lines only at the Unicode line separator; every other break character of the
// recognised or edited text (a CR LF pair being one) becomes one.
QString withLineSeparators(const QString& text, bool* hadBreak) {
    QString result;
    result.reserve(text.size());
    *hadBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreakCharacter(c.unicode())) {
            *hadBreak = true;
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            result.append(QChar::LineSeparator);
        } else {
            result.append(c);
        }
    }
    return result;
}

// Points per device-independent pixel of the default font resolution, learnt once from the font
// system: QFont takes fractional sizes only in points.
double pointsPerPixel() {
    static const double ratio = [] {
        QFont probe;
        probe.setPixelSize(1000);
        const double points = QFontInfo(probe).pointSizeF();
        return points > 0 ? points / 1000 : 0.75;
    }();
    return ratio;
}

} // namespace

QString OCRBlockTextLayout::withoutLineBreaks(const QString& text) {
    bool hadBreak = false;
    QString lines = withLineSeparators(text, &hadBreak);
    if (hadBreak)
        lines.remove(QChar::LineSeparator);
    return lines;
}

QFont OCRBlockTextLayout::systemFont(double size) {
    QFont font;
    font.setFamilies(fonts::fallbackFamilies());
    font.setPointSizeF(std::max(size, 0.01) * pointsPerPixel());
    font.setWeight(QFont::Normal);
    // Unhinted advances scale with the size, so a font shrunk by the ratio of two widths fits as measured.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

OCRBlockTextLayout::OCRBlockTextLayout(const QString& text, const QFont& font, double width, bool wrapping) {
    // Font engines here come in whole pixel sizes: a fitted size of 8.2 points would be set at 8. A
    // fractional size is laid out at a whole size of at least 24 and drawn scaled down, so that every size
    // is exact and widths scale with it (advances are rounded to 1/64 pixel, which adds up in small
    // text); whole sizes are drawn as they are.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() / pointsPerPixel();
    const double rounded = std::round(size);
    const int whole =
        std::abs(size - rounded) < 1e-6 ? std::max(1, int(rounded)) : std::max(24, int(std::ceil(size)));
    scale_ = size > 0 ? size / whole : 1;
    QFont engineFont(font);
    engineFont.setPixelSize(whole);

    bool hadBreak = false;
    auto layout = std::make_shared<QTextLayout>(withLineSeparators(text, &hadBreak), engineFont);
    wrapped_ = wrapping || hadBreak;
    QTextOption option;
    option.setWrapMode(wrapped_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const double lineWidth = wrapped_ ? std::max(width, 1.0) / scale_ : 1e7;
    double y = 0, widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        if (!wrapped_)
            break;
    }
    layout->endLayout();
    typographicWidth_ = widest * scale_;
    height_ = y * scale_;
    // A run's own bounding rectangle, as the layout fills it in, is the advance box of its line; what is
    // drawn is each glyph's outline box at its position.
    QRectF ink;
    for (const QGlyphRun& run : layout->glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF bounds = raw.boundingRect(glyphs[i]).translated(positions[i]);
            if (!bounds.isEmpty())
                ink = ink.isNull() ? bounds : ink.united(bounds);
        }
    }
    if (!ink.isNull())
        ink_ = QRectF(ink.x() * scale_, ink.y() * scale_, ink.width() * scale_, ink.height() * scale_);
    layout_ = std::move(layout);
}

void OCRBlockTextLayout::draw(QPainter& painter, const QPointF& origin) const {
    painter.save();
    painter.translate(origin);
    painter.scale(scale_, scale_);
    layout_->draw(&painter, QPointF(0, 0));
    painter.restore();
}

} // namespace zavo
