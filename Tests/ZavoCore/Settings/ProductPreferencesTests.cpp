/*
 * Checks the factory settings and what restoring them does to a defaults store. Settings belong to
 * groups; applyFactoryValues writes the factory keys of the chosen groups into the store it is
 * given, and for some groups also removes or writes a key outside the factory table. Each restore
 * case starts from its own in-memory store, so the keys left over can be counted exactly. Tool
 * styles, their generation number and the default image frame are checked through their own
 * functions.
 */
#include "Editing/EditorKeys.h"
#include "MemoryDefaults.h"
#include "Settings/ProductPreferences.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

using Group = ProductPreferences::Group;

TEST(ProductPreferences, FactoryTableHasFortyKeysInFourGroupsAndNamesItsGroups) {
    const struct {
        Group group;
        const char* raw;
        std::size_t keys;
    } groups[] = {
        {Group::general, "General", 11},      {Group::shortcuts, "Shortcuts", 0},
        {Group::appearance, "Appearance", 8}, {Group::output, "Output", 13},
        {Group::privacy, "Privacy", 8},
    };
    // Gathers the keys of the groups without duplicates. The counts add up to 11 + 0 + 8 + 13 + 8
    // = 40, so a key listed in two groups would leave fewer than 40 here.
    std::set<QString> every;
    for (const auto& c : groups) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ProductPreferences::rawValue(c.group), QString::fromLatin1(c.raw));
        EXPECT_EQ(ProductPreferences::group(QString::fromLatin1(c.raw)), c.group);
        const auto found = ProductPreferences::factory().find(c.group);
        // A group without factory keys, such as shortcuts, may be absent from the table, so a
        // missing entry counts as 0.
        const std::size_t count = found == ProductPreferences::factory().end() ? 0 : found->second.size();
        EXPECT_EQ(count, c.keys);
        if (count)
            for (const auto& [key, value] : found->second)
                every.insert(key);
    }
    EXPECT_EQ(every.size(), 40u) << "a key belongs to one group only";
    // Raw values match exactly: a different case, a leading space or a missing letter makes the
    // name unknown.
    for (const char* other : {"general", "Shortcut", " Output", ""})
        EXPECT_FALSE(ProductPreferences::group(QString::fromLatin1(other))) << other;
}

