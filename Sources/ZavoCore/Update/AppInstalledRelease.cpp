/*
 * Decides whether a published release should replace the running copy. The checks run from coarse
 * to fine: channel, version, build, then content fingerprint, and the first one that settles the
 * matter returns.
 */
#include "Update/AppInstalledRelease.h"

namespace zavo {

std::optional<std::array<std::int64_t, 3>> AppInstalledRelease::components(const std::string& version) {
    std::array<std::int64_t, 3> result{0, 0, 0};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = version.find('.', start);
        const std::size_t end = dot == std::string::npos ? version.size() : dot;
        const std::size_t length = end - start;
        // Tested before the piece is stored, so a fourth piece cannot write past the array. "1..2"
        // and "1." fail on an empty piece, and nine digits keep the value at most 999,999,999.
        if (count == 3 || length < 1 || length > 9)
            return std::nullopt;
        std::int64_t value = 0;
        for (std::size_t index = start; index < end; ++index) {
            const char digit = version[index];
            if (digit < '0' || digit > '9')
                return std::nullopt;
            value = value * 10 + (digit - '0');
        }
        result[count++] = value;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (count < 2)
        return std::nullopt;
    return result;
}

AppUpdateDecision AppInstalledRelease::decision(const AppUpdateRelease& release, bool includePreview) const {
    if (release.channel == "preview" && !includePreview)
        return AppUpdateDecision::previewExcluded;
    const auto installed = components(version);
    const auto published = components(release.version);
    if (!installed || !published)
        return AppUpdateDecision::identityUnavailable;
    // Arrays compare piece by piece as numbers, so 1.10 is newer than 1.9, and 1.2 equals 1.2.0.
    if (*installed != *published)
        return *installed < *published ? AppUpdateDecision::available : AppUpdateDecision::olderPublished;
    if (build != release.build)
        return build < release.build ? AppUpdateDecision::available : AppUpdateDecision::olderPublished;
    // Digests are comparable only when both exist and were made under the same algorithm tag.
    if (!payloadSHA256 || !release.payloadSHA256 || release.payloadAlgorithm != payloadAlgorithm)
        return AppUpdateDecision::identityUnavailable;
    // Same version and build but different contents still counts as an update.
    return *payloadSHA256 == *release.payloadSHA256 ? AppUpdateDecision::current
                                                    : AppUpdateDecision::available;
}

} // namespace zavo
