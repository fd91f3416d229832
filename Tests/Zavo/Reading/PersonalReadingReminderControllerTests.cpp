/*
 * Drives the reminder controller with a fake host, in-memory defaults and a hand-moved clock. A
 * copied text is refused at once or classified later; the result becomes the current match, sends
 * a notice and may show a prompt through the host. Tests count notices to know when a result has
 * been applied. The host's flags decide what the controller may do, and its lists and counters
 * record what it did. Cooldown and dismissal follow the manual clock, while classification has to
 * be waited for in real time.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "ManualKitClock.h"
#include "MemoryDefaults.h"
#include "Reading/PersonalReadingReminderController.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// Answers the controller's questions from plain flags that a test may flip between two calls, and
// records toasts, prompts and closes for later checks. showPrompt reports success each time; only
// promptPossible can refuse.
struct FakeHost : PersonalReadingReminderHost {
    bool records = true;
    bool safe = true;
    bool possible = true;
    QStringList toasts;
    struct Prompt {
        ReadingTopic topic;
        ReadingReminderContent content;
        bool manual;
    };
    std::vector<Prompt> prompts;
    int closes = 0;

    bool clipboardRecords() const override { return records; }
    bool safeForAutomaticPresentation() const override { return safe; }
    void toast(const QString& message) override { toasts.append(message); }
    bool promptPossible(QWidget*) const override { return possible; }
    bool showPrompt(ReadingTopic topic, const ReadingReminderContent& content, bool manual,
                    QWidget*) override {
        prompts.push_back({topic, content, manual});
        return true;
    }
    void closePrompt() override { ++closes; }
};

class PersonalReadingReminderControllerTest : public ::testing::Test {
protected:
    PersonalReadingReminderControllerTest() {
        // The address of sender serves as the identity of the sending object: the controller is
        // given the same address, and the observer is registered for it.
        center.addObserver(QString::fromLatin1(PersonalReadingReminderController::didChangeNotification),
                           &sender, nullptr, [this](const Notification&) { ++notices; });
    }

    std::unique_ptr<PersonalReadingReminderController> make() {
        auto controller =
            std::make_unique<PersonalReadingReminderController>(host, defaults, center, &sender, clock);
        return controller;
    }

    // Keywords and cooldown stay at their defaults; the tests rely on a copy without a Bible
    // keyword falling to the gospel topic and on a cooldown of 900 seconds. The gospel entry has
    // no title, and its body alone is enough for a prompt.
    static ReadingReminderConfiguration enabled() {
        ReadingReminderConfiguration configuration;
        configuration.enabled = true;
        configuration.bible = {"Psalms", "The Lord is my shepherd", ""};
        configuration.gospel = {"", "Good news", ""};
        return configuration;
    }

    // Copies `text` and waits until its classification has been applied.
    void copyAndWait(PersonalReadingReminderController& controller, const QString& text) {
        // Read before the copy, because a refused copy sends its notice inside
        // receiveClipboardText; a count taken afterwards would wait for a notice that has already
        // gone by.
        const int before = notices;
        controller.receiveClipboardText(text);
        ASSERT_TRUE(test::spinUntil([&] { return notices > before; }));
    }

    FakeHost host;
    test::MemoryDefaults defaults;
    NotificationCenter center;
    test::ManualKitClock clock;
    int sender = 0;
    int notices = 0;
};

TEST_F(PersonalReadingReminderControllerTest, LoadsStoredOrFactoryConfigurationWithoutWritingBack) {
    const QString key = QString::fromLatin1(ReadingReminderConfiguration::storageKey);
    EXPECT_EQ(make()->configuration(), ReadingReminderConfiguration().normalized());

    Json damaged = enabled().toJson();
    // One missing field voids the whole stored configuration: enabled is true in these bytes, yet
    // the controller loads with it off. The damaged bytes stay as they were.
    damaged.erase("paused");
    defaults.set(key, DefaultsValue(json::dumpBytes(damaged)));
    EXPECT_FALSE(make()->configuration().enabled);
    EXPECT_EQ(defaults.object(key)->data(), json::dumpBytes(damaged));

    ReadingReminderConfiguration short_ = enabled();
    // A cooldown of 5 is raised to 60 in memory only; the stored bytes still hold 5.
    short_.cooldownSeconds = 5;
    defaults.set(key, DefaultsValue(short_.toBytes()));
    const auto controller = make();
    EXPECT_TRUE(controller->configuration().enabled);
    EXPECT_EQ(controller->configuration().cooldownSeconds, 60);
    EXPECT_EQ(defaults.object(key)->data(), short_.toBytes());
}

TEST_F(PersonalReadingReminderControllerTest, CopiesThatAreNotAcceptedOnlyClearTheMatch) {
    const struct {
        const char* name;
        bool enabled;
        bool paused;
        bool records;
        QString text;
    } cases[] = {
        {"disabled", false, false, true, "Bible"},
        {"paused", true, true, true, "Bible"},
        {"not recording", true, false, false, "Bible"},
        {"blank", true, false, true, " \n\t "},
    };
    for (const auto& c : cases) {
        auto controller = make();
        ReadingReminderConfiguration configuration = enabled();
        ASSERT_TRUE(controller->updateConfiguration(configuration));
        copyAndWait(*controller, "Bible");
        ASSERT_TRUE(controller->currentMatch().has_value()) << c.name;
        configuration.enabled = c.enabled;
        configuration.paused = c.paused;
        host.records = c.records;
        ASSERT_TRUE(controller->updateConfiguration(configuration));
        // updateConfiguration has already dropped the match and sent its own notice, so the count
        // is read after it and the +1 belongs to the copy alone.
        const int before = notices;
        controller->receiveClipboardText(c.text);
        EXPECT_EQ(notices, before + 1) << c.name; // announced at once, no job
        EXPECT_FALSE(controller->currentMatch().has_value()) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(notices, before + 1) << c.name;
        // The host outlives the case. Without this, the "blank" case would inherit records = false
        // and its first copy would give no match.
        host.records = true;
    }
}

TEST_F(PersonalReadingReminderControllerTest, LatestCopyWinsAndStaleResultsAreDropped) {
    auto controller = make();
    ASSERT_TRUE(controller->updateConfiguration(enabled()));
    std::vector<std::optional<ReadingTopicMatch>> seen;
    controller->onChange = [&] {
        // Each change is kept, because a brief match for the older copy would be gone by the time
        // the final one is checked.
        seen.push_back(controller->currentMatch());
    };
    controller->receiveClipboardText("Bible study");
    // Follows with no waiting in between, so the first copy is out of date before its result is
    // applied.
    controller->receiveClipboardText("a plain note");
    ASSERT_TRUE(test::spinUntil([&] { return controller->currentMatch().has_value(); }));
    QCoreApplication::processEvents();
    for (const auto& match : seen)
        if (match) {
            EXPECT_EQ(match->topic, ReadingTopic::gospel);
        }
    EXPECT_EQ(controller->currentMatch()->topic, ReadingTopic::gospel);

    // A result that arrives after an interruption is dropped too; the earlier match stays.
    const auto noticesBefore = notices;
    controller->receiveClipboardText("Bible");
    controller->interruptForCapture();
    // The condition never holds, so this waits the full 100 ms, time for a late result to show up.
    test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(controller->currentMatch()->topic, ReadingTopic::gospel);
    EXPECT_EQ(notices, noticesBefore);
}

TEST_F(PersonalReadingReminderControllerTest, PromptsOnlyWhenSafeAtCopyAndNowWithContentAfterTheCooldown) {
    auto controller = make();
    ASSERT_TRUE(controller->updateConfiguration(enabled()));

    // Unsafe when copied: a match, no prompt, even though it is safe again when the match is ready.
    host.safe = false;
    controller->receiveClipboardText("Bible");
    host.safe = true;
    ASSERT_TRUE(test::spinUntil([&] { return controller->currentMatch().has_value(); }));
    EXPECT_TRUE(host.prompts.empty());

    // The clock has not moved since the suppressed match, yet this copy prompts: a match without a
    // prompt starts no cooldown.
    copyAndWait(*controller, "a plain note");
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].topic, ReadingTopic::gospel);
    EXPECT_EQ(host.prompts[0].content.body, "Good news");
    EXPECT_FALSE(host.prompts[0].manual);
    EXPECT_EQ(controller->statusCaption(), "Read Gospel content");

    // At 899 seconds the match and caption still change, but no prompt comes. One second more
    // makes 900 and the next copy prompts, so the blocked attempt did not restart the cooldown.
    clock.advance(899);
    copyAndWait(*controller, "the Bible again");
    EXPECT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(controller->statusCaption(), "Read the Bible");
    clock.advance(1);
    copyAndWait(*controller, "the Bible again");
    ASSERT_EQ(host.prompts.size(), 2u);
    EXPECT_EQ(host.prompts[1].content.title, "Psalms");

    // The manual path ignores the cooldown; a topic without content never prompts on its own.
    controller->showCurrentPrompt(nullptr);
    ASSERT_EQ(host.prompts.size(), 3u);
    EXPECT_TRUE(host.prompts[2].manual);
    ReadingReminderConfiguration empty = enabled();
    // A title alone is not content: the body is only spaces. The clock then moves 10,000 seconds,
    // far past 900, so the cooldown cannot be what holds the prompt back.
    empty.gospel = {"Only a title", "  ", ""};
    ASSERT_TRUE(controller->updateConfiguration(empty));
    clock.advance(10'000);
    copyAndWait(*controller, "a plain note");
    EXPECT_EQ(host.prompts.size(), 3u);
}

TEST_F(PersonalReadingReminderControllerTest, ConfigurationChangesAndRefusals) {
    const QString key = QString::fromLatin1(ReadingReminderConfiguration::storageKey);
    auto controller = make();
    ASSERT_TRUE(controller->updateConfiguration(enabled()));
    const auto stored = defaults.object(key)->data();
    EXPECT_EQ(ReadingReminderConfiguration::fromBytes(*stored), enabled().normalized());

    copyAndWait(*controller, "a plain note");
    ASSERT_EQ(host.prompts.size(), 1u);
    // Even an identical configuration closes the prompt and forgets the match.
    const int closes = host.closes;
    const int before = notices;
    ASSERT_TRUE(controller->updateConfiguration(enabled()));
    EXPECT_EQ(host.closes, closes + 1);
    EXPECT_FALSE(controller->currentMatch().has_value());
    EXPECT_EQ(notices, before + 1);
    EXPECT_EQ(controller->statusCaption(), "Waiting for a new text copy");

    // One link for each kind of refusal: the scheme, a space in the host and a control character.
    for (const QString link : {"ftp://example.com", "https://exa mple.com", "https://example.com/\u0001"}) {
        ReadingReminderConfiguration bad = enabled();
        bad.gospel.link = link;
        // A valid change rides along with the bad link to show that a refused configuration is
        // dropped whole, in memory as in the defaults.
        bad.paused = true;
        host.toasts.clear();
        EXPECT_FALSE(controller->updateConfiguration(bad)) << link.toStdString();
        EXPECT_EQ(host.toasts, QStringList{PersonalReadingReminderController::invalidLinkMessage});
        EXPECT_FALSE(controller->configuration().paused);
        EXPECT_EQ(defaults.object(key)->data(), stored);
    }
    ReadingReminderConfiguration paused = enabled();
    paused.paused = true;
    paused.bible.link = "   ";
    ASSERT_TRUE(controller->updateConfiguration(paused));
    EXPECT_EQ(controller->statusCaption(), "Paused");
    // paused is still true here, so Disabled takes precedence over Paused in the caption.
    paused.enabled = false;
    ASSERT_TRUE(controller->updateConfiguration(paused));
    EXPECT_EQ(controller->statusCaption(), "Disabled");
}

TEST_F(PersonalReadingReminderControllerTest, PromptLeavesAfterEightSecondsOfItsOwn) {
    auto controller = make();
    ASSERT_TRUE(controller->updateConfiguration(enabled()));
    const ReadingReminderContent content = enabled().gospel;
    controller->presentPrompt(ReadingTopic::gospel, content, true, nullptr);
    // The first prompt is due to close at 8 seconds, the second, shown at 5, at 13. Advancing 7.9
    // reaches 12.9, past the first deadline with no close, and the last 0.1 reaches 13.
    clock.advance(5);
    // A newer prompt stays its own full eight seconds; the first one's dismissal is inert.
    controller->presentPrompt(ReadingTopic::gospel, content, true, nullptr);
    // Read after the second prompt is presented, so a close made while replacing the first is not
    // counted.
    const int closes = host.closes;
    clock.advance(7.9);
    EXPECT_EQ(host.closes, closes);
    clock.advance(0.1);
    EXPECT_EQ(host.closes, closes + 1);
    EXPECT_EQ(clock.pendingCount(), 0);

    // On its own it needs content and a safe moment; on request it shows even without content.
    const ReadingReminderContent none{"", "  ", ""};
    const std::size_t shown = host.prompts.size();
    controller->presentPrompt(ReadingTopic::bible, none, false, nullptr);
    // Stays false for the rest of the test, so the manual request further down is shown despite
    // both the unsafe moment and the blank body.
    host.safe = false;
    controller->presentPrompt(ReadingTopic::gospel, content, false, nullptr);
    EXPECT_EQ(host.prompts.size(), shown);
    controller->presentPrompt(ReadingTopic::bible, none, true, nullptr);
    EXPECT_EQ(host.prompts.size(), shown + 1);

    // A request that cannot be shown (an input method composing) leaves the shown prompt alone.
    host.possible = false;
    const int before = host.closes;
    controller->presentPrompt(ReadingTopic::gospel, content, true, nullptr);
    EXPECT_EQ(host.prompts.size(), shown + 1);
    EXPECT_EQ(host.closes, before);
}

TEST_F(PersonalReadingReminderControllerTest, AvailabilityChangeThatStopsAcceptanceResets) {
    auto controller = make();
    ASSERT_TRUE(controller->updateConfiguration(enabled()));
    copyAndWait(*controller, "Bible");
    const int before = notices;
    // Recording is still on, so the call must do nothing, not even send a notice. With recording
    // off it drops the match and announces that once.
    controller->clipboardAvailabilityChanged();
    EXPECT_TRUE(controller->currentMatch().has_value());
    EXPECT_EQ(notices, before);
    host.records = false;
    controller->clipboardAvailabilityChanged();
    EXPECT_FALSE(controller->currentMatch().has_value());
    EXPECT_EQ(notices, before + 1);
}

} // namespace
} // namespace zavo
