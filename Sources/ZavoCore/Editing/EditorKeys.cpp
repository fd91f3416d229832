/*
 * Finds the canvas tool for a pressed key. A lookup rebuilds the table in force from the store,
 * scans it in order and converts the matching name to a tool.
 */
#include "Editing/EditorKeys.h"

#include "Foundation/DefaultsStore.h"

namespace zavo::EditorKeys {

const Table& defaults() {
    static const Table table{
        {"select", "v"},  {"pen", "p"},  {"line", "l"},   {"arrow", "a"},     {"rectangle", "r"},
        {"ellipse", "e"}, {"text", "t"}, {"number", "n"}, {"highlight", "h"}, {"cover", "b"},
    };
    return table;
}

Table bindings(const DefaultsStore& store) {
    const std::optional<DefaultsValue> stored = store.object(defaultsKey);
    const DefaultsValue::Dictionary* dictionary = stored ? stored->dictionary() : nullptr;
    if (!dictionary)
        return defaults();
    Table table;
    for (const auto& [name, value] : *dictionary) {
        const std::optional<QString> key = value.string();
        // One value that is not text also discards the entries already collected, so stored and
        // default keys never mix.
        if (!key)
            return defaults();
        table.emplace_back(name, *key);
    }
    return table;
}

std::optional<Tool> tool(const QString& key, const DefaultsStore& store) {
    if (key.isEmpty())
        return std::nullopt;
    // The first entry with the key decides, even when its name converts to no tool.
    for (const auto& [name, bound] : bindings(store))
        if (bound == key)
            return enumFromString<Tool>(name.toStdString());
    return std::nullopt;
}

} // namespace zavo::EditorKeys
