/*
 * Reads tab-separated translation data into entries and keeps them in a hash by English key. parse
 * splits and checks the lines, decodeField undoes the escapes, and the constructor fills the map.
 * shared and qtTexts each run this once over their own compiled-in bytes and keep the result for
 * the life of the program.
 */
#include "Localization/TranslationTable.h"

#include <QStringDecoder>
#include <QtGlobal>
#include <cstddef>

// Generated at configure time from Localization/translations.tsv.
extern const unsigned char zavoTranslationData[];
extern const std::size_t zavoTranslationDataSize;
// And from Localization/qt-texts.tsv.
extern const unsigned char zavoQtTextData[];
extern const std::size_t zavoQtTextDataSize;

namespace zavo {

namespace {

[[noreturn]] void fail(int line, const std::string& reason) {
    throw TranslationTableError("translation table line " + std::to_string(line) + ": " + reason);
}

// Escapes are undone on the raw bytes, before UTF-8 decoding. This works because the backslash
// byte never occurs inside a multi-byte UTF-8 character.
QString decodeField(QByteArrayView raw, int line) {
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        // Stepping onto the escaped byte here consumes it, so a doubled backslash followed by n
        // gives one backslash and the letter n, not a line break.
        if (++i == raw.size())
            fail(line, "a backslash ends a field");
        switch (raw[i]) {
        case 'n':
            bytes.append('\n');
            break;
        case 't':
            bytes.append('\t');
            break;
        case '\\':
            bytes.append('\\');
            break;
        default:
            fail(line, std::string("unknown escape \\") + raw[i]);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding happens in this conversion to QString, so hasError means something only after
    // it.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fail(line, "the text is not valid UTF-8");
    return text;
}

} // namespace

QList<TranslationEntry> TranslationTable::parse(QByteArrayView data) {
    QList<TranslationEntry> entries;
    QHash<QString, int> lineOfKey;
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // The last line may lack its line break.
        if (end < 0)
            end = data.size();
        QByteArrayView line = data.sliced(start, end - start);
        start = end + 1;
        // Skipped lines count too, so the number in an error matches the line in the file.
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        QByteArrayView fields[3];
        qsizetype from = 0;
        for (int f = 0; f < 3; ++f) {
            const qsizetype tab = line.indexOf('\t', from);
            // The first two fields must end at a tab and the third must not: two fields fail at f
            // = 1, four fail at f = 2.
            if ((f < 2) != (tab >= 0))
                fail(lineNumber, "expected three fields separated by tabs");
            const qsizetype to = tab >= 0 ? tab : line.size();
            fields[f] = line.sliced(from, to - from);
            from = to + 1;
        }
        // Decoding comes after splitting, so an escaped tab inside a field does not separate
        // fields.
        TranslationEntry entry{decodeField(fields[0], lineNumber), decodeField(fields[1], lineNumber),
                               decodeField(fields[2], lineNumber)};
        if (entry.key.isEmpty() || entry.chinese.isEmpty() || entry.thai.isEmpty())
            fail(lineNumber, "empty field");
        // Keys are compared after decoding, as lookups will see them.
        if (const auto it = lineOfKey.constFind(entry.key); it != lineOfKey.constEnd())
            fail(lineNumber, "repeated key \"" + entry.key.toStdString() + "\" (first on line " +
                                 std::to_string(it.value()) + ")");
        lineOfKey.insert(entry.key, lineNumber);
        entries.append(std::move(entry));
    }
    return entries;
}

TranslationTable::TranslationTable(const QList<TranslationEntry>& entries) {
    map_.reserve(entries.size());
    // A repeated key would overwrite the earlier entry here; parse is what rules that out.
    for (const auto& entry : entries)
        map_.insert(entry.key, entry);
}

QByteArrayView TranslationTable::compiledData() {
    // A view of the static array, not a copy. The length comes from the companion constant because
    // the array is declared without a bound.
    return {reinterpret_cast<const char*>(zavoTranslationData),
            static_cast<qsizetype>(zavoTranslationDataSize)};
}

namespace {

TranslationTable compiledTable(QByteArrayView data) {
    try {
        return TranslationTable(TranslationTable::parse(data));
    } catch (const TranslationTableError& error) {
        // qFatal does not return, so callers of shared and qtTexts never see the exception; the
        // message still names the bad line.
        qFatal("%s", error.what());
    }
}

} // namespace

const TranslationTable& TranslationTable::shared() {
    static const TranslationTable table = compiledTable(compiledData());
    return table;
}

QByteArrayView TranslationTable::compiledQtTextData() {
    return {reinterpret_cast<const char*>(zavoQtTextData), static_cast<qsizetype>(zavoQtTextDataSize)};
}

const TranslationTable& TranslationTable::qtTexts() {
    static const TranslationTable table = compiledTable(compiledQtTextData());
    return table;
}

} // namespace zavo
