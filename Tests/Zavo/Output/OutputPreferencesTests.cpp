/*
 * Checks how output preferences are read from and written to a store of defaults, and how they
 * turn into a destination for a file. The fixture replaces panels, alerts and the clock with
 * scripted answers and records what was asked. Most destination tests set those answers, call
 * choose(), which starts the asynchronous choice and spins until it is answered, and then look at
 * the path, the recorded questions and the next sequence number. Tests put values straight into
 * the store to set a scene, so that the preferences' own writes can be counted apart.
 */
#include "AsyncTestSupport.h"
#include "MemoryDefaults.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/OutputPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace zavo::test {
namespace {

// Counts writes, so a change that should write nothing can be seen to write nothing.
struct CountingDefaults : MemoryDefaults {
    // Counts calls, whether or not the value differs from the stored one. Values put straight into
    // the map bypass this and leave the count alone.
    bool set(const QString& key, const DefaultsValue& value) override {
        ++writes;
        return MemoryDefaults::set(key, value);
    }
    int writes = 0;
};

// A fixed moment, so that names can be compared in full: it appears in them as 20240131-093005.
Date sampleDate() {
    return Date::fromQDateTime(QDateTime(QDate(2024, 1, 31), QTime(9, 30, 5)));
}

struct PreferencesFixture : ::testing::Test {
    PreferencesFixture() {
        ensureApplication();
        OutputPreferences::Services services;
        // As with the save panel below, an empty choice stands for a cancelled panel.
        services.chooseFolderPanel = [this](QWidget*, const QString& prompt) {
            folderPrompts.append(prompt);
            return folderChoice;
        };
        services.savePanel = [this](QWidget*, QWidget*, const QString& name, ImageOutputFormat) {
            proposed.append(name);
            return panelChoice;
        };
        // Gives back the index of a button in the list it was passed. For the folder alert 0 is
        // "Choose folder", 1 "Ask each time" and 2 "Cancel".
        services.alert = [this](const QString& message, const QString& informative,
                                const QStringList& buttons) {
            alerts.push_back({message, informative, buttons});
            return alertAnswer;
        };
        // Read at the time of the call, so a test can switch it between two choices.
        services.modalRunning = [this] {
            return modal;
        };
        services.deferUntilFinished = [](std::function<void()> action) {
            action();
        };
        services.now = [] {
            return sampleDate();
        };
        // preferences works on defaults, so defaults is declared first and outlives it.
        preferences = std::make_unique<OutputPreferences>(defaults, nullptr, services);
        folder = root.filePath("out");
        QDir().mkpath(folder);
    }

    // Takes the bookmark from the existing folder. Tests for a lost folder delete it after this
    // call, which leaves a valid bookmark to a place that is gone.
    void useFixedFolder() {
        defaults.values.insert_or_assign(OutputPreferences::folderEnabledKey, true);
        defaults.values.insert_or_assign(OutputPreferences::folderBookmarkKey,
                                         OutputFolderBookmark::make(folder).toData());
    }

    // Starts a destination choice and waits for its answer.
    std::shared_ptr<OutputDestination> choose(std::function<bool()> ownerValid = [] { return true; }) {
        // Kept apart from the result, because a null destination is a proper answer, for instance
        // after a cancel, and must end the wait too.
        bool done = false;
        std::shared_ptr<OutputDestination> chosen;
        preferences->destinationAsync(QStringLiteral("Shot"), nullptr, std::nullopt, std::nullopt, nullptr,
                                      OperationCancellation::make(), ownerValid,
                                      [&](std::shared_ptr<OutputDestination> destination) {
                                          chosen = std::move(destination);
                                          done = true;
                                      });
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return chosen;
    }

    struct Alert {
        QString message;
        QString informative;
        QStringList buttons;
    };

