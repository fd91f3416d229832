/*
 * Reads a list of aspect ratios from the defaults store, cleans it, and writes it back with a new
 * ratio at the end. Reading goes from stored to normalized, which turns values into numbers with
 * ratioOf and drops those that isValid or nearDuplicate rules out. remember starts from that
 * cleaned list, so a save also discards unusable stored entries and turns texts into plain
 * numbers.
 */
#include "Capture/CaptureRatioPreferences.h"

#include "Foundation/DefaultsStore.h"

#include <QStringList>
#include <cmath>

namespace zavo::CaptureRatioPreferences {

namespace {

std::optional<double> positiveNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// A text needs exactly one colon: "16:9" gives 1.777..., while "1.5" and "4:3:2" give nothing.
// Stored numbers are returned unchecked, even zero or negative ones, so the caller must still
// apply isValid.
std::optional<double> ratioOf(const DefaultsValue& value) {
    if (const auto text = value.string()) {
        const QStringList parts = text->split(QLatin1Char(':'));
        if (parts.size() != 2)
            return std::nullopt;
        const auto width = positiveNumber(parts[0]);
        const auto height = positiveNumber(parts[1]);
        if (!width || !height)
            return std::nullopt;
        return *width / *height;
    }
    if (const auto real = value.real())
        return *real;
    if (const auto integer = value.integer())
        return double(*integer);
    return std::nullopt;
}

} // namespace

bool isValid(double ratio) {
    return std::isfinite(ratio) && ratio >= minimumRatio && ratio <= maximumRatio;
}

// For 1.777778 against 16/9 the difference is about 2.2e-7 and the allowance about 1.8e-6, so they
// count as one ratio.
bool nearDuplicate(double kept, double candidate) {
    const double larger = std::max(std::abs(kept), candidate);
    const double difference = std::abs(kept - candidate);
    return larger >= 1 ? difference <= larger * 1e-6 : difference <= 1e-6;
}

std::vector<double> normalized(const DefaultsValue::Array& stored) {
    std::vector<double> ratios;
    for (const DefaultsValue& value : stored) {
        const auto ratio = ratioOf(value);
        if (!ratio || !isValid(*ratio))
            continue;
        // The earlier of two near duplicates stays here; remember instead drops the earlier one
        // and keeps the new value.
        if (std::any_of(ratios.begin(), ratios.end(),
                        [&](double kept) { return nearDuplicate(kept, *ratio); }))
            continue;
        ratios.push_back(*ratio);
    }
    // The oldest entries are at the front, so ten ratios lose their first two.
    if (ratios.size() > limit)
        ratios.erase(ratios.begin(), ratios.end() - std::ptrdiff_t(limit));
    return ratios;
}

std::vector<double> stored(const DefaultsStore& defaults) {
    const auto value = defaults.object(QString::fromLatin1(key));
    const DefaultsValue::Array* array = value ? value->array() : nullptr;
    return array ? normalized(*array) : std::vector<double>{};
}

bool remember(double ratio, DefaultsStore& defaults) {
    if (!isValid(ratio))
        return false;
    std::vector<double> ratios = stored(defaults);
    std::erase_if(ratios, [&](double kept) { return nearDuplicate(kept, ratio); });
    ratios.push_back(ratio);
    if (ratios.size() > limit)
        ratios.erase(ratios.begin(), ratios.end() - std::ptrdiff_t(limit));
    DefaultsValue::Array values(ratios.begin(), ratios.end());
    return defaults.set(QString::fromLatin1(key), DefaultsValue(std::move(values)));
}

QString title(double ratio) {
    return QString::asprintf("%.3g:1", ratio);
}

} // namespace zavo::CaptureRatioPreferences
