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

QFont OCRBlockTextLayout::systemFont(double size) {
    QFont font;
    font.setFamilies(fonts::fallbackFamilies());
    font.setPointSizeF(std::max(size, 0.01) * pointsPerPixel());
    font.setWeight(QFont::Normal);
    return font;
}

OCRBlockTextLayout::OCRBlockTextLayout(const QString& text, const QFont& font, double width, bool wrapping) {
    bool hadBreak = false;
    auto layout = std::make_shared<QTextLayout>(withLineSeparators(text, &hadBreak), font);
    wrapped_ = wrapping || hadBreak;
    QTextOption option;
    option.setWrapMode(wrapped_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const double lineWidth = wrapped_ ? std::max(width, 1.0) : 1e7;
    double y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        typographicWidth_ = std::max(typographicWidth_, line.naturalTextWidth());
        if (!wrapped_)
            break;
    }
    layout->endLayout();
    height_ = y;
    // A run's own bounding rectangle, as the layout fills it in, is the advance box of its line; what is
    // drawn is each glyph's outline box at its position.
    for (const QGlyphRun& run : layout->glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF bounds = font.boundingRect(glyphs[i]).translated(positions[i]);
            if (!bounds.isEmpty())
                ink_ = ink_.isNull() ? bounds : ink_.united(bounds);
        }
    }
    layout_ = std::move(layout);
}

void OCRBlockTextLayout::draw(QPainter& painter, const QPointF& origin) const {
    layout_->draw(&painter, origin);
}

} // namespace zavo
