#pragma once

#include "Foundation/Json.h"

#include <QByteArray>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The release description the release service publishes for one update channel, read with the tolerant
// forms the service may send and checked against every rule before anything else looks at it.
// A description that is not the JSON shape throws AppUpdateDecodingError; one that breaks a rule throws
// AppUpdateError::invalidRelease. Plain values: safe on any thread.
namespace zavo {

struct AppUpdatePackage {
    std::string format;
    std::string url;
    std::string sha256;
    std::int64_t bytes = 0;

    static AppUpdatePackage fromJson(const Json& value);
    Json toJson() const;

    void validate() const;
    // The package's absolute https address: `url` resolved against the root of the service endpoint's
    // host. Every unusable link, an unparsable one included, throws AppUpdateError::insecureURL.
    QUrl resolvedURL(const QUrl& endpoint) const;

    bool operator==(const AppUpdatePackage&) const = default;
};

struct AppUpdateRelease {
    static constexpr std::int64_t maximumBuild = 2'147'483'647;
    static constexpr std::int64_t maximumPackageBytes = 536'870'912;
    static constexpr std::size_t maximumLabelCharacters = 300;
    static constexpr std::size_t maximumNotes = 200;
    static constexpr std::size_t maximumNoteCharacters = 10'000;
    // The public web pages of the program's store listing; a store link must name exactly this host.
    static constexpr const char* storeWebHost = "flathub.org";

    std::string version;
    std::int64_t build = 0;
    std::string label;
    std::string channel;
    std::string date;
    std::vector<std::string> notes;
    std::vector<AppUpdatePackage> packages;
    bool notarized = false;
    std::optional<std::string> releaseID;
    std::optional<std::string> payloadSHA256;
    std::optional<std::string> payloadAlgorithm;
    std::optional<std::string> payloadVersion;
    std::optional<std::int64_t> payloadBuild;
    // The link as the service wrote it: its scheme and host are checked as written, which a parsed QUrl,
    // lower-casing both, could no longer tell.
    std::optional<std::string> storeURL;
    bool storeTemporary = false;

    // Reads a description and validates it.
    static AppUpdateRelease fromJson(const Json& value);
    // Parses a response body (strict JSON, nesting bounded) and reads it as above.
    static AppUpdateRelease fromBytes(const QByteArray& body);

    void validate() const;

    bool operator==(const AppUpdateRelease&) const = default;
};

namespace update {

// The number of user-perceived characters (extended grapheme clusters) of UTF-8 text.
std::size_t characterCount(const std::string& text);

// Whether `text` is 64 lower-case hexadecimal digits.
bool isDigest(const std::string& text);

} // namespace update
} // namespace zavo
