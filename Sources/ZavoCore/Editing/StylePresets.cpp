/*
 * Builds default styles and works out changes to a set of presets as plain values: a change copies
 * the set it is given and answers the copy or a refusal, and storing it is left to the caller.
 * Adding and renaming both look names up through matchingName but insert the new name as given, so
 * trimming and length checks have to come before them.
 */
#include "Editing/StylePresets.h"

#include <algorithm>

namespace zavo::stylePresets {

InkStyle factoryStyle(Tool tool) {
    InkStyle style(InkColor(0.91, 0.29, 0.33, 1), 4, 28, false, QString());
    if (tool == Tool::text) {
        style.fontSize = 24;
        style.textBackgroundEnabled = true;
    } else if (tool == Tool::arrow) {
        style.width = 5;
        style.fontSize = 20;
        style.arrowKind = ArrowKind::filled;
    }
    style.textBackgroundColor = InkColor(1, 232 / 255.0, 163 / 255.0, 1);
    style.textBackgroundOpacity = 0.6;
    return style;
}

InkStyle fallbackTextStyle() {
    return InkStyle(InkColor::blue(), 4, 28, false, QString());
}

QStringList sortedNames(const Presets& presets) {
    QStringList names;
    names.reserve(qsizetype(presets.size()));
    for (const auto& entry : presets)
        names.append(entry.first);
    // QString's order compares UTF-16 code units, which puts "Alpha" before "alpha" before "beta".
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QString> acceptedName(const QString& typed) {
    const QString name = typed.trimmed();
    // The limit is the store's own, so an accepted name is not refused for its length on saving.
    if (name.isEmpty() || name.toUtf8().size() > StylePreferencesStore::maximumNameBytes)
        return std::nullopt;
    return name;
}

bool isBlankPanelName(const QString& typed) {
    // An empty name counts as blank too, while a lone line break does not, unlike in acceptedName.
    return std::all_of(typed.begin(), typed.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

std::optional<QString> matchingName(const Presets& presets, const QString& name) {
    // An exact match wins over an equivalent spelling that sorts earlier.
    if (presets.count(name))
        return name;
    // "é" as one code point and as "e" plus a combining accent become equal here; "Alpha" and
    // "alpha" stay different.
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    for (const auto& entry : presets)
        if (entry.first.normalized(QString::NormalizationForm_C) == wanted)
            return entry.first;
    return std::nullopt;
}

RenameResult renamed(const Presets& presets, const QString& from, const QString& to) {
    const std::optional<QString> old = matchingName(presets, from);
    if (!old)
        return {std::nullopt, Refusal::missing};
    const std::optional<QString> taken = matchingName(presets, to);
    // Finding the old preset itself is no conflict, so a name can be respelled in another Unicode
    // form.
    if (taken && *taken != *old)
        return {std::nullopt, Refusal::duplicate};
    Presets result = presets;
    // Copied by value, since erasing the entry would leave a reference dangling.
    const InkStyle style = result.at(*old);
    result.erase(*old);
    result.insert_or_assign(to, style);
    return {std::move(result), std::nullopt};
}

RenameResult added(const Presets& presets, const QString& name, const InkStyle& style) {
    if (matchingName(presets, name))
        return {std::nullopt, Refusal::duplicate};
    Presets result = presets;
    result.insert_or_assign(name, style);
    return {std::move(result), std::nullopt};
}

} // namespace zavo::stylePresets
