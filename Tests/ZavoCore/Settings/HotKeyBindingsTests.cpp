/*
 * Checks the rules for global shortcuts: which key and modifier combinations may be used, how a
 * table of them is stored as JSON, and how one is shown to the user. Decoding and the safety check
 * are separate steps, so a table that decodes can still hold a binding that validateSafety
 * refuses. Display text depends on a translator passed in by the caller, which lets the tests fix
 * the keyboard layout.
 */
#include "Localization/Localizer.h"
#include "Settings/HotKeyBindings.h"
#include "Settings/HotKeyError.h"

#include <gtest/gtest.h>

using namespace zavo;

namespace {

constexpr std::uint32_t command = KeyBinding::command;
constexpr std::uint32_t shift = KeyBinding::shift;
constexpr std::uint32_t option = KeyBinding::option;
constexpr std::uint32_t control = KeyBinding::control;

// Turns the exception from validateSafety into a value that can be compared; nullopt means the
// binding was accepted. Other exception types are not caught and fail the calling test.
std::optional<HotKeyError::Kind> refusal(const KeyBinding& binding) {
    try {
        hotkeys::validateSafety(binding);
    } catch (const HotKeyError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// The letters are lower case, so an expected "R" also proves that keyName upper-cases layout text.
// Codes outside the switch have no text, which leaves keyName with its fixed names or the numbered
// form.
KeyTranslator usLetters() {
    return [](std::uint32_t keyCode) -> std::optional<QString> {
        switch (keyCode) {
        case 15:
            return QStringLiteral("r");
        case 2:
            return QStringLiteral("d");
        case 42:
            return QStringLiteral("\\");
        default:
            return std::nullopt;
        }
    };
}

} // namespace

TEST(HotKeySafety, AcceptsStrongCombinationsAndOptionOnlyWithNavigationAndFunctionKeys) {
    struct Case {
        const char* name;
        KeyBinding binding;
        bool accepted;
    };
    // Command or control is enough with a letter, while option needs a navigation or function key
    // and shift alone doesn't count. Escape is refused even with command. Key codes end at 127,
    // and one modifier bit outside the four known ones spoils an otherwise accepted binding, as
    // 0x400 does to command R.
    const Case cases[] = {
        {"command R", {15, command}, true},
        {"control A", {0, control}, true},
        {"option F13", {105, option}, true},
        {"option shift down arrow", {125, option | shift}, true},
        {"option F20", {90, option}, true},
        {"option A", {0, option}, false},
        {"shift A", {0, shift}, false},
        {"no modifier F1", {122, 0}, false},
        {"command Escape", {53, command}, false},
        {"control key 127", {127, control}, true},
        {"control key 128", {128, control}, false},
        {"command with caps lock bit", {15, command | 0x400}, false},
        {"command with a high bit", {15, command | 0x10000}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.binding).has_value(), !c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(refusal(c.binding), HotKeyError::Kind::unsafeBinding) << c.name;
        }
    }
}

TEST(HotKeyConfiguration, DecodesOnlyWholeObjectsOfBindingObjects) {
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<HotKeyTable> expected;
    };
    // nullopt means the data is rejected, while an empty table is a valid result with no action
    // bound. One bad binding rejects the whole table: the row without modifiers also holds a good
    // hide entry, and still nothing is returned. An unknown action name is dropped, but its value
    // must be an object too. 4294967296 is 2^32, one more than 32 bits can hold, and must not wrap
    // round to key code 0.
    const Case cases[] = {
        {"region and an unknown name",
         R"({"region":{"keyCode":15,"modifiers":256},"paint":{"keyCode":1,"modifiers":256}})",
         HotKeyTable{{GlobalAction::region, {15, 256}}}},
        {"empty object clears every action", "{}", HotKeyTable{}},
        {"extra fields are ignored", R"({"hide":{"keyCode":4,"modifiers":2304,"note":"x"}})",
         HotKeyTable{{GlobalAction::hide, {4, 2304}}}},
        {"unknown key codes and bits decode", R"({"hide":{"keyCode":200,"modifiers":65536}})",
         HotKeyTable{{GlobalAction::hide, {200, 65536}}}},
        {"missing modifiers", R"({"region":{"keyCode":15},"hide":{"keyCode":4,"modifiers":2304}})",
         std::nullopt},
        {"negative key code", R"({"region":{"keyCode":-1,"modifiers":256}})", std::nullopt},
        {"fractional modifiers", R"({"region":{"keyCode":15,"modifiers":256.5}})", std::nullopt},
        {"key code beyond 32 bits", R"({"region":{"keyCode":4294967296,"modifiers":256}})", std::nullopt},
        {"text key code", R"({"region":{"keyCode":"15","modifiers":256}})", std::nullopt},
        {"binding under an unknown name that is no object",
         R"({"region":{"keyCode":15,"modifiers":256},"x":1})", std::nullopt},
        {"array", R"([{"keyCode":15,"modifiers":256}])", std::nullopt},
        {"not JSON", "region=R", std::nullopt},
        {"empty data", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hotkeys::decodeConfiguration(c.data), c.expected) << c.name;
}

TEST(HotKeyConfiguration, EncodingRoundTripsAndLeavesClearedActionsOut) {
    const HotKeyTable table{{GlobalAction::toggleMode, {2, 2304}}, {GlobalAction::region, {15, 256}}};
    const QByteArray data = hotkeys::encodeConfiguration(table);
    // The bytes are compared, so the order of actions and fields is fixed as well as the values.
    // Actions missing from the table get no entry at all.
    EXPECT_EQ(data,
              R"({"toggleMode":{"keyCode":2,"modifiers":2304},"region":{"keyCode":15,"modifiers":256}})");
    EXPECT_EQ(hotkeys::decodeConfiguration(data), table);
}

TEST(HotKeyDefaults, FactoryShortcutsAreSafeDistinctAndShownAsTheUserKnowsThem) {
    const auto& table = hotkeys::defaultBindings();
    ASSERT_EQ(table.size(), 5u);
    const KeyTranslator translate = [](std::uint32_t code) -> std::optional<QString> {
        static const std::map<std::uint32_t, QString> us{{2, "d"}, {4, "h"}, {15, "r"}, {1, "s"}, {12, "q"}};
        const auto found = us.find(code);
        return found == us.end() ? std::nullopt : std::optional<QString>(found->second);
    };
    const std::map<GlobalAction, QString> shown{{GlobalAction::toggleMode, "Super+Alt+D"},
                                                {GlobalAction::hide, "Super+Alt+H"},
                                                {GlobalAction::region, "Super+R"},
                                                {GlobalAction::fullScreen, "Super+Alt+S"},
                                                {GlobalAction::endSession, "Super+Alt+Q"}};
    for (const auto& [action, binding] : table) {
        EXPECT_FALSE(refusal(binding)) << toString(action);
        // at throws for an action without an expected text, so an unexpected action fails here.
        // The five texts differ, which also means that no two actions share a shortcut.
        EXPECT_EQ(binding.display(translate), shown.at(action)) << toString(action);
    }
}

TEST(KeyBindingNames, FixedNamesLayoutTextAndNumberedFallback) {
    struct Case {
        std::uint32_t keyCode;
        QString name;
    };
    const Case cases[] = {
        // Layout text, upper-cased; punctuation keeps its character.
        {15, "R"},
        {42, "\\"},
        // Fixed names, as the desktop's shortcut texts print them, win over the layout.
        {36, "Return"},
        {48, "Tab"},
        {49, "Space"},
        {51, "Backspace"},
        {53, "Esc"},
        {76, "Enter"},
        {117, "Del"},
        {115, "Home"},
        {119, "End"},
        {116, "PgUp"},
        {121, "PgDown"},
        {123, "←"},
        {111, "F12"},
        // F13 has no fixed name and no layout text here; the others are beyond the key positions.
        {105, "#105"},
        {200, "#200"},
        {128, "#128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyBinding::keyName(c.keyCode, usLetters()), c.name) << c.keyCode;
    // Without a translator, or with one that returns empty text, the name falls back to # and the
    // code rather than coming out blank.
    EXPECT_EQ(KeyBinding::keyName(15, nullptr), "#15");
    EXPECT_EQ(KeyBinding::keyName(15, [](std::uint32_t) { return std::optional<QString>(QString()); }),
              "#15");
}

// The names of this desktop's keys, in the order its own shortcut texts use; the command bit is Super.
TEST(KeyBindingNames, ModifierNamesFollowTheDesktopsOrder) {
    // A set of bits carries no order, so the names come out in one fixed order: Super, Ctrl, Alt,
    // Shift, then the key.
    const KeyBinding all{2, command | shift | option | control};
    EXPECT_EQ(all.display(usLetters()), "Super+Ctrl+Alt+Shift+D");
    EXPECT_EQ((KeyBinding{123, option}).display(usLetters()), "Alt+←");
    EXPECT_EQ((KeyBinding{36, control | shift}).display(usLetters()), "Ctrl+Shift+Return");
    EXPECT_EQ((KeyBinding{15, 0}).display(usLetters()), "R");
    // Held without a key, as the recorder shows them.
    EXPECT_EQ(KeyBinding::modifierNames(option | command), "Super+Alt");
    EXPECT_EQ(KeyBinding::modifierNames(0), "");
}

TEST(HotKeyErrors, DescriptionsCarryStatusAndMenuTitle) {
    LocalizerServices services;
    // Pins the language, so the texts compared below don't depend on the machine running the test.
    services.preferredLanguages = [] {
        return QStringList{"en"};
    };
    const Localizer english(services);
    EXPECT_EQ(HotKeyError::registration(10).localizedDescription(english),
              "The shortcut could not be registered. (10)");
    // Handler and registration failures share one sentence; the status in brackets keeps its sign.
    EXPECT_EQ(HotKeyError::handler(-1).localizedDescription(english),
              "The shortcut could not be registered. (-1)");
    EXPECT_EQ(HotKeyError::menuConflict("Copy").localizedDescription(english),
              "This shortcut is used by an app menu command: Copy");
    EXPECT_EQ(HotKeyError::duplicate().localizedDescription(english),
              "This shortcut is already assigned to another action.");
    EXPECT_EQ(HotKeyError::unsafeBinding().localizedDescription(english),
              "Press a combination with Super or Ctrl. Alt with an arrow or function key also works. "
              "Escape cancels; confirm to save.");
    // what takes no localizer, yet carries the same English text with the status.
    EXPECT_STREQ(HotKeyError::registration(10).what(), "The shortcut could not be registered. (10)");
}
