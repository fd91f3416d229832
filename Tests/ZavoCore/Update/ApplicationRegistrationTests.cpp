/*
 * Checks the upkeep of an app's registered copies in three layers: parsing and ordering versions,
 * planning from one snapshot which duplicates to unregister, and the loop that carries the plan
 * out within a time budget. Planning is tested by changing one good snapshot per row. The loop
 * gets its looks, tool and clock from a Script, so time passes only when a look or a tool run adds
 * its cost, and the tests need neither a real system nor real waiting.
 */
#include "Update/ApplicationRegistration.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zavo::registration;

namespace {

// The running copy lives at the user path in these tests; the system path is the other permitted
// location.
const QString identifier = QStringLiteral("zavo.orvik.app");
const QString system = QStringLiteral("/opt/Zavo.app");
const QString user = QStringLiteral("/home/u/Applications/Zavo.app");

// Dereferences the parsed version at once, so both texts must be valid; an invalid one would be
// undefined behaviour rather than a test failure. Use it for good versions only.
Version version(const char* release, const char* build = "1") {
    return *Version::of(QString::fromLatin1(release), QString::fromLatin1(build));
}

// Version and identifier are optional so that a row can describe a copy whose version is unknown
// or one that belongs to another program.
Application copy(const QString& path, std::optional<Version> v, std::optional<QString> id = identifier) {
    return {path, std::move(id), std::move(v), false};
}

// Builds the state in which planning succeeds: the current copy sits at a permitted location, and
// its version on disk equals the one launched. A row that spoils one of these shows that this
// condition alone is enough to stop the plan.
Snapshot snapshot(std::vector<Application> registered) {
    Snapshot s;
    s.current = copy(user, version("1.2"));
    s.launchedVersion = version("1.2");
    s.permittedLocations = {system, user};
    s.registered = std::move(registered);
    return s;
}

TEST(ApplicationRegistrationTests, VersionComponentsAndOrder) {
    using Numbers = std::optional<std::vector<std::uint64_t>>;
    // Trailing zero components are dropped, but at least one number stays: "1.0.0" gives {1} and
    // "0" gives {0}. Eight components are the most accepted, and each must fit 64 unsigned bits,
    // so 18446744073709551615 parses and the next number does not.
    const std::vector<std::pair<const char*, Numbers>> texts = {
        {"2.10", std::vector<std::uint64_t>{2, 10}},
        {"1.0.0", std::vector<std::uint64_t>{1}},
        {"0", std::vector<std::uint64_t>{0}},
        {"1.2.3.4.5.6.7.8", std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}},
        {"18446744073709551615", std::vector<std::uint64_t>{18446744073709551615u}},
        {"18446744073709551616", std::nullopt},
        {"1.2.3.4.5.6.7.8.9", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2a", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(Version::numbers(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(Version::numbers(std::nullopt), std::nullopt);
    EXPECT_EQ(Version::numbers(QString(81, u'1')), std::nullopt);

    // Comparison is by number, not by text, so 1.9 comes before 1.10. The release decides first
    // and the build only breaks a tie: build 99 of 1.2 is still older than build 1 of 1.3.
    EXPECT_EQ(version("1.2"), version("1.2.0"));
    EXPECT_TRUE(version("1.9") < version("1.10"));
    EXPECT_TRUE(version("1.2", "9") < version("1.2", "12"));
    EXPECT_FALSE(version("1.2", "12") < version("1.2.0", "12.0"));
    EXPECT_TRUE(version("1.2", "99") < version("1.3", "1"));
}

TEST(ApplicationRegistrationTests, PlanTable) {
    struct Case {
        const char* name;
        std::function<void(Snapshot&)> change;
        // No value means that planning must refuse altogether; an empty list means that it
        // succeeds and finds nothing to unregister.
        std::optional<QStringList> duplicates;
    };
    // The paths sort opposite to the order in which the rows list them, so an unsorted result
    // would be noticed.
    const QString older = QStringLiteral("/tmp/b/Zavo.app");
    const QString same = QStringLiteral("/tmp/a/Zavo.app");
    const std::vector<Case> cases = {
        {"only itself", [](Snapshot&) {}, QStringList{}},
        {"idle older and equal copies, sorted, once each",
         [&](Snapshot& s) {
             // Four entries shrink to two: the repeated older copy counts once and the current
             // copy is left out. An equal version is a duplicate as well, so "1.2.0" is listed
             // beside 1.1.
             s.registered = {copy(older, version("1.1")), copy(same, version("1.2.0")),
                             copy(older, version("1.1")), copy(user, version("1.2"))};
         },
         QStringList{same, older}},
        {"older copy with a receipt is still unregistered",
         [&](Snapshot& s) {
             // A receipt matters only on the running copy, where a later row shows that it stops
             // the plan.
             s.registered = {copy(older, version("1.1"))};
             s.registered[0].hasStoreReceipt = true;
         },
         QStringList{older}},
        {"running older copy and one without a version are left",
         [&](Snapshot& s) {
             s.registered = {copy(older, version("1.1")), copy(same, std::nullopt)};
             s.runningLocations = {older};
         },
         QStringList{}},
        {"another program's copy is ignored",
         [&](Snapshot& s) { s.registered = {copy(older, version("9.0"), QStringLiteral("other.app"))}; },
         QStringList{}},
        {"a newer release anywhere", [&](Snapshot& s) { s.registered = {copy(older, version("1.10"))}; },
         std::nullopt},
        {"a newer build", [&](Snapshot& s) { s.registered = {copy(older, version("1.2", "2"))}; },
         std::nullopt},
        {"copy on disk replaced since launch", [](Snapshot& s) { s.current.version = version("1.3"); },
         std::nullopt},
        {"running copy has a receipt", [](Snapshot& s) { s.current.hasStoreReceipt = true; }, std::nullopt},
        {"running copy elsewhere", [](Snapshot& s) { s.current.path = QStringLiteral("/tmp/Zavo.app"); },
         std::nullopt},
        {"running copy of another identifier",
         [](Snapshot& s) { s.current.identifier = QStringLiteral("x"); }, std::nullopt},
        {"too many copies",
         [&](Snapshot& s) { s.registered.assign(maximumCopies + 1, copy(older, version("1.0"))); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        Snapshot s = snapshot({});
        c.change(s);
        const auto planned = plan(s);
        // Ends the test on a mismatch, so that the expected list is dereferenced below only when
        // it exists.
        ASSERT_EQ(planned.has_value(), c.duplicates.has_value()) << c.name;
        if (planned) {
            EXPECT_EQ(planned->current, user) << c.name;
            EXPECT_EQ(planned->duplicates, *c.duplicates) << c.name;
        }
    }
}

// The loop against a scripted system: each look gives the next snapshot (the last one repeats), each
// look and tool run advances the clock by its cost.
struct Script {
    // Needs at least one entry before go() is called, because the index is capped with size() - 1,
    // which wraps around for an empty list.
    std::vector<std::optional<Snapshot>> looks;
    double lookCost = 0.1;
    double toolCost = 0.2;
    std::function<bool(const QStringList&)> toolResult = [](const QStringList&) {
        return true;
    };
    // Starts away from zero, so a loop that took the clock's reading for elapsed time would find
    // its budget already spent.
    double clock = 100;
    std::size_t taken = 0;
    // Filled together with timeouts, so the same index in both describes one tool run.
    std::vector<QStringList> runs;
    std::vector<double> timeouts;

    void go() {
        maintain(
            [this](double) {
                // The clock moves before the snapshot is handed over, so the loop finds the cost
                // of a look already spent when it decides what to do next.
                clock += lookCost;
                const auto& look = looks[std::min(taken, looks.size() - 1)];
                ++taken;
                return look;
            },
            [this](const QStringList& arguments, double timeout) {
                runs.push_back(arguments);
                timeouts.push_back(timeout);
                clock += toolCost;
                return toolResult(arguments);
            },
            [this] { return clock; });
    }
};

TEST(ApplicationRegistrationTests, StepLoopWorksFromFreshLooks) {
    const QString a = QStringLiteral("/tmp/a/Zavo.app");
    const QString b = QStringLiteral("/tmp/b/Zavo.app");
    const Snapshot both = snapshot({copy(a, version("1.0")), copy(b, version("1.1"))});
    const Snapshot onlyB = snapshot({copy(b, version("1.1"))});
    const QStringList force = {QStringLiteral("-f"), user};

    Script plain;
    plain.looks = {snapshot({})};
    plain.go();
    EXPECT_EQ(plain.runs, std::vector<QStringList>{force});
    EXPECT_DOUBLE_EQ(plain.timeouts[0], toolTimeoutSeconds);

    Script all;
    // This one snapshot repeats for every look, so both copies still appear registered after their
    // removal. Each is unregistered once all the same, and the forced registration of the current
    // copy comes last.
    all.looks = {both};
    all.go();
    EXPECT_EQ(all.runs, (std::vector<QStringList>{{"-u", a}, {"-u", b}, force}));

    // A duplicate gone between the first look and its step is skipped.
    Script vanished;
    vanished.looks = {both, onlyB};
    vanished.go();
    EXPECT_EQ(vanished.runs, (std::vector<QStringList>{{"-u", b}, force}));

    // A failed unregistration ends the upkeep before the forced registration.
    Script failing;
    failing.looks = {both};
    failing.toolResult = [](const QStringList& arguments) {
        return arguments[0] != QLatin1String("-u");
    };
    failing.go();
    EXPECT_EQ(failing.runs, (std::vector<QStringList>{{"-u", a}}));

    // A newer copy appearing midway, or the look failing, stops everything.
    Script newer;
    // The second look shows 2.0 beside the running 1.2, so planning refuses before the first tool
    // run.
    newer.looks = {both, snapshot({copy(b, version("2.0"))})};
    newer.go();
    EXPECT_TRUE(newer.runs.empty());
    Script blind;
    blind.looks = {std::nullopt};
    blind.go();
    EXPECT_TRUE(blind.runs.empty());
}

TEST(ApplicationRegistrationTests, StepLoopKeepsToItsBudget) {
    // Slow looks: 8 s budget, 2.5 s a look. The first ends at 2.5, the step's at 5.0 and its tool gets the
    // full time-out; the final look ends at 7.7, inside the reserve: no "-f".
    Script slow;
    // The 0.3 s left after the final look are too little for a forced registration, while the 0.8
    // s in the last case below are enough.
    slow.looks = {snapshot({copy(QStringLiteral("/tmp/a/Zavo.app"), version("1.0"))})};
    slow.lookCost = 2.5;
    slow.toolCost = 0.2;
    slow.go();
    ASSERT_EQ(slow.runs.size(), 1u);
    EXPECT_EQ(slow.runs[0][0], QStringLiteral("-u"));
    EXPECT_DOUBLE_EQ(slow.timeouts[0], toolTimeoutSeconds);

    // A look that ends past the deadline gives nothing to act on.
    Script late;
    late.looks = {snapshot({})};
    late.lookCost = budgetSeconds;
    late.go();
    EXPECT_TRUE(late.runs.empty());

    // Near the end the tool's time-out shrinks so that its termination still ends before the deadline.
    Script tight;
    tight.looks = {snapshot({})};
    // Two looks come before the forced registration, so 7.2 s of the 8 are gone and 0.8 remain.
    // The comparison allows a tiny difference because 3.6 has no exact binary form.
    tight.lookCost = 3.6;
    tight.go();
    ASSERT_EQ(tight.runs.size(), 1u);
    EXPECT_NEAR(tight.timeouts[0], 0.8 - toolGraceSeconds, 1e-9);
}

} // namespace
