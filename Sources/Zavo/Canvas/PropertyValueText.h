#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zavo {

// What every numeric property field does with text, kept apart from the widgets so the rules can be
// checked as tables: typed text is read in the C locale only, whatever the user's locale, because a
// comma or a unit left in a value must never be guessed into a number.
namespace propertyText {

// The trimmed text as one finite number with "." as separator and an optional exponent; none when any
// character is left over ("12,5", "12px"), the text is empty, or the number is infinite or not a number.
std::optional<double> parseNumber(const QString& text);
// The text read as a whole decimal integer with an optional sign, without trimming; none on overflow.
std::optional<std::int64_t> parseInteger(const QString& text);
// At most four significant digits ("%.4g"): 12.5, 33.33, 100.
QString displayed(double value);
// The shortest decimal text that reads back as exactly the same double, with ".0" kept on whole
// numbers: 28.0 for 28, 12.34 for 12.34.
QString shortest(double value);
// "Allowed range: 6–400", with the bounds as "%g" and the translated label.
QString rangeMessage(const QString& translatedLabel, double minimum, double maximum);

} // namespace propertyText

// Which value of the shown style a style field edits, with its label and the range of the value shown.
enum class StyleValueKind { fontSize, lineWidth, mosaicBlockSize, opacity };

struct StyleValueKindInfo {
    const char* label;
    double minimum;
    double maximum;
};
StyleValueKindInfo styleValueKindInfo(StyleValueKind kind);

} // namespace zavo