    CountingDefaults defaults;
    std::unique_ptr<OutputPreferences> preferences;
    QTemporaryDir root;
    QString folder;
    std::optional<QString> folderChoice;
    std::optional<QString> panelChoice;
    QStringList folderPrompts;
    QStringList proposed;
    std::vector<Alert> alerts;
    int alertAnswer = 2;
    bool modal = false;
};

TEST_F(PreferencesFixture, KeysReadTheirDefaultsWhenAbsentOrDamaged) {
    // The store is still empty here, so these are the built-in values that the damaged entries
    // below have to fall back to.
    const ImageOutputOptions factory = preferences->options();
    EXPECT_EQ(factory.format, ImageOutputFormat::png);
    EXPECT_DOUBLE_EQ(factory.quality, 0.92);
    EXPECT_TRUE(factory.transparent);
    EXPECT_EQ(factory.scale, ImageOutputScale::native);
    EXPECT_EQ(factory.customWidth, 1920);
    EXPECT_EQ(factory.customHeight, 1080);
    EXPECT_TRUE(factory.aspectLocked);
    EXPECT_EQ(factory.dimension, ImageOutputDimension::width);
    EXPECT_EQ(preferences->naming(), (OutputNamingPolicy{QStringLiteral("Zavo"), true, true, true}));
    EXPECT_EQ(preferences->sequence(), 1);
    EXPECT_FALSE(preferences->folderEnabled());
    EXPECT_FALSE(preferences->hasRememberedFolder());
    EXPECT_EQ(preferences->folderDescription(), QStringLiteral("No folder selected"));

    // Each key with a value of the wrong kind, and with a good value: what the reader makes of it.
    struct Case {
        const char* key;
        DefaultsValue stored;
        // Takes the shared preferences object instead of a new one: the getters have to see a
        // change in the store without being told of it.
        std::function<bool(OutputPreferences&)> reads;
    };
    // Damaged values are picked so that a lenient conversion would show. "no" must leave
    // transparency on and "yes" must leave the folder off, as both are the defaults, and "12" must
    // not become 12. Numbers are treated more freely: 1 is a good quality and 0 a good false, but
    // 1.5 is no width. Names match by case, so "HEIGHT" is unknown. An empty prefix is a real
    // choice and is kept, while a sequence of -5 is read as 1.
    const std::vector<Case> cases = {
        {"outputFormat", DefaultsValue("gif"),
         [](auto& p) {
             return p.options().format == ImageOutputFormat::png;
         }},
        {"outputFormat", DefaultsValue(3),
         [](auto& p) {
             return p.options().format == ImageOutputFormat::png;
         }},
        {"outputFormat", DefaultsValue("webp"),
         [](auto& p) {
             return p.options().format == ImageOutputFormat::webp;
         }},
        {"outputQuality", DefaultsValue("high"),
         [](auto& p) {
             return p.options().quality == 0.92;
         }},
        {"outputQuality", DefaultsValue(1),
         [](auto& p) {
             return p.options().quality == 1.0;
         }},
        {"outputQuality", DefaultsValue(0.5),
         [](auto& p) {
             return p.options().quality == 0.5;
         }},
        {"outputTransparent", DefaultsValue("no"),
         [](auto& p) {
             return p.options().transparent;
         }},
        {"outputTransparent", DefaultsValue(false),
         [](auto& p) {
             return !p.options().transparent;
         }},
        {"outputScale", DefaultsValue("triple"),
         [](auto& p) {
             return p.options().scale == ImageOutputScale::native;
         }},
        {"outputScale", DefaultsValue("double"),
         [](auto& p) {
             return p.options().scale == ImageOutputScale::double_;
         }},
        {"outputCustomWidth", DefaultsValue("wide"),
         [](auto& p) {
             return p.options().customWidth == 1920;
         }},
        {"outputCustomWidth", DefaultsValue(1.5),
         [](auto& p) {
             return p.options().customWidth == 1920;
         }},
        {"outputCustomHeight", DefaultsValue(640),
         [](auto& p) {
             return p.options().customHeight == 640;
         }},
        {"outputAspectLocked", DefaultsValue(QByteArray("x")),
         [](auto& p) {
             return p.options().aspectLocked;
         }},
        {"outputCustomDimension", DefaultsValue("HEIGHT"),
         [](auto& p) {
             return p.options().dimension == ImageOutputDimension::width;
         }},
        {"outputCustomDimension", DefaultsValue("height"),
         [](auto& p) {
             return p.options().dimension == ImageOutputDimension::height;
         }},
        {"outputPrefix", DefaultsValue(""),
         [](auto& p) {
             return p.naming().prefix.isEmpty();
         }},
        {"outputPrefix", DefaultsValue(7),
         [](auto& p) {
             return p.naming().prefix == QStringLiteral("Zavo");
         }},
        {"outputIncludeDate", DefaultsValue(false),
         [](auto& p) {
             return !p.naming().includeDate;
         }},
        {"outputIncludeTime", DefaultsValue("off"),
         [](auto& p) {
             return p.naming().includeTime;
         }},
        {"outputAutomaticSequence", DefaultsValue(0),
         [](auto& p) {
             return !p.naming().automaticSequence;
         }},
        {"outputSequence", DefaultsValue(-5),
         [](auto& p) {
             return p.sequence() == 1;
         }},
        {"outputSequence", DefaultsValue("12"),
         [](auto& p) {
             return p.sequence() == 1;
         }},
        {"outputSequence", DefaultsValue(42),
         [](auto& p) {
             return p.sequence() == 42;
         }},
        {"outputFolderEnabled", DefaultsValue("yes"),
         [](auto& p) {
             return !p.folderEnabled();
         }},
        {"outputFolderBookmark", DefaultsValue("text"),
         [](auto& p) {
             return !p.hasRememberedFolder();
         }},
        {"outputFolderDisplay", DefaultsValue(QByteArray("/x")),
         [](auto& p) {
             return p.folderDescription() == QStringLiteral("No folder selected");
         }},
        {"outputFolderDisplay", DefaultsValue("/home/me/Shots"),
         [](auto& p) {
             return p.folderDescription() == QStringLiteral("/home/me/Shots");
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.key);
        // Leaves one key in the store, so no earlier case can influence the reading.
        defaults.values.clear();
        defaults.values.insert_or_assign(QString::fromLatin1(entry.key), entry.stored);
        EXPECT_TRUE(entry.reads(*preferences));
    }
}

TEST_F(PreferencesFixture, SettersWriteOnlyChangesAndRoundTrip) {
    // Writing back what was just read must not touch the store, even though none of these keys is
    // stored yet.
    preferences->setOptions(preferences->options());
    preferences->setNaming(preferences->naming());
    EXPECT_EQ(defaults.writes, 0);

    ImageOutputOptions options = preferences->options();
    options.format = ImageOutputFormat::jpeg;
    options.scale = ImageOutputScale::oneAndHalf;
    options.dimension = ImageOutputDimension::height;
    preferences->setOptions(options);
    // Three fields changed, yet all eight option keys are written: the options are compared and
    // stored as one group, not field by field.
    EXPECT_EQ(defaults.writes, 8);
    EXPECT_EQ(preferences->options(), options);
    EXPECT_EQ(defaults.values.at("outputScale"), DefaultsValue("oneAndHalf"));

    preferences->setNaming({QString(), false, true, false});
    EXPECT_EQ(preferences->naming(), (OutputNamingPolicy{QString(), false, true, false}));
    // The empty prefix gives way to the name passed in, the date and the number are switched off,
    // and the extension follows the JPEG format set above. What remains is the name and the time
    // 09:30:05.
    EXPECT_EQ(preferences->filenamePreview(QStringLiteral("Shot"), sampleDate()),
              QStringLiteral("Shot-093005.jpg"));

    // A task's snapshot keeps what it started with.
    const auto snapshot = preferences->snapshot();
    preferences->setOptions(ImageOutputOptions{});
    // The snapshot is a copy, so a running task is not affected by a change made after it started.
    EXPECT_EQ(snapshot.options, options);
}

TEST_F(PreferencesFixture, SequenceOnlyGrowsAndWrapsAfterTheLargest) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::optional<std::int64_t> stored;
        // The number that was just used. Normally the next one is stored, but never a lower one
        // than before: 7 over a stored 5 gives 8, while 3 leaves a stored 9 alone. 0 is not a
        // number in use and changes nothing.
        std::int64_t past;
        std::optional<std::int64_t> after;
    };
    // In the last two cases past + 1 would overflow, so the count starts again at 1. That replaces
    // the stored largest value, but a stored 4 is already further on and stays.
    for (const Case& entry : {Case{std::nullopt, 1, 2}, Case{5, 7, 8}, Case{9, 3, 9}, Case{0, 0, 0},
                              Case{largest, largest, 1}, Case{4, largest, 4}}) {
        SCOPED_TRACE(entry.past);
        defaults.values.clear();
        if (entry.stored)
            defaults.values.insert_or_assign("outputSequence",
                                             DefaultsValue(static_cast<long long>(*entry.stored)));
        preferences->advanceSequence(entry.past);
        // Looks at the raw store, since sequence() reads an absent value as 1 and would hide the
        // difference between nothing stored and a stored number.
        const auto stored = defaults.object("outputSequence");
        EXPECT_EQ(stored ? stored->integer() : std::nullopt, entry.after);
    }
}

