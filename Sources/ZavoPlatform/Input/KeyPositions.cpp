/*
 * Translates between stored key codes and evdev codes by searching one table of pairs, from the
 * first column to the second or back. Each code occurs once in its column, so the two directions
 * undo each other; a new row must keep that. The array's length is written out and has to grow
 * with the rows: a length larger than the rows would leave pairs of zeros, and evdev code 0 would
 * then be found.
 */
#include "Input/KeyPositions.h"

#include <array>
#include <utility>

namespace zavo::keypositions {

namespace {

// (stored key code, evdev code), for every position with a key a shortcut can use.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 107> positions{{
    // letters
    {0, 30},
    {1, 31},
    {2, 32},
    {3, 33},
    {4, 35},
    {5, 34},
    {6, 44},
    {7, 45},
    {8, 46},
    {9, 47},
    {11, 48},
    {12, 16},
    {13, 17},
    {14, 18},
    {15, 19},
    {16, 21},
    {17, 20},
    {31, 24},
    {32, 22},
    {34, 23},
    {35, 25},
    {37, 38},
    {38, 36},
    {40, 37},
    {45, 49},
    {46, 50},
    // digits
    {18, 2},
    {19, 3},
    {20, 4},
    {21, 5},
    {23, 6},
    {22, 7},
    {26, 8},
    {28, 9},
    {25, 10},
    {29, 11},
    // punctuation
    {10, 86},
    {24, 13},
    {27, 12},
    {30, 27},
    {33, 26},
    {39, 40},
    {41, 39},
    {42, 43},
    {43, 51},
    {44, 53},
    {47, 52},
    {50, 41},
    // editing and whitespace
    {36, 28},
    {48, 15},
    {49, 57},
    {51, 14},
    {53, 1},
    {117, 111},
    {114, 110},
    // keypad
    {65, 83},
    {67, 55},
    {69, 78},
    {71, 69},
    {75, 98},
    {76, 96},
    {78, 74},
    {81, 117},
    {82, 82},
    {83, 79},
    {84, 80},
    {85, 81},
    {86, 75},
    {87, 76},
    {88, 77},
    {89, 71},
    {91, 72},
    {92, 73},
    {95, 121},
    // navigation
    {115, 102},
    {116, 104},
    {119, 107},
    {121, 109},
    {123, 105},
    {124, 106},
    {125, 108},
    {126, 103},
    // function keys F1 to F20
    {122, 59},
    {120, 60},
    {99, 61},
    {118, 62},
    {96, 63},
    {97, 64},
    {98, 65},
    {100, 66},
    {101, 67},
    {109, 68},
    {103, 87},
    {111, 88},
    {105, 183},
    {107, 184},
    {113, 185},
    {106, 186},
    {64, 187},
    {79, 188},
    {80, 189},
    {90, 190},
    // media and national keys
    {72, 115},
    {73, 114},
    {74, 113},
    {93, 124},
    {94, 89},
}};

} // namespace

// A position not in the table gives none. Code 0 gives 30, which is key code 38 on an X server
// once the offset of 8 is added.
std::optional<std::uint32_t> evdevCode(std::uint32_t keyCode) {
    for (const auto& [code, evdev] : positions) {
        if (code == keyCode)
            return evdev;
    }
    return std::nullopt;
}

// 0 is a real result, as evdev code 30 gives it, so callers test whether there is a value, not
// whether it is nonzero. An X key code needs the offset taken off first.
std::optional<std::uint32_t> keyCodeOfEvdev(std::uint32_t evdevCode) {
    for (const auto& [code, evdev] : positions) {
        if (evdev == evdevCode)
            return code;
    }
    return std::nullopt;
}

} // namespace zavo::keypositions
