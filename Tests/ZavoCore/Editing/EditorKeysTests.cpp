/*
 * Checks how a typed key is turned into a tool, using either the built-in table or one stored in
 * the defaults. Both tables map tool names to keys, and the lookup goes from the key back to the
 * tool. A stored table replaces the built-in one as a whole, provided that it is a dictionary
 * whose values are all text.
 */
#include "Editing/EditorKeys.h"
#include "MemoryDefaults.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Dictionary = DefaultsValue::Dictionary;

// A stored table is taken or refused as one piece: with pen on "x" and a number for select, "v"
// selects again and "x" does nothing. Within an accepted table an entry can still be dead, for
// instance an unknown tool name, an upper-case key or a key of two characters.
TEST(EditorKeys, StoredTableReplacesTheDefaultsOnlyWhenItHoldsTextAlone) {
    const struct {
        const char* name;
        std::optional<DefaultsValue> stored;
        QString key;
        std::optional<Tool> expected;
    } cases[] = {
        {"default select", std::nullopt, "v", Tool::select},
        {"default cover", std::nullopt, "b", Tool::cover},
        {"mosaic has no default", std::nullopt, "m", std::nullopt},
        {"upper case never matches", std::nullopt, "V", std::nullopt},
        {"empty key", std::nullopt, "", std::nullopt},
        {"not a dictionary", DefaultsValue("x"), "v", Tool::select},
        {"replaced, not merged: new key", DefaultsValue(Dictionary{{"pen", "x"}}), "x", Tool::pen},
        {"replaced, not merged: old key", DefaultsValue(Dictionary{{"pen", "x"}}), "v", std::nullopt},
        {"empty table binds nothing", DefaultsValue(Dictionary{}), "v", std::nullopt},
        {"one non-text value restores the defaults", DefaultsValue(Dictionary{{"pen", "x"}, {"select", 5}}),
         "v", Tool::select},
        {"... and drops the stored keys", DefaultsValue(Dictionary{{"pen", "x"}, {"select", 5}}), "x",
         std::nullopt},
        {"a name that is no tool", DefaultsValue(Dictionary{{"brush", "q"}}), "q", std::nullopt},
        {"stored upper case", DefaultsValue(Dictionary{{"pen", "P"}}), "p", std::nullopt},
        {"several characters", DefaultsValue(Dictionary{{"pen", "pp"}}), "p", std::nullopt},
        {"mosaic may be bound", DefaultsValue(Dictionary{{"mosaic", "m"}}), "m", Tool::mosaic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps one case's table from reaching the next.
        MemoryDefaults defaults;
        if (c.stored)
            defaults.set(EditorKeys::defaultsKey, *c.stored);
        EXPECT_EQ(EditorKeys::tool(c.key, defaults), c.expected);
    }
}

TEST(EditorKeys, DefaultsNameEveryToolButMosaicWithDistinctKeys) {
    std::set<QString> keys;
    for (const auto& [name, key] : EditorKeys::defaults()) {
        EXPECT_TRUE(enumFromString<Tool>(name.toStdString())) << name.toStdString();
        EXPECT_NE(name, "mosaic");
        // The insertion reports false when the key is already there, so two tools on one key fail
        // here.
        EXPECT_TRUE(keys.insert(key).second) << key.toStdString();
    }
    // The one tool added to the count is mosaic, which has no default key but can be bound by a
    // stored table.
    EXPECT_EQ(keys.size() + 1, allCases<Tool>().size());
}

} // namespace
} // namespace zavo::test
