#pragma once

#include "Foundation/Json.h"
#include "Foundation/ZavoError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavo {

// Why a bundle's information file was not read. Each reader turns it into its own refusal; the message
// is for the log only.
class AppBundleInfoRefusal : public ZavoError {
public:
    enum class Kind { unreadable, notRegularFile, tooLarge, notAnObject };

    explicit AppBundleInfoRefusal(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The information keys of a bundle, read from "Contents/Info.json" inside the bundle folder. Every read
// of that file goes through here, bounded in size so that a damaged or hostile file cannot make a check
// read without end or block on a pipe put in its place.
class AppBundleInfo {
public:
    static constexpr std::int64_t maximumBytes = 262'144;
    static constexpr const char* relativePath = "Contents/Info.json";
    static constexpr const char* identifierKey = "CFBundleIdentifier";
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* buildKey = "CFBundleVersion";
    static constexpr const char* appStoreURLKey = "ZavoAppStoreURL";
    static constexpr const char* appStoreNameKey = "ZavoAppStoreName";
    static constexpr const char* appStoreIsDemoKey = "ZavoAppStoreIsDemo";
    static constexpr const char* applicationIdentifier = "zavo.orvik.app";

    // The information file of the bundle folder `bundleRoot`, opened without following a link and
    // refused unless it is a regular file of at most `maximumBytes` holding one JSON object.
    static AppBundleInfo load(const QString& bundleRoot);
    // As `load`, with nothing for every refusal.
    static std::optional<AppBundleInfo> read(const QString& bundleRoot) noexcept;
    // The checks on the content alone: at most `maximumBytes`, one JSON object.
    static AppBundleInfo fromBytes(std::string_view bytes);

    // The value of `key` when it is a text.
    std::optional<std::string> text(const char* key) const;
    // The value of `key` when it is a Boolean.
    std::optional<bool> flag(const char* key) const;
    const Json& values() const { return values_; }
    // The file exactly as read.
    const QByteArray& bytes() const { return bytes_; }

private:
    AppBundleInfo(Json values, QByteArray bytes) : values_(std::move(values)), bytes_(std::move(bytes)) {}
    Json values_;
    QByteArray bytes_;
};

} // namespace zavo
