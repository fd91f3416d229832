/*
 * Checks how a release description becomes an AppUpdateRelease, how package links resolve against
 * the service address, and what the errors say. The reading tests start from one valid JSON
 * description, change a copy of it or its bytes, and reduce the result to an Outcome, so a table
 * row needs little more than a name, an input and the expected ending. Two failures are kept
 * apart: a decoding error for a value that is absent or of the wrong type, and invalidRelease for
 * a value that decodes but breaks a rule. Every row works on its own copy, so the order of rows
 * does not matter.
 */
#include "Update/AppInstalledRelease.h"
#include "Update/AppUpdateError.h"
#include "Update/AppUpdateRelease.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace zavo;

namespace {

// Digests of exactly 64 lower-case hexadecimal digits, the form the rules accept. They differ so
// that a test can tell which package it got.
const std::string digestA(64, 'a');
const std::string digestB(64, 'b');

// Baseline that must itself read without error, since each row changes as little of it as it can.
// Other rows lean on its values: the payload build is compared with build 5 and the payload
// version with 1.2.0, so changing either here changes what those rows mean.
Json validDescription() {
    return Json::parse(R"({
        "version": "1.2.0", "build": 5, "label": "Spring", "channel": "stable", "date": "2026-01-01",
        "notes": ["One", "Two"],
        "packages": [
            {"format": "dmg", "url": "files/a.dmg", "sha256": ")" +
                       digestA + R"(", "bytes": 10},
            {"format": "zip", "url": "files/a.zip", "sha256": ")" +
                       digestB + R"(", "bytes": 20}
        ]
    })");
}

// The three endings a read may have in these tests. An exception of another type matches none of
// them and fails the test by escaping.
enum class Outcome { reads, decodingError, invalidRelease };

// Runs the read and turns its ending into a value that a table can compare. The kind is checked
// here as well, so an AppUpdateError of another kind is reported even though the returned Outcome
// would match the row.
Outcome outcomeOf(const std::function<void()>& read) {
    try {
        read();
        return Outcome::reads;
    } catch (const AppUpdateDecodingError&) {
        return Outcome::decodingError;
    } catch (const AppUpdateError& error) {
        EXPECT_EQ(error.kind(), AppUpdateError::Kind::invalidRelease);
        return Outcome::invalidRelease;
    }
}

// Applies the change to a fresh description, so nothing a row erases or overwrites reaches the
// next one. The result of fromJson is dropped because only the ending counts.
Outcome readWith(const std::function<void(Json&)>& change) {
    Json description = validDescription();
    change(description);
    return outcomeOf([&] { AppUpdateRelease::fromJson(description); });
}

// Joins count copies of a text that may be several bytes long, which std::string(count, char)
// cannot do. The length limits are tested with it: 300 copies of "e" plus a combining accent are
// 900 bytes and 600 code points, yet still pass as a label of 300 characters.
std::string repeated(const std::string& character, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += character;
    return text;
}

} // namespace

