#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace zavo {

// One line of wrapped text: `length` characters from `start`, trailing spaces included.
struct WrappedLine {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const WrappedLine&) const = default;
};

// Wraps interface text the way a reader of each of its languages expects. Qt finds Thai words with a
// dictionary that splits compounds ("หน้า|จอ", "คลิป|บอร์ด"), so a line ends at a space, a zero-width
// space the translation put between words, or a break of another script wherever one fits; only a
// phrase too long for a whole line breaks at the dictionary's word boundaries. A line never ends
// right after an opening quotation mark or bracket, nor beside a word joiner (U+2060).
// `width(from, to)` measures the characters [from, to); trailing spaces are never measured.
QList<WrappedLine> wrapInterfaceText(const QString& text, qreal lineWidth,
                                     const std::function<qreal(qsizetype from, qsizetype to)>& width);

} // namespace zavo
