/*
 * Exercises the JSON-backed settings store through its file: values are set, then read by the same
 * store or by a second one opened on the same path, which stands for a restart or another process.
 * Damaged files, failed writes and changes from outside are made by hand in a temporary folder.
 * Changes are followed through the changed signal and the notification center, which have to
 * agree.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Editing/StylePreferencesStore.h"
#include "Preferences/UserDefaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

using Array = DefaultsValue::Array;
using Dictionary = DefaultsValue::Dictionary;

// A file that cannot be opened reads as empty, so a comparison with expected bytes fails instead
// of stopping the test.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(UserDefaults, KeepsTypesApartAcrossARestart) {
    QTemporaryDir dir;
    // The folder does not exist yet; it is made private to the user.
    const QString path = dir.filePath("config/zavo.orvik.app/defaults.json");
    // Holds values that JSON alone would blur, such as 2.0 beside 3, or true beside the text 1.
    // The byte array needs its explicit length because it starts with a zero byte; the ten include
    // the literal's closing zero. The NaN row passes only if DefaultsValue treats NaN as equal to
    // itself, unlike a plain double.
    const Dictionary values{
        {"flag", true},
        {"count", 3},
        {"whole double", 2.0},
        {"ratio", 0.1},
        {"not a number", std::nan("")},
        {"text", "1"},
        {"bytes", QByteArray("\x00\xff{\"a\":1}", 10)},
        {"when", Date{123.5}},
        {"mixed", Array{1, "1", true, 1.5, Array{}, Dictionary{}}},
        {"nested", Dictionary{{"inner", Array{QByteArray("x"), Date{-1}}}, {"empty", ""}}},
    };
    {
        // The block ends the first store before the second opens the file, so the values can come
        // only from disk.
        UserDefaults defaults(path);
        for (const auto& [key, value] : values)
            EXPECT_TRUE(defaults.set(key, value)) << key.toStdString();
    }
    // In Qt's permission flags 0x0070 is the group and 0x0007 the others; none of these bits may
    // be set.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0);
    UserDefaults reopened(path);
    EXPECT_FALSE(reopened.loadProblem());
    for (const auto& [key, value] : values) {
        const auto read = reopened.object(key);
        ASSERT_TRUE(read) << key.toStdString();
        EXPECT_EQ(read->type(), value.type()) << key.toStdString();
        EXPECT_EQ(*read, value) << key.toStdString();
    }
    EXPECT_FALSE(reopened.object("absent"));
}

// Each row stores one value under the same key and reads it as four types. Fractions are cut, so
// 2.75 gives 2; text yields its leading number, so 3.5 apples gives 3 and 3.5, while YES is true
// but counts as 0. Bytes, arrays, dictionaries and dates are not converted and give false, zero or
// nothing.
TEST(UserDefaults, TypedReadsTolerateOtherTypes) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.json"));
    struct Case {
        DefaultsValue stored;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
        std::optional<QString> asString;
    } cases[] = {
        {true, true, 1, 1, "1"},
        {0, false, 0, 0, "0"},
        {-7, true, -7, -7, "-7"},
        {2.75, true, 2, 2.75, "2.75"},
        {"YES", true, 0, 0, "YES"},
        {"no", false, 0, 0, "no"},
        {" 42 ", true, 42, 42, " 42 "},
        {"3.5 apples", true, 3, 3.5, "3.5 apples"},
        {QByteArray("1"), false, 0, 0, std::nullopt},
        {Array{1}, false, 0, 0, std::nullopt},
        {Dictionary{{"a", 1}}, false, 0, 0, std::nullopt},
        {Date{5}, false, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(defaults.set("key", c.stored));
        EXPECT_EQ(defaults.boolForKey("key"), c.asBool) << defaults.stringForKey("key")->toStdString();
        EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
        EXPECT_EQ(defaults.doubleForKey("key"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("key"), c.asString);
    }
    // The key still holds the date from the last row, which must not be handed out as bytes.
    EXPECT_FALSE(defaults.dataForKey("key"));
    ASSERT_TRUE(defaults.set("key", "text"));
    EXPECT_FALSE(defaults.dataForKey("key"));
    EXPECT_FALSE(defaults.arrayForKey("key"));
    EXPECT_FALSE(defaults.dictionaryForKey("key"));
    EXPECT_FALSE(defaults.boolForKey("absent"));
    EXPECT_EQ(defaults.integerForKey("absent"), 0);
}

TEST(UserDefaults, RegisteredValuesStandInUntilOneIsStored) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    UserDefaults defaults(path);
    defaults.registerDefaults({{"delay", 3}, {"format", "png"}});
    EXPECT_EQ(defaults.integerForKey("delay"), 3);
    // Registering alone must not create the file.
    EXPECT_FALSE(QFile::exists(path));

    QStringList notices, posted;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& key) { notices << key; });
    const QUuid observer = NotificationCenter::defaultCenter().addObserver(
        UserDefaults::didChangeNotification, &defaults, nullptr,
        [&](const Notification& notice) { posted << notice.userInfo.value("key").toString(); });
    ASSERT_TRUE(defaults.set("delay", 5));
    ASSERT_TRUE(defaults.set("delay", 5)); // no change, no notice
    EXPECT_EQ(defaults.integerForKey("delay"), 5);
    // Removing the stored 5 brings the registered 3 back. That changes what readers see and is
    // announced, which makes the second of the two notices.
    ASSERT_TRUE(defaults.removeObject("delay"));
    EXPECT_EQ(defaults.integerForKey("delay"), 3);
    EXPECT_EQ(notices, QStringList({"delay", "delay"}));
    EXPECT_EQ(posted, notices);
    // The default center outlives this test, and the observer writes to a local list, so it has to
    // be removed before the list is gone.
    NotificationCenter::defaultCenter().removeObserver(observer);

    // Registered values are never written.
    EXPECT_FALSE(UserDefaults(path).object("format"));
}

TEST(UserDefaults, NeverOverwritesAFileItCannotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // Covers JSON cut short, a top level that is no object, another version number, bad base64 and
    // integers that do not fit. The last number is 2 to the power 63, one more than a signed
    // 64-bit integer can hold.
    const QByteArray damaged[] = {"{\"version\":1,\"values\":{\"a\":{\"bool\":", "[]",
                                  "{\"version\":2,\"values\":{}}",
                                  "{\"version\":1,\"values\":{\"a\":{\"data\":\"not base64!\"}}}",
                                  // Read as a 64-bit integer, these would wrap to -1 and to the lowest value.
                                  test::readFixture("UserDefaults/integer-past-64-bits.json"),
                                  "{\"version\":1,\"values\":{\"a\":{\"integer\":9223372036854775808}}}"};
    for (const QByteArray& bytes : damaged) {
        // Clears the folder for each row, so a .damaged copy from the row before cannot satisfy
        // the check below.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.loadProblem()) << bytes.toStdString();
        EXPECT_FALSE(defaults.object("a"));
        EXPECT_EQ(contentsOf(path), bytes);
        // Loading leaves the unreadable file alone. The first write keeps its bytes under the
        // .damaged name, and the new file then holds the new value.
        ASSERT_TRUE(defaults.set("b", 1));
        EXPECT_EQ(contentsOf(path + ".damaged"), bytes);
        EXPECT_EQ(UserDefaults(path).integerForKey("b"), 1);
    }
}

TEST(UserDefaults, ReportsAWriteThatFails) {
    QTemporaryDir dir;
    // The folder the file should live in is a plain file.
    QFile blocker(dir.filePath("folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(dir.filePath("folder/defaults.json"));
    bool noticed = false;
    QObject::connect(&defaults, &UserDefaults::changed, [&] { noticed = true; });
    // A failed write must leave no trace: the call returns false, the value is not kept in memory
    // and no change is announced.
    EXPECT_FALSE(defaults.set("a", 1));
    EXPECT_FALSE(defaults.object("a"));
    EXPECT_FALSE(noticed);
}

TEST(UserDefaults, StandardFileFollowsTheConfigurationHome) {
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(UserDefaults::standardFilePath(), dir.path() + "/zavo.orvik.app/defaults.json");
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(UserDefaults, CarriesTheStyleStoreAcrossARestart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const StylePreferencesStore::Styles styles{
        {"Marker", InkStyle(InkColor(1, 1, 0, 0.5), 12, 18, false, "Helvetica")}};
    {
        UserDefaults defaults(path);
        StylePreferencesStore(defaults, StylePreferencesStore::Kind::stylePresets).save(styles);
    }
    UserDefaults reopened(path);
    // Fixes both the key and the type under which styles are stored; with either one changed,
    // styles saved earlier would no longer be found.
    EXPECT_TRUE(reopened.dataForKey("stylePresets.v2"));
    EXPECT_EQ(StylePreferencesStore(reopened, StylePreferencesStore::Kind::stylePresets).load(), styles);
}

// Runs two stores on one file, one of them watching. The watcher sees the other's changes only
// while the event loop turns, hence the spins.
TEST(UserDefaults, AWatchingStoreTakesUpWhatAnotherWriterStoresAndPassesOverADamagedFile) {
    test::ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    UserDefaults watching(path);
    ASSERT_TRUE(watching.set("kept", 1));
    watching.watchFile();
    QStringList announced;
    QObject::connect(&watching, &UserDefaults::changed, [&](const QString& key) { announced.append(key); });

    {
        // Another process: it reads the file as it stands and replaces it with its own change.
        UserDefaults other(path);
        ASSERT_TRUE(other.set("region", 17));
        ASSERT_TRUE(other.removeObject("kept"));
    }
    ASSERT_TRUE(test::spinUntil([&] { return watching.integerForKey("region") == 17; }));
    EXPECT_FALSE(watching.object("kept").has_value());
    // Waited for separately from the value, since the store may hold the new value before both
    // announcements have been made.
    ASSERT_TRUE(test::spinUntil([&] { return announced.contains("region") && announced.contains("kept"); }));

    // A file cut short by a writer that does not rename keeps what was taken up before.
    {
        QFile file(path);
        // Truncates the file in place, so the watcher meets half a JSON document under the usual
        // name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"version\":1,\"values\":{\"region\":");
    }
    announced.clear();
    // The condition is never true, so this just runs the event loop for 300 ms and gives a wrong
    // announcement time to appear.
    test::spinUntil([] { return false; }, 300);
    EXPECT_EQ(watching.integerForKey("region"), 17);
    EXPECT_TRUE(announced.isEmpty());

    // The watching store's own writes announce each change once.
    ASSERT_TRUE(watching.set("region", 18));
    // The store's own write also changes the watched file. The wait lets that event arrive, and
    // the list must still hold a single entry.
    test::spinUntil([] { return false; }, 300);
    EXPECT_EQ(announced, QStringList{"region"});
}