TEST_F(PreferencesFixture, FixedFolderNamesTheFileAndAdvancesTheSequence) {
    useFixedFolder();
    auto first = choose();
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(first->path).fileName(), QStringLiteral("Zavo-20240131-093005-0001.png"));
    // The program picked this name itself, so an existing file must not be overwritten. A path
    // picked in the save panel carries no such rule.
    EXPECT_TRUE(first->mustNotReplace);
    // The number moves on once the destination is chosen, although no file has been written yet.
    // Its entry among the numbers in flight is gone by then.
    EXPECT_EQ(preferences->sequence(), 2);
    EXPECT_TRUE(preferences->inFlightSequences().empty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PreferencesFixture, TwoSavesInFlightGetDifferentNumbers) {
    useFixedFolder();
    std::vector<std::shared_ptr<OutputDestination>> chosen;
    int done = 0;
    // Both choices start before the event loop runs, so neither has finished when the second one
    // needs its number.
    for (int i = 0; i < 2; ++i)
        preferences->destinationAsync(
            QStringLiteral("Shot"), nullptr, std::nullopt, std::nullopt, nullptr,
            OperationCancellation::make(), [] { return true; },
            [&](std::shared_ptr<OutputDestination> destination) {
                chosen.push_back(std::move(destination));
                ++done;
            });
    // The numbers are taken during the call. If the second choice looked at the stored sequence
    // alone, it would get 1 as well.
    EXPECT_EQ(preferences->inFlightSequences(), (std::set<std::int64_t>{1, 2}));
    ASSERT_TRUE(spinUntil([&] { return done == 2; }));
    ASSERT_TRUE(chosen[0] && chosen[1]);
    QStringList names{QFileInfo(chosen[0]->path).fileName(), QFileInfo(chosen[1]->path).fileName()};
    // Either choice may finish first, so the order of arrival is not part of the test.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Zavo-20240131-093005-0001.png", "Zavo-20240131-093005-0002.png"}));
    EXPECT_EQ(preferences->sequence(), 3);
}

