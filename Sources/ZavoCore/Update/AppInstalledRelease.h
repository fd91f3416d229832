#pragma once

#include "Update/AppUpdateRelease.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zavo {

enum class AppUpdateDecision { available, current, olderPublished, previewExcluded, identityUnavailable };

// The running copy as the update check sees it: its version, build and content fingerprint (absent when
// the fingerprint could not be computed).
struct AppInstalledRelease {
    // The tag under which the release service publishes the fingerprint of the bundle's contents.
    static constexpr const char* payloadAlgorithm = "zavo.app-payload.v1";

    std::string version;
    std::int64_t build = 0;
    std::optional<std::string> payloadSHA256;

    // Two or three dot-separated pieces of 1 to 9 ASCII digits, as three numbers (a missing third is 0).
    static std::optional<std::array<std::int64_t, 3>> components(const std::string& version);

    // Whether `release` (already validated) is an update for this copy. Pure; never fails.
    AppUpdateDecision decision(const AppUpdateRelease& release, bool includePreview) const;

    bool operator==(const AppInstalledRelease&) const = default;
};

} // namespace zavo