TEST(ProductPreferences, FactoryValuesKeepTheirTypes) {
    test::MemoryDefaults defaults;
    ProductPreferences::applyFactoryValues({Group::general, Group::appearance, Group::output, Group::privacy},
                                           defaults);
    const struct {
        const char* key;
        DefaultsValue value;
    } cases[] = {
        {"launchAtLoginDesired", true},
        {"uiLanguage", "system"},
        {"captureDelay", 0},
        {"interfaceAccentHex", "#1768F3"},
        {"outputQuality", 0.92},
        {"outputCustomWidth", 1920},
        {"outputPrefix", "Zavo"},
        {"historyLimitMB", 200},
        {"clipboardTrashRetentionDays", 0},
        {"showStatusBarIcon", true},
        {"clipboardPrivacyPaused", false},
        {"toolbarLayout", "compact"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto stored = defaults.object(QString::fromLatin1(c.key));
        ASSERT_TRUE(stored);
        // The type is compared apart from the value, so a 0 stored as false fails here however the
        // value comparison treats mixed types.
        EXPECT_EQ(stored->type(), c.value.type());
        EXPECT_EQ(*stored, c.value);
    }
}

TEST(ProductPreferences, ApplyingGroupsWritesTheirKeysAndRemovesTheirExtraState) {
    const QString selection = ProductPreferences::captureSelectionKey;
    const QString frame = ProductPreferences::defaultImageFrameKey;
    const struct {
        const char* name;
        ProductPreferences::Groups groups;
        std::size_t written; // keys holding a value afterwards, of the 40 and "editorKeys"
        bool selectionRemoved;
        bool frameRemoved;
        bool editorKeys;
    } cases[] = {
        {"nothing", {}, 0, false, false, false},
        {"output", {Group::output}, 13, false, true, false},
        {"general", {Group::general}, 11, true, false, false},
        {"shortcuts", {Group::shortcuts}, 1, false, false, true},
        {"appearance and privacy", {Group::appearance, Group::privacy}, 16, false, false, false},
        {"all",
         {Group::general, Group::shortcuts, Group::appearance, Group::output, Group::privacy},
         41,
         true,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryDefaults defaults;
        defaults.set(selection, QByteArray(R"({"width":800,"height":600})"));
        defaults.set(frame, QByteArray("{}"));
        defaults.set(QStringLiteral("recentFiles"), DefaultsValue::Array{});
        EXPECT_TRUE(ProductPreferences::applyFactoryValues(c.groups, defaults));
        // What is left besides the factory keys: the selection, the frame and the unrelated key.
        const std::size_t extra = 1 + (c.selectionRemoved ? 0 : 1) + (c.frameRemoved ? 0 : 1);
        EXPECT_EQ(defaults.values.size(), c.written + extra);
        EXPECT_EQ(defaults.values.count(selection) == 0, c.selectionRemoved);
        EXPECT_EQ(defaults.values.count(frame) == 0, c.frameRemoved);
        EXPECT_EQ(defaults.values.count(EditorKeys::defaultsKey) == 1, c.editorKeys);
        if (c.editorKeys) {
            // The whole table, even though nothing was stored before.
            auto stored = EditorKeys::bindings(defaults);
            auto factory = EditorKeys::defaults();
            // The order of the bindings isn't part of the result, so both lists are sorted before
            // they are compared.
            std::sort(stored.begin(), stored.end());
            std::sort(factory.begin(), factory.end());
            EXPECT_EQ(stored, factory);
            // Looks at the stored dictionary directly, to count the entries that were really
            // written.
            EXPECT_EQ(defaults.values.at(EditorKeys::defaultsKey).dictionary()->size(), 10u);
        }
    }
    test::MemoryDefaults refusing;
    // Refused writes must come back as false, so the caller can tell that the restore failed.
    refusing.refusesWrites = true;
    EXPECT_FALSE(ProductPreferences::applyFactoryValues({Group::output}, refusing));
}

TEST(ProductPreferences, AffectedKeysCoverEveryKeyARestoreTouches) {
    const QStringList appearance = ProductPreferences::affectedKeys({Group::appearance});
    // Two more than the eight factory keys of this group. applyFactoryValues writes only the
    // eight: appearance and privacy together left 8 + 8 = 16 keys in the test above.
    EXPECT_EQ(appearance.size(), 10);
    EXPECT_TRUE(appearance.contains(QStringLiteral("toolStyles.v2")));
    EXPECT_TRUE(appearance.contains(QStringLiteral("toolDefaultsGeneration")));
    EXPECT_EQ(ProductPreferences::affectedKeys({Group::shortcuts}),
              QStringList{QStringLiteral("editorKeys")});
    // The 2 on top of the factory counts matches the selection and frame keys, which restoring
    // these groups removes.
    EXPECT_EQ(ProductPreferences::affectedKeys({Group::general, Group::output}).size(), 11 + 13 + 2);
}

TEST(ProductPreferences, FactoryToolStylesDifferOnlyForTextAndArrow) {
    const auto styles = ProductPreferences::factoryToolStyles();
    ASSERT_EQ(styles.size(), 11u);
    for (const auto& [tool, style] : styles) {
        SCOPED_TRACE(tool.toStdString());
        EXPECT_EQ(style.color, InkColor(0.91, 0.29, 0.33, 1));
        // The fractions are 232/255 and 163/255, 8-bit channel values on a scale of 0 to 1.
        EXPECT_EQ(style.textBackgroundColor, InkColor(1, 0.9098039215686274, 0.6392156862745098, 1));
        EXPECT_EQ(style.textBackgroundOpacity, 0.6);
        EXPECT_FALSE(style.outline);
        EXPECT_TRUE(style.fontName.isEmpty());
        EXPECT_TRUE(style.isSafeStoredStyle());
        if (tool == QLatin1String("arrow")) {
            EXPECT_EQ(style.width, 5);
            EXPECT_EQ(style.fontSize, 20);
            EXPECT_EQ(style.arrowKind, ArrowKind::filled);
            EXPECT_FALSE(style.textBackgroundEnabled);
        } else if (tool == QLatin1String("text")) {
            EXPECT_EQ(style.width, 4);
            EXPECT_EQ(style.fontSize, 24);
            EXPECT_TRUE(style.textBackgroundEnabled);
            EXPECT_EQ(style.arrowKind, ArrowKind::outline);
        } else {
            // Every tool other than arrow and text lands here, so a tool given its own factory
            // style fails until it gets a branch.
            EXPECT_EQ(style.width, 4);
            EXPECT_EQ(style.fontSize, 28);
            EXPECT_FALSE(style.textBackgroundEnabled);
            EXPECT_EQ(style.arrowKind, ArrowKind::outline);
        }
    }
    // The colour differs from the factory one, so a factory style left in place for some tool
    // would show.
    InkStyle chosen(InkColor(0, 0, 1, 1), 9, 13, true, QStringLiteral("Menlo"));
    for (const auto& [tool, style] : ProductPreferences::futureToolStyles(chosen))
        EXPECT_EQ(style, chosen) << tool.toStdString();
}

TEST(ProductPreferences, GenerationWrapsAfterTheLargestValue) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ProductPreferences::nextToolDefaultsGeneration(0), 1);
    EXPECT_EQ(ProductPreferences::nextToolDefaultsGeneration(largest - 1), largest);
    // Adding 1 to the largest 64-bit value would overflow, which is undefined for signed integers,
    // so the count restarts at 0. Negative values get no special treatment and just go up by one.
    EXPECT_EQ(ProductPreferences::nextToolDefaultsGeneration(largest), 0);
    EXPECT_EQ(ProductPreferences::nextToolDefaultsGeneration(-5), -4);
}

TEST(ProductPreferences, DefaultImageFrameIsNoneUnlessStoredJsonDecodes) {
    const struct {
        const char* name;
        // nullopt leaves the key unset. The third row holds valid JSON, but as text, and only
        // stored data is read.
        std::optional<DefaultsValue> stored;
        bool frame;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"not JSON", DefaultsValue(QByteArray("frame please")), false},
        {"text instead of data", DefaultsValue(QStringLiteral("{}")), false},
        {"a JSON array", DefaultsValue(QByteArray("[1,2]")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryDefaults defaults;
        if (c.stored)
            defaults.set(ProductPreferences::defaultImageFrameKey, *c.stored);
        EXPECT_EQ(ProductPreferences::defaultImageFrame(defaults).has_value(), c.frame);
    }
    test::MemoryDefaults stored;
    const ImageFrameStyle frame(InkColor(0, 0, 0, 1), 12, 1, InkColor::white(), 0,
                                ImageFramePlacement::outside);
    // Stores the style's JSON as bytes, the form defaultImageFrame reads, so the comparison covers
    // the whole round trip.
    stored.set(ProductPreferences::defaultImageFrameKey, json::dumpBytes(frame.toJson()));
    EXPECT_EQ(ProductPreferences::defaultImageFrame(stored), frame);
}

} // namespace
} // namespace zavo
