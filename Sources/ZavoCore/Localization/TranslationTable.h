#pragma once

#include "Foundation/ZavoError.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

namespace zavo {

struct TranslationEntry {
    QString key;
    QString chinese;
    QString thai;
    bool operator==(const TranslationEntry&) const = default;
};

// A defect of the table data file: a malformed line or a repeated key.
class TranslationTableError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

// The English-keyed table of Chinese (Simplified) and Thai interface texts.
//
// The data lives in Localization/translations.tsv, compiled into the library, so translators edit one
// text file. Each line is `key<TAB>Chinese<TAB>Thai`; "\n", "\t" and "\\" stand for a line break, a
// tab and a backslash; blank lines and lines starting with "#" are skipped.
class TranslationTable {
public:
    // Parses table data; throws TranslationTableError naming the line of the first defect. A repeated
    // key is a defect, never a silent replacement of the earlier entry.
    static QList<TranslationEntry> parse(QByteArrayView data);

    explicit TranslationTable(const QList<TranslationEntry>& entries);

    // The table compiled into the program, built on first use (safe from several threads at once).
    // A defect in the compiled data stops the program at that first use.
    static const TranslationTable& shared();
    // The raw bytes of the compiled data file.
    static QByteArrayView compiledData();

    // Qt's own dialog texts (Localization/qt-texts.tsv), keyed by the source text exactly as Qt writes it,
    // for the languages Qt ships no catalogue of. Built on first use like shared().
    static const TranslationTable& qtTexts();
    static QByteArrayView compiledQtTextData();

    const TranslationEntry* find(const QString& key) const {
        const auto it = map_.constFind(key);
        return it == map_.constEnd() ? nullptr : &it.value();
    }
    qsizetype size() const { return map_.size(); }

private:
    QHash<QString, TranslationEntry> map_;
};

} // namespace zavo
