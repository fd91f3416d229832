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
    const std::vector<Case> cases = {
        {"https://" + host + "/app/id1", true},
        {"https://" + host + "/us/app/some-name/id123456789/", true},
        {"https://" + host + "/app/id1?mt=8", true},
        {"HTTPS://" + host + "/app/id1", true},
        {"https://" + QString::fromStdString(host).toUpper().toStdString() + "/app/id1", true},
        {"  \n https://" + host + "/app/id1 \t", true},
        {"http://" + host + "/app/id1", false},
        {"https://example.org/app/id1", false},
        {"https://" + host + ".example.org/app/id1", false},
        {"https://user@" + host + "/app/id1", false},
        {"https://user:secret@" + host + "/app/id1", false},
        {"https://" + host + ":443/app/id1", false},
        {"https://" + host + "/app/id1#top", false},
        {"https://" + host + "/usa/app/id1", false},
        {"https://" + host + "/app/id0123", false},
        {"https://" + host + "/app/", false},
        {"https://" + host + "/app/a/b/id1", false},
        {7, false},
        {true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppStoreDestination::make(&c.value, std::nullopt, false).has_value(), c.accepted)
            << c.value;
    EXPECT_FALSE(AppStoreDestination::make(nullptr, QStringLiteral("Name"), true));
}

TEST(AppStoreDestinationTests, KeepsQueryTrimsAndCutsName) {
    const Json value = " https://" + host + "/app/id42?mt=8 ";
    const auto plain = AppStoreDestination::make(&value, QString(200, u'n'), true);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->url.toString(), QString::fromStdString("https://" + host + "/app/id42?mt=8"));
    EXPECT_EQ(plain->name, QString(160, u'n'));
    // Characters are what a reader counts: a letter with its accent, an emoji beyond one code unit.
    QString accented;
    for (int i = 0; i < 200; ++i)
        accented += i % 2 ? QStringLiteral("e\u0301") : QStringLiteral("\U0001F600");
    const auto cut = AppStoreDestination::make(&value, accented, false);
    EXPECT_EQ(cut->name, accented.left(80 * 2 + 80 * 2));
    EXPECT_TRUE(plain->isDemo);
    for (const QString& blank : {QString(), QStringLiteral(" \n\t")})
        EXPECT_EQ(AppStoreDestination::make(&value, blank, false)->name, std::nullopt);
    EXPECT_EQ(AppStoreDestination::make(&value, QStringLiteral("  Store  "), false)->name,
              QStringLiteral("Store"));
}

} // namespace
