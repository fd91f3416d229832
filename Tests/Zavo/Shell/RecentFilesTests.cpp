/*
 * Checks the recent-files list at two levels: the step that puts a path into a given list, and
 * recording and reading through the user defaults. The first runs over a table of lists before and
 * after; the second changes one fixture's defaults step by step, so its later checks rely on what
 * earlier ones stored.
 */
#include "Shell/RecentFiles.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// Both ends count: numbered(1, 20) gives twenty paths, and a start above the end gives none.
QStringList numbered(int from, int to) {
    QStringList paths;
    for (int index = from; index <= to; ++index)
        paths.append(QStringLiteral("/f/%1.png").arg(index));
    return paths;
}

TEST(RecentFiles, AddingKeepsTheNewestWithoutDuplicates) {
    const struct {
        const char* name;
        QStringList before;
        QString added;
        // In the over-long case 3 moves to the front, 1 and 2 follow, then 4 to 20: twenty
        // entries, with 21 to 25 cut.
        QStringList after;
    } cases[] = {
        {"first entry", {}, "/f/a.png", {"/f/a.png"}},
        {"new path goes first", {"/f/a.png", "/f/b.png"}, "/f/c.png", {"/f/c.png", "/f/a.png", "/f/b.png"}},
        {"known path moves to the front",
         {"/f/a.png", "/f/b.png", "/f/c.png"},
         "/f/c.png",
         {"/f/c.png", "/f/a.png", "/f/b.png"}},
        {"stored duplicates collapse",
         {"/f/a.png", "/f/b.png", "/f/a.png"},
         "/f/a.png",
         {"/f/a.png", "/f/b.png"}},
        {"full list drops the oldest", numbered(1, 20), "/f/new.png",
         QStringList{"/f/new.png"} + numbered(1, 19)},
        {"over-long stored list is cut", numbered(1, 25), "/f/3.png",
         QStringList{"/f/3.png", "/f/1.png", "/f/2.png"} + numbered(4, 20)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecentFiles::adding(c.before, c.added), c.after) << c.name;
}

TEST(RecentFiles, RecordingRespectsThePrivacySessionAndTheListLimits) {
    test::ShellFixture fixture;
    UserDefaults& defaults = *fixture.defaults;
    // Two more than a list keeps, so paths 1 and 2 must fall out.
    for (const QString& path : numbered(1, 22))
        ASSERT_TRUE(RecentFiles::record(defaults, path));
    const QStringList stored = RecentFiles::read(defaults);
    ASSERT_EQ(stored.size(), RecentFiles::storedLimit);
    EXPECT_EQ(stored.front(), "/f/22.png");
    QStringList menu;
    // Runs from 22 down to 11, which also pins the menu's limit at twelve.
    for (int index = 22; index > 10; --index)
        menu.append(QStringLiteral("/f/%1.png").arg(index));
    EXPECT_EQ(RecentFiles::newest(defaults, RecentFiles::menuLimit), menu);
    EXPECT_EQ(RecentFiles::newest(defaults, RecentFiles::homeLimit),
              QStringList({"/f/22.png", "/f/21.png", "/f/20.png", "/f/19.png", "/f/18.png"}));

    // A privacy session leaves the list exactly as it was.
    defaults.set("privacySession", true);
    EXPECT_FALSE(RecentFiles::record(defaults, "/f/secret.png"));
    EXPECT_EQ(RecentFiles::read(defaults), stored);
    // The application's own route must obey the session too, not just the direct call.
    fixture.app().files().addRecent("/f/secret.png");
    EXPECT_EQ(RecentFiles::read(defaults), stored);

    // Anything but a list of texts reads as no list.
    defaults.set("recentFiles", DefaultsValue(DefaultsValue::Array{QStringLiteral("/f/a.png"), 3}));
    // One number among the texts empties the whole result; the valid path beside it is not
    // salvaged.
    EXPECT_TRUE(RecentFiles::read(defaults).isEmpty());
}

} // namespace
} // namespace zavo
