#include "TextBlocks/GraphemeClusters.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace zavo {

std::vector<Utf16Range> graphemeClusters(const QString& text) {
    std::vector<Utf16Range> clusters;
    if (text.isEmpty())
        return clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        clusters.push_back({start, next - start});
        start = next;
    }
    return clusters;
}

char32_t firstScalar(const QString& text, std::int64_t location) {
    if (location < 0 || location >= text.size())
        return 0;
    const QChar unit = text.at(location);
    if (unit.isHighSurrogate() && location + 1 < text.size() && text.at(location + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(location + 1));
    return unit.unicode();
}

bool isWhitespaceCharacter(char32_t scalar) {
    // Qt's space test covers the separators (Zs, Zl, Zp) and the controls TAB...CR and NEL, which is the
    // Unicode White_Space set.
    return QChar::isSpace(scalar);
}

} // namespace zavo