TEST(AppUpdateReleaseTests, VersionComponents) {
    using C = std::array<std::int64_t, 3>;
    // A missing third component becomes 0 and leading zeros are dropped, so "1.2", "1.2.0" and
    // "01.2" all give {1, 2, 0}. Nine digits in a component are accepted and ten are not. Digits
    // outside ASCII are refused, although Unicode classes them as digits too.
    const struct {
        const char* text;
        std::optional<C> expected;
    } cases[] = {
        {"1.2", C{1, 2, 0}},
        {"1.2.0", C{1, 2, 0}},
        {"01.2", C{1, 2, 0}},
        {"999999999.0.1", C{999999999, 0, 1}},
        {"1", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2a", std::nullopt},
        {"1.-2", std::nullopt},
        {"1.+2", std::nullopt},
        {"1.1234567890", std::nullopt},
        {"1.\xef\xbc\x92", std::nullopt}, // a full-width two
        {"1.\xd9\xa2", std::nullopt},     // an Arabic-Indic two
        {"", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AppInstalledRelease::components(row.text), row.expected) << row.text;
}

TEST(AppUpdateReleaseTests, ReadsAValidDescriptionWithDefaults) {
    Json description = validDescription();
    // An absent label and a null date take the same path to an empty text, so optional fields need
    // not be present.
    description.erase("label");
    description["date"] = nullptr;
    // A key the reader does not know, here holding an array, must not make the release unreadable.
    description["unknown"] = {1, 2};
    const AppUpdateRelease release = AppUpdateRelease::fromJson(description);
    EXPECT_EQ(release.version, "1.2.0");
    EXPECT_EQ(release.build, 5);
    EXPECT_EQ(release.label, "");
    EXPECT_EQ(release.date, "");
    EXPECT_EQ(release.notes, (std::vector<std::string>{"One", "Two"}));
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(release.packages.size(), 2u);
    EXPECT_EQ(release.packages[1], (AppUpdatePackage{"zip", "files/a.zip", digestB, 20}));
    // The description names none of these three fields, so they show their defaults: false, and no
    // value.
    EXPECT_FALSE(release.notarized);
    EXPECT_FALSE(release.payloadSHA256);
    EXPECT_FALSE(release.storeURL);
    // Writing a package and reading it back must give an equal one, so toJson and fromJson have to
    // agree on field names and types.
    EXPECT_EQ(AppUpdatePackage::fromJson(release.packages[0].toJson()), release.packages[0]);
}

TEST(AppUpdateReleaseTests, RulesAndTolerantForms) {
    // Both texts are built from the constants of the code under test, so a new algorithm name or
    // store host needs no change in the rows that use them.
    const std::string app = AppInstalledRelease::payloadAlgorithm;
    const std::string store = std::string("https://") + AppUpdateRelease::storeWebHost + "/apps/zavo";
    // Rows with neighbouring values fix each limit from both sides: build 2147483647 reads and
    // 2147483648 does not, 536870912 bytes read and one more does not. The type is judged before
    // the rule, so build "5" is a decoding error while build 0 is an invalid release. A number
    // with a zero fraction counts as whole: 5.0 reads, 5.5 does not. In store_url rows, substr(5)
    // cuts "https" off and keeps the rest, so only the scheme changes.
    const struct {
        const char* name;
        std::function<void(Json&)> change;
        Outcome expected;
    } cases[] = {
        {"missing version", [](Json& d) { d.erase("version"); }, Outcome::decodingError},
        {"null build", [](Json& d) { d["build"] = nullptr; }, Outcome::decodingError},
        {"missing channel", [](Json& d) { d.erase("channel"); }, Outcome::decodingError},
        {"missing packages", [](Json& d) { d.erase("packages"); }, Outcome::decodingError},
        {"package without bytes", [](Json& d) { d["packages"][0].erase("bytes"); }, Outcome::decodingError},
        {"build as text", [](Json& d) { d["build"] = "5"; }, Outcome::decodingError},
        {"build past 64 bits", [](Json& d) { d["build"] = 18446744073709551615ull; }, Outcome::decodingError},
        {"build with a fraction", [](Json& d) { d["build"] = 5.5; }, Outcome::decodingError},
        {"build written 5.0", [](Json& d) { d["build"] = 5.0; }, Outcome::reads},
        {"invalid version", [](Json& d) { d["version"] = "1.2a"; }, Outcome::invalidRelease},
        {"build 0", [](Json& d) { d["build"] = 0; }, Outcome::invalidRelease},
        {"build 1", [](Json& d) { d["build"] = 1; }, Outcome::reads},
        {"build 2147483647", [](Json& d) { d["build"] = 2147483647; }, Outcome::reads},
        {"build 2147483648", [](Json& d) { d["build"] = 2147483648; }, Outcome::invalidRelease},
        {"channel Stable", [](Json& d) { d["channel"] = "Stable"; }, Outcome::invalidRelease},
        {"channel preview", [](Json& d) { d["channel"] = "preview"; }, Outcome::reads},
        {"label of 300 characters", [](Json& d) { d["label"] = repeated("e\xcc\x81", 300); }, Outcome::reads},
        {"label of 301", [](Json& d) { d["label"] = std::string(301, 'x'); }, Outcome::invalidRelease},
        {"200 notes", [](Json& d) { d["notes"] = std::vector<std::string>(200, "n"); }, Outcome::reads},
        {"201 notes", [](Json& d) { d["notes"] = std::vector<std::string>(201, "n"); },
         Outcome::invalidRelease},
        {"note of 10000", [](Json& d) { d["notes"] = {repeated("\xe0\xb8\x81", 10000)}; }, Outcome::reads},
        {"note of 10001", [](Json& d) { d["notes"] = {std::string(10001, 'x')}; }, Outcome::invalidRelease},
        {"note not a text", [](Json& d) { d["notes"] = {1}; }, Outcome::decodingError},
        {"zip then dmg", [](Json& d) { std::swap(d["packages"][0], d["packages"][1]); }, Outcome::reads},
        {"two dmg", [](Json& d) { d["packages"][1]["format"] = "dmg"; }, Outcome::invalidRelease},
        {"one package", [](Json& d) { d["packages"].erase(1); }, Outcome::invalidRelease},
        {"three packages", [](Json& d) { d["packages"].push_back(d["packages"][0]); },
         Outcome::invalidRelease},
        {"512 MiB", [](Json& d) { d["packages"][0]["bytes"] = 536870912; }, Outcome::reads},
        {"512 MiB + 1", [](Json& d) { d["packages"][0]["bytes"] = 536870913; }, Outcome::invalidRelease},
        {"0 bytes", [](Json& d) { d["packages"][0]["bytes"] = 0; }, Outcome::invalidRelease},
        {"upper-case digest", [](Json& d) { d["packages"][0]["sha256"] = std::string(64, 'A'); },
         Outcome::invalidRelease},
        {"63 digits", [](Json& d) { d["packages"][0]["sha256"] = std::string(63, 'a'); },
         Outcome::invalidRelease},
        {"empty url", [](Json& d) { d["packages"][0]["url"] = ""; }, Outcome::invalidRelease},
        {"notarized true", [](Json& d) { d["notarized"] = true; }, Outcome::reads},
        {"notarized 0", [](Json& d) { d["notarized"] = 0; }, Outcome::reads},
        {"notarized 1", [](Json& d) { d["notarized"] = 1; }, Outcome::reads},
        {"notarized null", [](Json& d) { d["notarized"] = nullptr; }, Outcome::reads},
        {"notarized 2", [](Json& d) { d["notarized"] = 2; }, Outcome::invalidRelease},
        {"notarized -1", [](Json& d) { d["notarized"] = -1; }, Outcome::invalidRelease},
        {"notarized \"true\"", [](Json& d) { d["notarized"] = "true"; }, Outcome::decodingError},
        {"store_temporary 2", [](Json& d) { d["store_temporary"] = 2; }, Outcome::invalidRelease},
        {"payload build 5", [](Json& d) { d["app_payload_build"] = 5; }, Outcome::reads},
        {"payload build \"5\"", [](Json& d) { d["app_payload_build"] = "5"; }, Outcome::reads},
        {"payload build \"+5\"", [](Json& d) { d["app_payload_build"] = "+5"; }, Outcome::reads},
        {"payload build \"12a\"", [](Json& d) { d["app_payload_build"] = "12a"; }, Outcome::invalidRelease},
        {"payload build \"+-5\"", [](Json& d) { d["app_payload_build"] = "+-5"; }, Outcome::invalidRelease},
        {"payload build 6", [](Json& d) { d["app_payload_build"] = 6; }, Outcome::invalidRelease},
        {"payload build true", [](Json& d) { d["app_payload_build"] = true; }, Outcome::decodingError},
        {"store_url empty", [](Json& d) { d["store_url"] = ""; }, Outcome::reads},
        {"store_url valid", [&](Json& d) { d["store_url"] = store; }, Outcome::reads},
        {"store_url http", [&](Json& d) { d["store_url"] = "http" + store.substr(5); },
         Outcome::invalidRelease},
        {"store_url HTTPS", [&](Json& d) { d["store_url"] = "HTTPS" + store.substr(5); },
         Outcome::invalidRelease},
        {"store_url other host", [](Json& d) { d["store_url"] = "https://example.com/a"; },
         Outcome::invalidRelease},
        {"store_url host in capitals",
         [&](Json& d) {
             d["store_url"] = "https://" + QByteArray(AppUpdateRelease::storeWebHost).toUpper().toStdString();
         },
         Outcome::invalidRelease},
        {"store_url with user",
         [&](Json& d) { d["store_url"] = std::string("https://me@") + AppUpdateRelease::storeWebHost + "/"; },
         Outcome::invalidRelease},
        {"store_url unparsable", [](Json& d) { d["store_url"] = "https://exa mple.com"; },
         Outcome::invalidRelease},
        {"digest without algorithm", [&](Json& d) { d["app_payload_sha256"] = digestA; },
         Outcome::invalidRelease},
        {"digest with algorithm",
         [&](Json& d) {
             // A payload digest is accepted only together with the known algorithm; the row before
             // has the digest alone and is refused. The reverse is tolerated: an algorithm without
             // a digest reads, even when its name is unknown.
             d["app_payload_sha256"] = digestA;
             d["app_payload_algorithm"] = app;
         },
         Outcome::reads},
        {"digest with another algorithm",
         [&](Json& d) {
             // The digest is the same well-formed one as in the row above, so only the algorithm
             // name can cause the refusal.
             d["app_payload_sha256"] = digestA;
             d["app_payload_algorithm"] = "zavo.app-payload.v2";
         },
         Outcome::invalidRelease},
        {"algorithm alone", [](Json& d) { d["app_payload_algorithm"] = "other"; }, Outcome::reads},
        {"payload version 1.2", [](Json& d) { d["app_payload_version"] = "1.2"; }, Outcome::reads},
        {"payload version 1.3", [](Json& d) { d["app_payload_version"] = "1.3"; }, Outcome::invalidRelease},
        {"root not an object", [](Json& d) { d = Json::array(); }, Outcome::decodingError},
    };
    // The row's name goes into the failure text, since the change itself is a function and cannot
    // be printed.
    for (const auto& row : cases)
        EXPECT_EQ(readWith(row.change), row.expected) << row.name;
}

TEST(AppUpdateReleaseTests, HostileBodiesEndInAnError) {
    // dump() without an indent writes no spaces, which the replacements below need: they search
    // for "build":5 exactly as it appears here. With spaces in the text nothing would be replaced,
    // and the row would test the unchanged body.
    const std::string valid = validDescription().dump();
    // These rows go through fromBytes, so parsing is covered too. Each bad body has to end in an
    // exception that outcomeOf knows; the deep nesting, for one, must not use up the stack, which
    // would end the whole test program. Spaces around a valid body are harmless, but spaces alone
    // hold no value and fail like an empty body.
    const struct {
        const char* name;
        QByteArray body;
        Outcome expected;
    } cases[] = {
        {"valid", QByteArray::fromStdString(valid), Outcome::reads},
        {"nested 100000 deep", QByteArray(100000, '[') + QByteArray(100000, ']'), Outcome::decodingError},
        {"number past 64 bits",
         QByteArray::fromStdString(valid).replace("\"build\":5", "\"build\":123456789012345678901234567890"),
         Outcome::decodingError},
        {"invalid UTF-8", QByteArray::fromStdString(valid).replace("Spring", "Spr\xff\xfeng"),
         Outcome::decodingError},
        {"a megabyte of spaces", QByteArray(1048576, ' '), Outcome::decodingError},
        {"spaces around a valid body", QByteArray(1000, ' ') + QByteArray::fromStdString(valid) + "  ",
         Outcome::reads},
        {"empty", QByteArray(), Outcome::decodingError},
    };
    for (const auto& row : cases)
        EXPECT_EQ(outcomeOf([&] { AppUpdateRelease::fromBytes(row.body); }), row.expected) << row.name;
}

TEST(AppUpdateReleaseTests, PackageLinkResolution) {
    // Has a port, a path and a query so that the rows show what a link inherits. A relative link
    // keeps host and port but starts from the root: "files/a.dmg" becomes /files/a.dmg on port
    // 8443, not /api/files/a.dmg, and the query is dropped.
    const QUrl endpoint(QStringLiteral("https://updates.example.com:8443/api/release?channel=stable"));
    const struct {
        const char* link;
        const char* expected; // nullptr: insecureURL
    } cases[] = {
        {"files/a.dmg", "https://updates.example.com:8443/files/a.dmg"},
        {"/b/c.zip", "https://updates.example.com:8443/b/c.zip"},
        {"https://cdn.example.net/x.dmg", "https://cdn.example.net/x.dmg"},
        {"HTTPS://cdn.example.net/x.dmg", "https://cdn.example.net/x.dmg"},
        {"//cdn.example.net/y.zip", "https://cdn.example.net/y.zip"},
        {"http://cdn.example.net/x.dmg", nullptr},
        {"https://user:pw@cdn.example.net/x.dmg", nullptr},
        {"https://user@cdn.example.net/x.dmg", nullptr},
        {"files/a.dmg#part", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https:///nohost", nullptr},
        {"https://exa mple.com/x", nullptr},
    };
    for (const auto& row : cases) {
        // Only the link differs between rows; format, digest and size are fillers that resolving
        // does not depend on here.
        const AppUpdatePackage package{"dmg", row.link, digestA, 1};
        if (row.expected) {
            EXPECT_EQ(package.resolvedURL(endpoint).toString().toStdString(), row.expected) << row.link;
        } else {
            // A refused link must throw. Returning normally is recorded as a failure without
            // ending the loop, so the remaining rows still run.
            try {
                package.resolvedURL(endpoint);
                ADD_FAILURE() << row.link << " resolved";
            } catch (const AppUpdateError& error) {
                EXPECT_EQ(error.kind(), AppUpdateError::Kind::insecureURL) << row.link;
            }
        }
    }
}

TEST(AppUpdateReleaseTests, ErrorTexts) {
    EXPECT_EQ(AppUpdateError::unexpectedHTTP(500).message(), "The update service is unavailable. Try again.");
    // Equality looks at the status code and not just the kind: two errors for 500 are equal, while
    // 500 and 404 differ.
    EXPECT_EQ(AppUpdateError::unexpectedHTTP(500), AppUpdateError::unexpectedHTTP(500));
    EXPECT_FALSE(AppUpdateError::unexpectedHTTP(500) == AppUpdateError::unexpectedHTTP(404));
    EXPECT_EQ(AppUpdateError::invalidBundle().errorDescription(),
              "This app's installed contents could not be identified.");
}
