#pragma once

#include "Foundation/Json.h"

#include <QString>
#include <optional>
#include <string>

namespace zavo {

// The information keys of an installed bundle, read from "Contents/Info.json" inside the bundle folder.
// Every read of that file goes through here, bounded in size so that a damaged or hostile file cannot
// make a check read without end.
class AppBundleInfo {
public:
    static constexpr qint64 maximumBytes = 262'144;
    static constexpr const char* relativePath = "Contents/Info.json";
    static constexpr const char* identifierKey = "CFBundleIdentifier";
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* buildKey = "CFBundleVersion";
    static constexpr const char* applicationIdentifier = "zavo.orvik.app";

    // Nothing when the file is missing, not a regular file, larger than the bound or not a JSON object.
    static std::optional<AppBundleInfo> read(const QString& bundleRoot);

    // The value of `key` when it is a text.
    std::optional<std::string> text(const char* key) const;
    const Json& values() const { return values_; }

private:
    explicit AppBundleInfo(Json values) : values_(std::move(values)) {}
    Json values_;
};

} // namespace zavo
