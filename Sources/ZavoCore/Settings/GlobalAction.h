#pragma once

#include "Foundation/EnumNames.h"

#include <array>
#include <string_view>

namespace zavo {

// The five things a global shortcut can start, stored by case name. The declaration order is the order
// in which every walk over all actions goes (start-up registration, restores).
enum class GlobalAction { toggleMode, hide, region, fullScreen, endSession };

template <> struct EnumNames<GlobalAction> {
    static constexpr std::array<std::string_view, 5> names{"toggleMode", "hide", "region", "fullScreen",
                                                           "endSession"};
};

} // namespace zavo
