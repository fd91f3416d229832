#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zavo {

// Stored enumerations are written as their case names. An enumeration opts in by specialising
// EnumNames with the names in declaration order; the enumerators must be 0, 1, 2... in that order.
//
//   template <> struct EnumNames<MosaicMode> {
//       static constexpr std::array<std::string_view, 2> names{"pixelate", "blur"};
//   };
template <class E> struct EnumNames;

template <class E> constexpr std::string_view toString(E value) {
    const auto& names = EnumNames<E>::names;
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view{};
}

// A string that is no case name gives no value.
template <class E> constexpr std::optional<E> enumFromString(std::string_view text) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every case in declaration order.
template <class E> constexpr auto allCases() {
    constexpr std::size_t count = EnumNames<E>::names.size();
    std::array<E, count> cases{};
    for (std::size_t i = 0; i < count; ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

} // namespace zavo