TEST_F(PreferencesFixture, SavePanelProposesTheNameAndCancelKeepsTheSequence) {
    EXPECT_FALSE(choose());
    EXPECT_EQ(proposed, QStringList{"Zavo-20240131-093005-0001.png"});
    // A cancel uses up no number, so the next attempt proposes 0001 again.
    EXPECT_EQ(preferences->sequence(), 1);

    panelChoice = folder + "/picked.png";
    const auto chosen = choose();
    ASSERT_TRUE(chosen);
    // The path is taken as picked, with no number added. The sequence still moves on to 2, since a
    // choice was made.
    EXPECT_EQ(chosen->path, *panelChoice);
    EXPECT_FALSE(chosen->mustNotReplace);
    EXPECT_FALSE(chosen->reservation);
    EXPECT_EQ(preferences->sequence(), 2);
}

TEST_F(PreferencesFixture, UnusableFolderAsksAndAskEachTimeIsPermanent) {
    useFixedFolder();
    // Comes after the bookmark was stored, so the preferences remember a folder that no longer
    // exists.
    QDir(folder).removeRecursively();
    panelChoice = root.filePath("panel.png");
    alertAnswer = 1; // "Ask each time"
    const auto chosen = choose();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Output folder is unavailable"));
    // The folder was deleted: the alert says so, not that some authorization failed.
    EXPECT_EQ(alerts[0].informative, OutputFolderResolver::missingWarning);
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Choose folder", "Ask each time", "Cancel"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, *panelChoice);
    // The answer is stored, not just used for this one file: later choices go to the save panel
    // without the alert.
    EXPECT_FALSE(preferences->folderEnabled());
    EXPECT_FALSE(preferences->lastFolderWarning());
    // Nothing was created where the folder used to be.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PreferencesFixture, ChoosingTheFolderAgainResolvesInTheNewFolder) {
    useFixedFolder();
    QDir(folder).removeRecursively();
    const QString replacement = root.filePath("new");
    QDir().mkpath(replacement);
    folderChoice = replacement;
    alertAnswer = 0; // "Choose folder"
    const auto chosen = choose();
    ASSERT_TRUE(chosen);
    // Compared in canonical form, because the temporary root may itself be reached through a
    // symbolic link.
    EXPECT_EQ(QFileInfo(chosen->path).dir().path(), QFileInfo(replacement).canonicalFilePath());
    EXPECT_EQ(folderPrompts, QStringList{"Choose folder"});
    EXPECT_EQ(preferences->folderDescription(), QFileInfo(replacement).canonicalFilePath());
    // After the new folder is picked the choice carries on by itself; a second alert would mean
    // that it had tried the old folder again.
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(PreferencesFixture, RefusedChoicesShowNothing) {
    // The folder is usable at first, so the two refusals below can come from nothing but the
    // invalid owner and the open modal dialog.
    useFixedFolder();
    EXPECT_FALSE(choose([] { return false; }));
    modal = true;
    EXPECT_FALSE(choose());
    modal = false;
    // Cancel in the failure alert ends the choice without a destination.
    QDir(folder).removeRecursively();
    EXPECT_FALSE(choose());
    // One alert for three attempts: it belongs to the missing folder, so the first two stayed
    // silent.
    EXPECT_EQ(alerts.size(), 1u);
    // Cancel leaves the setting as it was, unlike "Ask each time", which switches the folder off.
    EXPECT_TRUE(preferences->folderEnabled());
    EXPECT_EQ(preferences->sequence(), 1);
}

TEST_F(PreferencesFixture, UnavailableFormatIsReported) {
    defaults.values.insert_or_assign("outputFormat", DefaultsValue("heic"));
    // Whether this format can be written depends on the machine, and the failure can be seen only
    // where the encoder is missing.
    if (ImageOutputEncoder::isAvailable(ImageOutputFormat::heic))
        GTEST_SKIP() << "this machine encodes every format";
    EXPECT_FALSE(choose());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Image format unavailable"));
    // The format is checked before a name is proposed, so nobody is asked for a place for a file
    // that cannot be made.
    EXPECT_TRUE(proposed.isEmpty());
}

} // namespace
} // namespace zavo::test
