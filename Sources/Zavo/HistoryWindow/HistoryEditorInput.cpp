/*
 * Turns the texts typed into the crop and selection editors into checked values, and turns values
 * back into starting texts. Both parsers gather the fields that read as numbers and then insist on
 * exactly four, so a bad field is caught by the count rather than on its own. The functions keep
 * no state, and a refusal is an empty optional without a reason.
 */
#include "HistoryWindow/HistoryEditorInput.h"

#include <QList>
#include <QLocale>
#include <cmath>

namespace zavo::historyEditorInput {

namespace {

// A decimal number exactly as typed: no surrounding spaces, nothing after the number.
std::optional<double> decimal(const QString& text) {
    if (text.isEmpty() || text.trimmed() != text)
        return std::nullopt;
    // A digit-group separator makes no decimal number: "1,234" is skipped, not read as 1234.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Rounds halves away from zero, so 12.5 becomes "13", and goes through an integer so the text has
// no fraction or exponent.
QString whole(double value) {
    return QString::number(static_cast<qint64>(std::round(value)));
}

} // namespace

std::optional<Rect> cropRectangle(const QStringList& fields) {
    QList<double> numbers;
    for (const QString& field : fields)
        if (const auto value = decimal(field))
            numbers.append(*value);
    if (numbers.size() != 4)
        return std::nullopt;
    // NaN must be caught here: comparisons with it are false, so it would pass the range tests
    // below.
    for (double n : numbers)
        if (!std::isfinite(n))
            return std::nullopt;
    if (numbers[0] < 0 || numbers[1] < 0 || numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return Rect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<Selection> selection(const QStringList& fields, const QString& ratioText) {
    QList<std::int64_t> numbers;
    for (const QString& field : fields) {
        bool ok = false;
        const qlonglong value = field.trimmed().toLongLong(&ok, 10);
        if (ok)
            numbers.append(value);
    }
    if (numbers.size() != 4 || numbers[0] < 0 || numbers[1] < 0 || numbers[2] < 1 || numbers[3] < 1)
        return std::nullopt;

    std::optional<double> ratio;
    // "16:9" gives about 1.778. "16" has one part and "16: 9" loses its second to the leading
    // space, so both are refused; "0:9" gives 0, below the 0.01 limit.
    if (!ratioText.trimmed().isEmpty()) {
        QList<double> parts;
        for (const QString& part : ratioText.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (const auto value = decimal(part))
                parts.append(*value);
        if (parts.size() != 2 || !(parts[1] > 0))
            return std::nullopt;
        ratio = parts[0] / parts[1];
        if (!std::isfinite(*ratio) || *ratio < 0.01 || *ratio > 100)
            return std::nullopt;
    }
    return Selection{numbers[0], numbers[1], numbers[2], numbers[3], ratio};
}

QStringList cropFields(const Rect& r) {
    return {whole(r.minX()), whole(r.minY()), whole(r.width()), whole(r.height())};
}

// scale converts logical units to pixels per axis: x 10.5 at scale 2 is shown as 21.
QStringList selectionFields(const Rect& r, Size scale) {
    return {whole(scale.width * r.minX()), whole(scale.height * r.minY()), whole(scale.width * r.width()),
            whole(scale.height * r.height())};
}

QString ratioField(std::optional<double> ratio) {
    if (!ratio)
        return {};
    // 16 / 9 is written as "1.7777778:1", which selection() can read back.
    return QString::asprintf("%.8g:1", *ratio);
}

} // namespace zavo::historyEditorInput
