/*
 * Checks how a store link, a name and a demo flag become a destination. The link decides whether
 * there is one: it must be a text naming a single application's page on the store host, while an
 * unusable name merely leaves the name empty. One table covers the link rules, and a second test
 * covers trimming, the kept query and the length limit of the name.
 */
#include "Update/AppStoreDestination.h"
#include "Update/AppUpdateRelease.h"

#include <gtest/gtest.h>

using namespace zavo;

namespace {

const std::string host = AppUpdateRelease::storeWebHost;

TEST(AppStoreDestinationTests, LinkRules) {
    struct Case {
        Json value;
        bool accepted;
    };
    // Several rows differ from an accepted one in a single detail. A language folder of two
    // letters passes and "usa" does not; "zavo.orvik.app" passes, while "zavo.app" has too few
    // parts and "1orvik" starts with a digit. An explicit port is refused even when it is 443, the
    // default for https.
    const std::vector<Case> cases = {
        // The page of an application as the store publishes it, with a language folder, a final slash
        // and a query.
        {"https://" + host + "/apps/org.example.Zavo", true},
        {"https://" + host + "/de/apps/zavo.orvik.app/", true},
        {"https://" + host + "/apps/io.github.some_user.Zavo-Beta?utm=1", true},
        {"HTTPS://" + host + "/apps/zavo.orvik.app", true},
        {"https://" + QString::fromStdString(host).toUpper().toStdString() + "/apps/zavo.orvik.app", true},
        {"  \n https://" + host + "/apps/zavo.orvik.app \t", true},
        {"http://" + host + "/apps/zavo.orvik.app", false},
        {"https://example.org/apps/zavo.orvik.app", false},
        {"https://" + host + ".example.org/apps/zavo.orvik.app", false},
        {"https://user@" + host + "/apps/zavo.orvik.app", false},
        {"https://user:secret@" + host + "/apps/zavo.orvik.app", false},
        {"https://" + host + ":443/apps/zavo.orvik.app", false},
        {"https://" + host + "/apps/zavo.orvik.app#top", false},
        // Another store's page form, and what is not one application's page.
        {"https://" + host + "/app/id1", false},
        {"https://" + host + "/us/app/zavo/id123456789", false},
        {"https://" + host + "/usa/apps/zavo.orvik.app", false},
        {"https://" + host + "/apps/", false},
        {"https://" + host + "/apps/zavo.app", false},
        {"https://" + host + "/apps/zavo.1orvik.app", false},
        {"https://" + host + "/apps/zavo.orvik.app/reviews", false},
        {"https://" + host + "/apps/collection/popular", false},
        {7, false},
        {true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppStoreDestination::make(&c.value, std::nullopt, false).has_value(), c.accepted)
            << c.value;
    // Without a link there is no destination, even when a name is given.
    EXPECT_FALSE(AppStoreDestination::make(nullptr, QStringLiteral("Name"), true));
}

TEST(AppStoreDestinationTests, KeepsQueryTrimsAndCutsName) {
    const Json value = " https://" + host + "/apps/zavo.orvik.app?lang=th ";
    const auto plain = AppStoreDestination::make(&value, QString(200, u'n'), true);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->url.toString(),
              QString::fromStdString("https://" + host + "/apps/zavo.orvik.app?lang=th"));
    EXPECT_EQ(plain->name, QString(160, u'n'));
    // Characters are what a reader counts: a letter with its accent, an emoji beyond one code unit.
    QString accented;
    // Even turns add an emoji and odd turns an "e" with a combining accent, each two UTF-16 units
    // long.
    for (int i = 0; i < 200; ++i)
        accented += i % 2 ? QStringLiteral("e\u0301") : QStringLiteral("\U0001F600");
    const auto cut = AppStoreDestination::make(&value, accented, false);
    // The 160 characters kept are 80 of each sort, 320 units in all. A cut at 160 units would keep
    // just 80 characters.
    EXPECT_EQ(cut->name, accented.left(80 * 2 + 80 * 2));
    EXPECT_TRUE(plain->isDemo);
    // A null or blank name gives nullopt, yet the destination itself is still made.
    for (const QString& blank : {QString(), QStringLiteral(" \n\t")})
        EXPECT_EQ(AppStoreDestination::make(&value, blank, false)->name, std::nullopt);
    EXPECT_EQ(AppStoreDestination::make(&value, QStringLiteral("  Store  "), false)->name,
              QStringLiteral("Store"));
}

} // namespace
