/*
 * Holds the factory shortcuts, the rule for which key combinations are acceptable, and the JSON
 * form in which a shortcut table is stored. Decoding and the safety rule are separate steps:
 * decodeConfiguration checks shape and number range only, so a decoded table may hold bindings
 * that validateSafety refuses.
 */
#include "Settings/HotKeyBindings.h"

#include "Foundation/Json.h"
#include "Settings/HotKeyError.h"

#include <array>
#include <limits>

namespace zavo::hotkeys {

namespace {

constexpr std::uint32_t escapeKey = 53;

// Accepts a JSON integer that fits 32 bits, whether the library holds it as unsigned or signed.
// -1, 4294967296 and a fraction such as 2.5 give none instead of being cut to some other key code.
std::optional<std::uint32_t> unsigned32(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0 && number <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(number);
    }
    return std::nullopt;
}

} // namespace

const HotKeyTable& defaultBindings() {
    static const HotKeyTable table{
        {GlobalAction::toggleMode, {2, KeyBinding::command | KeyBinding::option}},
        {GlobalAction::hide, {4, KeyBinding::command | KeyBinding::option}},
        {GlobalAction::region, {15, KeyBinding::command}},
        {GlobalAction::fullScreen, {1, KeyBinding::command | KeyBinding::option}},
        {GlobalAction::endSession, {12, KeyBinding::command | KeyBinding::option}},
    };
    return table;
}

bool allowsOptionAlone(std::uint32_t keyCode) {
    static constexpr std::array<std::uint32_t, 32> keys{
        36, 48, 49, 76,  115, 119, 116, 121, 123, 124, 125, 126, 122, 120, 99, 118,
        96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64,  79,  80, 90,
    };
    for (const auto key : keys) {
        if (key == keyCode)
            return true;
    }
    return false;
}

void validateSafety(const KeyBinding& binding) {
    if (binding.keyCode > 127 || binding.keyCode == escapeKey ||
        (binding.modifiers & ~KeyBinding::allModifiers))
        throw HotKeyError::unsafeBinding();
    // Command or Control is enough with whatever else is held, so Shift may be added but never
    // suffices alone. Option with key 123 passes the next test, while Option with key 2 reaches
    // the throw.
    if (binding.modifiers & (KeyBinding::command | KeyBinding::control))
        return;
    if ((binding.modifiers & KeyBinding::option) && allowsOptionAlone(binding.keyCode))
        return;
    throw HotKeyError::unsafeBinding();
}

std::optional<HotKeyTable> decodeConfiguration(const QByteArray& data) {
    Json document;
    try {
        document = json::parse(data, "invalid shortcuts");
    } catch (const CoreError&) {
        return std::nullopt;
    }
    if (!document.is_object())
        return std::nullopt;
    HotKeyTable table;
    // An empty object skips this loop and gives an empty table, which means no shortcuts and
    // differs from none, which means unreadable.
    for (const auto& [name, value] : document.items()) {
        if (!value.is_object())
            return std::nullopt;
        const auto keyCode = value.find("keyCode");
        const auto modifiers = value.find("modifiers");
        if (keyCode == value.end() || modifiers == value.end())
            return std::nullopt;
        const auto code = unsigned32(*keyCode);
        const auto bits = unsigned32(*modifiers);
        if (!code || !bits)
            return std::nullopt;
        // The name is looked up after the value was checked, so a malformed entry rejects the
        // whole configuration even under an unknown name.
        if (const auto action = enumFromString<GlobalAction>(name))
            table[*action] = KeyBinding{*code, *bits};
    }
    return table;
}

QByteArray encodeConfiguration(const HotKeyTable& table) {
    Json document = Json::object();
    // Actions without an entry are left out, so decoding the result gives the same table again.
    for (const auto& [action, binding] : table)
        document[std::string(toString(action))] = {{"keyCode", binding.keyCode},
                                                   {"modifiers", binding.modifiers}};
    return QByteArray::fromStdString(document.dump());
}

} // namespace zavo::hotkeys
