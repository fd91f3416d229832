/*
 * A single table for the choice between an installed release and a published one. A row fills both
 * sides, and the loop copies the published values into an AppUpdateRelease before asking for the
 * decision.
 */
#include "Update/AppInstalledRelease.h"

#include <gtest/gtest.h>

using namespace zavo;

TEST(AppUpdateDecisionTests, DecisionTable) {
    // 64 characters is the length of a SHA-256 digest in hexadecimal; the two differ so that rows
    // can stand for equal or changed contents.
    const std::string mine(64, 'a');
    const std::string other(64, 'b');
    const std::string tag = AppInstalledRelease::payloadAlgorithm;
    using D = AppUpdateDecision;
    // The rows show an order of precedence. An unwanted preview is excluded first, even when the
    // installed version cannot be parsed. Then the version decides, by number: 1.10 is above 1.9
    // although text order says otherwise, and a higher build does not outweigh it. At equal
    // versions, where "1.2" equals "1.2.0", the build decides. Digests count only when both are
    // equal, so newer rows are available even with the same digest.
    const struct {
        const char* name;
        AppInstalledRelease installed;
        const char* channel;
        const char* version;
        std::int64_t build;
        std::optional<std::string> digest;
        std::optional<std::string> algorithm;
        bool includePreview;
        D expected;
    } cases[] = {
        {"same contents", {"1.2", 5, mine}, "stable", "1.2.0", 5, mine, tag, false, D::current},
        {"other contents", {"1.2", 5, mine}, "stable", "1.2.0", 5, other, tag, false, D::available},
        {"no installed digest",
         {"1.2", 5, std::nullopt},
         "stable",
         "1.2",
         5,
         mine,
         tag,
         false,
         D::identityUnavailable},
        {"no published digest",
         {"1.2", 5, mine},
         "stable",
         "1.2",
         5,
         std::nullopt,
         tag,
         false,
         D::identityUnavailable},
        {"no algorithm",
         {"1.2", 5, mine},
         "stable",
         "1.2",
         5,
         mine,
         std::nullopt,
         false,
         D::identityUnavailable},
        {"other algorithm", {"1.2", 5, mine}, "stable", "1.2", 5, mine, "x", false, D::identityUnavailable},
        {"numeric order", {"1.10", 5, mine}, "stable", "1.9", 9, mine, tag, false, D::olderPublished},
        {"newer version", {"1.9", 9, mine}, "stable", "1.10", 1, mine, tag, false, D::available},
        {"newer build", {"1.2", 5, mine}, "stable", "1.2", 6, mine, tag, false, D::available},
        {"older build", {"1.2", 6, mine}, "stable", "1.2", 5, mine, tag, false, D::olderPublished},
        {"preview not wanted", {"2.0", 5, mine}, "preview", "1.0", 1, mine, tag, false, D::previewExcluded},
        {"preview wanted", {"1.0", 5, mine}, "preview", "1.1", 1, mine, tag, true, D::available},
        {"installed unparsable",
         {"dev", 5, mine},
         "stable",
         "1.2",
         5,
         mine,
         tag,
         false,
         D::identityUnavailable},
        {"unparsable but preview",
         {"dev", 5, mine},
         "preview",
         "1.2",
         5,
         mine,
         tag,
         false,
         D::previewExcluded},
    };
    for (const auto& row : cases) {
        AppUpdateRelease release;
        release.channel = row.channel;
        release.version = row.version;
        release.build = row.build;
        release.payloadSHA256 = row.digest;
        release.payloadAlgorithm = row.algorithm;
        // The row name is printed on failure, since the loop runs without a trace scope.
        EXPECT_EQ(row.installed.decision(release, row.includePreview), row.expected) << row.name;
    }
}
