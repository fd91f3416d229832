#pragma once

#include "Foundation/CoreError.h"
#include "Foundation/Json.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zavo::test {

// The reason of the CoreError that T::fromJson throws for `value`, or "" when the value reads.
template <class T> std::string readFailure(const Json& value) {
    try {
        T::fromJson(value);
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::invalidProject);
        return error.text();
    }
    return {};
}

// The keys of a written object, in the order they were written.
inline std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// `base` with `patch` merged in (a null member in the patch removes the key).
inline Json with(Json base, const Json& patch) {
    base.merge_patch(patch);
    return base;
}

} // namespace zavo::test
