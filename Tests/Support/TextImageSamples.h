/*
 * Draws known text into a picture and scores a reading of it, so that a test can put a limit on
 * how far the reading strays. The two functions share no state and work from their arguments
 * alone.
 */
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace zavo::test {

// Lines of text drawn black on white, one under another, as a screen would show them.
inline QImage renderedLines(const QStringList& lines, const QString& family, int pixelSize = 28,
                            int width = 0) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int margin = pixelSize;
    const int lineHeight = metrics.height() * 3 / 2;
    // A positive width is taken as it stands: longer lines are cut off, not wrapped. Otherwise the
    // widest line and two margins decide.
    QImage image(width > 0 ? width : textWidth + 2 * margin,
                 2 * margin + lineHeight * static_cast<int>(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText places the baseline, so the ascent is added to keep the first line's top at the
    // margin.
    int y = margin + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(margin, y, line);
        y += lineHeight;
    }
    return image;
}

// Character error rate of `read` against `expected`, white space ignored: edit distance over the
// expected length, counted in code points.
inline double characterErrorRate(const QString& expected, const QString& read) {
    auto strip = [](const QString& text) {
        std::u32string kept;
        for (char32_t c : text.toStdU32String())
            if (!QChar::isSpace(c))
                kept.push_back(c);
        return kept;
    };
    const std::u32string a = strip(expected);
    const std::u32string b = strip(read);
    // One row of the edit distance table: after pass i, row[j] is the distance from the first i
    // characters of a to the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Kept because the next column needs this value of the previous pass as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // "ab" read as "ac" gives 1 / 2 = 0.5. Extra characters can push the rate above 1, and an
    // empty expectation counts as 0 or 1 to avoid dividing by zero.
    return a.empty() ? (b.empty() ? 0.0 : 1.0)
                     : static_cast<double>(row[b.size()]) / static_cast<double>(a.size());
}

} // namespace zavo::test
