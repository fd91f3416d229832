#include "Localization/LineWrapping.h"

#include <QTextBoundaryFinder>

namespace zavo {

namespace {

constexpr char16_t wordJoiner = u'\u2060';

enum class Opportunity { none, preferred, dictionary, mandatory };

bool isThaiLetter(QChar c) {
    return c.script() == QChar::Script_Thai && !c.isSpace();
}

// The mark at `at` opens a quotation or bracket: a straight quote only at the start or after a space.
bool opensPhrase(const QString& text, qsizetype at) {
    const QChar c = text[at];
    if (c == u'"' || c == u'\'')
        return at == 0 || text[at - 1].isSpace();
    return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}

QList<Opportunity> opportunities(const QString& text) {
    QList<Opportunity> kinds(text.size() + 1, Opportunity::none);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        if (!(finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))
            continue;
        const QChar before = text[at - 1];
        const QChar after = text[at];
        if (before == u'\n' || before == QChar::LineSeparator || before == QChar::ParagraphSeparator)
            kinds[at] = Opportunity::mandatory;
        else if (opensPhrase(text, at - 1) || before == wordJoiner || after == wordJoiner)
            continue;
        else
            kinds[at] = isThaiLetter(before) && isThaiLetter(after) ? Opportunity::dictionary
                                                                    : Opportunity::preferred;
    }
    // A quotation opening after a space may start the next line, though Qt keeps quotes with their
    // neighbours on both sides.
    for (qsizetype at = 1; at < text.size(); ++at)
        if (kinds[at] == Opportunity::none && text[at - 1].isSpace() && text[at - 1] != u'\n' &&
            opensPhrase(text, at))
            kinds[at] = Opportunity::preferred;
    return kinds;
}

} // namespace

QList<WrappedLine> wrapInterfaceText(const QString& text, qreal lineWidth,
                                     const std::function<qreal(qsizetype from, qsizetype to)>& width) {
    QList<WrappedLine> lines;
    if (text.isEmpty())
        return lines;
    const QList<Opportunity> kinds = opportunities(text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype mandatory = -1;
        qsizetype preferred = -1;
        qsizetype dictionary = -1;
        qsizetype first = -1;
        for (qsizetype at = start + 1; at <= text.size(); ++at) {
            const bool end = at == text.size();
            const Opportunity kind = end ? Opportunity::preferred : kinds[at];
            if (kind == Opportunity::none)
                continue;
            if (first < 0)
                first = at;
            qsizetype shown = at;
            while (shown > start && text[shown - 1].isSpace())
                --shown;
            const bool fits = width(start, shown) <= lineWidth;
            if (fits && kind == Opportunity::mandatory) {
                mandatory = at;
                break;
            }
            if (!fits)
                break;
            if (kind == Opportunity::preferred)
                preferred = at;
            else
                dictionary = at;
            if (end)
                break;
        }
        // A phrase that fits ends the line; a longer one breaks between its words; a word longer than
        // the line runs past it rather than being cut inside.
        qsizetype next = mandatory >= 0    ? mandatory
                         : preferred >= 0  ? preferred
                         : dictionary >= 0 ? dictionary
                                           : first;
        if (next < 0)
            next = text.size();
        lines.append({start, next - start});
        start = next;
    }
    return lines;
}

} // namespace zavo
