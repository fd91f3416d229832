#include "Editing/StylePreferencesStore.h"

#include <gtest/gtest.h>
#include <map>

using namespace zavo;

namespace {

using Styles = StylePreferencesStore::Styles;

// User defaults in memory, counting writes; it can be told to refuse them.
struct MemoryDefaults : DefaultsStore {
    // Public so that a test can plant or inspect stored values without going through set(), which
    // would count as a write.
    std::map<QString, DefaultsValue> values;
    int writes = 0;
    bool refuseWrites = false;

    std::optional<DefaultsValue> object(const QString& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<DefaultsValue>(found->second);
    }
    // A refused write returns before the counter and the map are touched, so a failing save shows
    // up as no write and no changed value.
    bool set(const QString& key, const DefaultsValue& value) override {
        if (refuseWrites)
            return false;
        ++writes;
        values.insert_or_assign(key, value);
        return true;
    }
};

// The width is the one value that varies: tests use it to tell styles apart, and 0 gives a style
// that is well formed but not accepted.
InkStyle style(double width = 4) {
    return InkStyle(InkColor(1, 0, 0, 1), width, 18, false, "Helvetica");
}

// Builds the older form, a bare object from name to style with no "styles" or "version" around it.
// The tests also use it to produce a style object for the newer envelope.
QByteArray legacyBytes(const Styles& styles) {
    Json object = Json::object();
    for (const auto& [name, value] : styles)
        object[name.toStdString()] = value.toJson();
    return QByteArray::fromStdString(object.dump());
}

// Returns the kind of a StylePreferencesError, or nullopt when the body finishes normally.
// Exceptions of other types pass through and fail the test. The version is written only when an
// error is caught, so the caller has to initialise it.
std::optional<StylePreferencesError::Kind> failureOf(const std::function<void()>& body,
                                                     std::int64_t* version = nullptr) {
    try {
        body();
    } catch (const StylePreferencesError& error) {
        if (version)
            *version = error.version();
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

// Walks one store through its life: nothing stored, then only the older key, then both keys. A
// load of nothing must not write an empty envelope, since a current key would stop a later look at
// the older one.
TEST(StylePreferencesStore, MigratesTheOlderFormOnce) {
    MemoryDefaults defaults;
    StylePreferencesStore store(defaults, StylePreferencesStore::Kind::stylePresets);
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(defaults.writes, 0);

    const Styles styles{{"Thin red", style(2)}, {"Bold red", style(12)}};
    defaults.values.insert_or_assign("stylePresets", legacyBytes(styles));
    EXPECT_EQ(store.load(), styles);
    EXPECT_EQ(defaults.writes, 1);
    // Migration copies and does not move: the older bytes stay under their own key, unchanged.
    EXPECT_EQ(*defaults.values.at("stylePresets").data(), legacyBytes(styles));

    // Sorted keys throughout: "styles" before "version", each style's keys in alphabetical order.
    const QByteArray stored = *defaults.values.at("stylePresets.v2").data();
    EXPECT_TRUE(stored.startsWith("{\"styles\":{\"Bold red\":{\"arrowKind\":\"outline\",\"bold\":false,"))
        << stored.toStdString();
    EXPECT_TRUE(stored.endsWith("},\"version\":2}"));

    // From now on the older key is not looked at.
    defaults.values.insert_or_assign("stylePresets", QByteArray("damaged"));
    EXPECT_EQ(store.load(), styles);
    EXPECT_EQ(defaults.writes, 1);

    // The other kind has keys of its own, so the presets stored in the same defaults do not show
    // up here.
    StylePreferencesStore tools(defaults, StylePreferencesStore::Kind::toolStyles);
    EXPECT_EQ(tools.key(), "toolStyles.v2");
    EXPECT_TRUE(tools.load().empty());
}

TEST(StylePreferencesStore, SavesAndReadsBack) {
    MemoryDefaults defaults;
    StylePreferencesStore store(defaults, StylePreferencesStore::Kind::toolStyles);
    Styles styles{{"pen", style(3)}, {"text", style(1)}};
    styles.at("text").shapeAspectRatio = 1.5;
    styles.at("text").textBackgroundEnabled = true;
    store.save(styles);
    EXPECT_EQ(store.load(), styles);
    // An empty collection is a value to be stored like another one, so it replaces the two styles
    // instead of being skipped.
    store.save({});
    EXPECT_TRUE(store.load().empty());

    defaults.refuseWrites = true;
    EXPECT_EQ(failureOf([&] { store.save(styles); }), StylePreferencesError::Kind::notStored);
    defaults.refuseWrites = false;
    // The refused save left the earlier empty collection in place; had any part of it been stored,
    // "pen" would be found here.
    EXPECT_TRUE(store.load().empty());
}

TEST(StylePreferencesStore, LeavesUnreadableDataAlone) {
    // The version goes in as raw JSON text: "3" gives a number, while "\"2\"" gives a string,
    // which is not accepted as version 2.
    const auto envelope = [](const std::string& version) {
        return QByteArray::fromStdString(R"({"styles":{},"version":)" + version + "}");
    };
    QByteArray badStyle = envelope("2");
    // "{}" occurs once in the envelope, as the value of "styles", so this puts one style there and
    // leaves the rest well formed.
    badStyle.replace("{}", R"({"a":{"color":"red"}})");
    // Every field of this style can be read and only its width of 0 is out of range, which is why
    // the expected kind is invalidStyle and not corruptData.
    Json rejected = Json::parse(legacyBytes({{"zero width", style(0)}}).toStdString());
    const QByteArray rejectedStyle =
        QByteArray::fromStdString(Json{{"styles", rejected}, {"version", 2}}.dump());

    // Only the future version case expects a number, 3; the others rely on the default 0, which
    // the error must report as well.
    struct Case {
        const char* name;
        DefaultsValue stored;
        StylePreferencesError::Kind kind;
        std::int64_t version = 0;
    } cases[] = {
        {"future version", envelope("3"), StylePreferencesError::Kind::futureVersion, 3},
        {"older version", envelope("1"), StylePreferencesError::Kind::corruptData},
        {"version as text", envelope("\"2\""), StylePreferencesError::Kind::corruptData},
        {"not JSON", QByteArray("\x89PNG"), StylePreferencesError::Kind::corruptData},
        {"not data", QString("{\"styles\":{},\"version\":2}"), StylePreferencesError::Kind::corruptData},
        {"unreadable style", badStyle, StylePreferencesError::Kind::corruptData},
        {"oversized", QByteArray(StylePreferencesStore::maximumBytes + 1, ' '),
         StylePreferencesError::Kind::budgetExceeded},
        {"rejected style", rejectedStyle, StylePreferencesError::Kind::invalidStyle},
    };
    for (const auto& c : cases) {
        MemoryDefaults defaults;
        defaults.values.insert_or_assign("toolStyles.v2", c.stored);
        StylePreferencesStore store(defaults, StylePreferencesStore::Kind::toolStyles);
        std::int64_t version = 0;
        EXPECT_EQ(failureOf([&] { store.load(); }, &version), c.kind) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
        // Saving a perfectly good style has to fail in the same way as loading. Otherwise a save
        // would replace data that this store cannot read, such as a collection in a newer version.
        EXPECT_EQ(failureOf([&] { store.save({{"pen", style()}}); }), c.kind) << c.name;
        EXPECT_EQ(defaults.writes, 0) << c.name;
        EXPECT_EQ(defaults.values.at("toolStyles.v2"), c.stored) << c.name;
    }

    // The older form is checked the same way, and not migrated when it fails.
    MemoryDefaults defaults;
    // Valid JSON, but an array where an object from name to style is needed.
    defaults.values.insert_or_assign("toolStyles", QByteArray("[1, 2]"));
    StylePreferencesStore store(defaults, StylePreferencesStore::Kind::toolStyles);
    EXPECT_EQ(failureOf([&] { store.load(); }), StylePreferencesError::Kind::corruptData);
    // The name limits hold for the older form too: an empty name is refused on load with the same
    // kind that save() gives for it.
    defaults.values.insert_or_assign("toolStyles", legacyBytes({{"", style()}}));
    EXPECT_EQ(failureOf([&] { store.load(); }), StylePreferencesError::Kind::budgetExceeded);
    EXPECT_EQ(defaults.writes, 0);
}

TEST(StylePreferencesStore, RefusesCollectionsBeyondItsLimits) {
    // numbered(3, "preset ") gives "preset 0", "preset 1" and "preset 2", so the names are
    // distinct and the count is exact.
    const auto numbered = [](int count, const QString& prefix) {
        Styles styles;
        for (int i = 0; i < count; ++i)
            styles.emplace(prefix + QString::number(i), style());
        return styles;
    };
    // Control characters take six bytes each once escaped in JSON.
    const QString escaped(1'020, QChar(1));

    // The limits are tested on both sides. Name length is counted in UTF-8 bytes: 1,022 letters
    // and a two-byte "é" make 1,024, one letter more makes 1,025. The 256 escaped names respect
    // the count and, with at most three digits added, stay at 1,023 bytes each; but 1,020 control
    // characters encode to 6,120 bytes, and 256 times that is 1,566,720, above the 1,048,576 bytes
    // of 1 MiB.
    struct Case {
        const char* name;
        Styles styles;
        std::optional<StylePreferencesError::Kind> kind;
    } cases[] = {
        {"256 styles", numbered(256, "preset "), std::nullopt},
        {"257 styles", numbered(257, "preset "), StylePreferencesError::Kind::budgetExceeded},
        {"empty name", {{"", style()}}, StylePreferencesError::Kind::budgetExceeded},
        {"name of 1,024 bytes", {{QString(1'022, 'a') + "é", style()}}, std::nullopt},
        {"name of 1,025 bytes",
         {{QString(1'023, 'a') + "é", style()}},
         StylePreferencesError::Kind::budgetExceeded},
        {"encodes above 1 MiB", numbered(256, escaped), StylePreferencesError::Kind::budgetExceeded},
        {"style a project rejects", {{"zero width", style(0)}}, StylePreferencesError::Kind::invalidStyle},
    };
    for (const auto& c : cases) {
        MemoryDefaults defaults;
        StylePreferencesStore store(defaults, StylePreferencesStore::Kind::stylePresets);
        EXPECT_EQ(failureOf([&] { store.save(c.styles); }), c.kind) << c.name;
        // An accepted collection takes exactly one write, and a refused one is turned away before
        // any write.
        EXPECT_EQ(defaults.writes, c.kind ? 0 : 1) << c.name;
    }
}
