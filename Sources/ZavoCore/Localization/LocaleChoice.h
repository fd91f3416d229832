#pragma once

#include "Foundation/EnumNames.h"

#include <QString>
#include <optional>

namespace zavo {

// The interface language picked by the user; stored as its raw value under "uiLanguage".
enum class LocaleChoice { system, chinese, english, thai };

template <> struct EnumNames<LocaleChoice> {
    static constexpr std::array<std::string_view, 4> names{"system", "chinese", "english", "thai"};
};

inline QString rawValue(LocaleChoice choice) {
    const auto name = toString(choice);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Exact, whole-text comparison: any other text (other capitals, surrounding spaces) gives no value.
inline std::optional<LocaleChoice> localeChoiceFromRawValue(const QString& text) {
    return enumFromString<LocaleChoice>(text.toStdString());
}

} // namespace zavo
