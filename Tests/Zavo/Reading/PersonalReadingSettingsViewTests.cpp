/*
 * Drives the reading settings form through its own fields and commands, then checks what was
 * stored, what stayed a draft and what the user is told. A real controller runs over in-memory
 * defaults, a manual clock and a stub host that counts prompts, so a value stored too early or an
 * unwanted prompt shows up in the fixture's state. Every test gets its form from make(), which
 * stores a configuration before the form is built over it. The tests then type into fields, run
 * commands and read the result from the controller, the host or the form.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/FieldCompositionWatch.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Localization/Localizer.h"
#include "ManualKitClock.h"
#include "MemoryDefaults.h"
#include "Reading/PersonalReadingReminderController.h"
#include "Reading/PersonalReadingSettingsView.h"
#include "WidgetTestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Answers yes to each question it is asked, so when a test sees no prompt, the refusal came from
// the form or the controller and not from here.
struct Host : PersonalReadingReminderHost {
    int prompts = 0;
    bool clipboardRecords() const override { return true; }
    bool safeForAutomaticPresentation() const override { return true; }
    void toast(const QString&) override {}
    bool promptPossible(QWidget*) const override { return true; }
    bool showPrompt(ReadingTopic, const ReadingReminderContent&, bool, QWidget*) override {
        ++prompts;
        return true;
    }
    void closePrompt() override {}
};

class PersonalReadingSettingsViewTest : public ::testing::Test {
protected:
    PersonalReadingSettingsViewTest() { test::ensureWidgetApplication(); }

    // Each call replaces the controller, so a form from an earlier call should no longer be in
    // use; the loop over commands below keeps its form local to one pass. The defaults live on
    // between calls, and updateConfiguration overwrites what the last call stored.
    std::unique_ptr<PersonalReadingSettingsView> make(const ReadingReminderConfiguration& stored) {
        controller =
            std::make_unique<PersonalReadingReminderController>(host, defaults, center, &sender, clock);
        EXPECT_TRUE(controller->updateConfiguration(stored));
        return std::make_unique<PersonalReadingSettingsView>(*controller, localizer, center, &sender);
    }

    Host host;
    test::MemoryDefaults defaults;
    NotificationCenter center;
    test::ManualKitClock clock;
    Localizer localizer;
    // Its address alone matters: the controller and the form are handed the same one.
    int sender = 0;
    // Declared last so that it is destroyed first, while the host, defaults, center and clock it
    // was built on still exist.
    std::unique_ptr<PersonalReadingReminderController> controller;
};

TEST_F(PersonalReadingSettingsViewTest, DraftRefusesBadIntervalsAndLinksAndNormalises) {
    ReadingReminderConfiguration stored;
    // The field shows whole seconds and rounds: 90.6 becomes 91, where cutting off the fraction
    // would give 90.
    stored.cooldownSeconds = 90.6;
    auto view = make(stored);
    EXPECT_EQ(view->cooldownField()->text(), "91");

    // No message means the draft is accepted. 60 is the smallest interval taken, and 59.9 is
    // refused rather than rounded up to it. Qt's number parsing accepts "inf" and "nan", so a
    // check that the text parses would not be enough. A link of spaces counts as no link.
    const struct {
        QString interval;
        QString bibleLink;
        QString gospelLink;
        std::optional<QString> message;
    } cases[] = {
        {"60", "", "", std::nullopt},
        {"59.9", "", "", PersonalReadingSettingsView::intervalMessage},
        {"", "", "", PersonalReadingSettingsView::intervalMessage},
        {"abc", "", "", PersonalReadingSettingsView::intervalMessage},
        {"inf", "", "", PersonalReadingSettingsView::intervalMessage},
        {"nan", "", "", PersonalReadingSettingsView::intervalMessage},
        {"60", "   ", "", std::nullopt},
        {"60", "ftp://x", "ftp://y", PersonalReadingSettingsView::linkMessage},
        {"60", "", "https://exa mple.com", PersonalReadingSettingsView::linkMessage},
    };
    // One form runs through all cases in order, so the accepted case after "nan" also proves that
    // an earlier message is taken down again.
    for (const auto& c : cases) {
        view->cooldownField()->setText(c.interval);
        view->linkField(ReadingTopic::bible)->setText(c.bibleLink);
        view->linkField(ReadingTopic::gospel)->setText(c.gospelLink);
        const auto draft = view->draft();
        EXPECT_EQ(draft.has_value(), !c.message.has_value()) << c.interval.toStdString();
        EXPECT_EQ(view->validationKey(), c.message) << c.interval.toStdString();
        EXPECT_EQ(view->validation()->isHidden(), !c.message.has_value());
    }
    // The bible link is reported and selected first.
    view->cooldownField()->setText("60");
    view->linkField(ReadingTopic::bible)->setText("ftp://x");
    view->linkField(ReadingTopic::gospel)->setText("ftp://y");
    EXPECT_FALSE(view->draft());
    EXPECT_TRUE(view->linkField(ReadingTopic::bible)->hasSelectedText());
    EXPECT_FALSE(view->linkField(ReadingTopic::gospel)->hasSelectedText());

    // Blank lines and duplicates are accepted and normalised away; Preview stores nothing.
    view->linkField(ReadingTopic::bible)->clear();
    view->linkField(ReadingTopic::gospel)->clear();
    // Four lines give two keywords: the empty one is dropped, and "bible" repeats "Bible" when
    // case is ignored, so the first spelling stays.
    view->keywordsField()->setPlainText("Bible\n\nbible\namen");
    const auto draft = view->draft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->keywords, (QStringList{"Bible", "amen"}));
    const auto before = controller->configuration();
    view->preview(ReadingTopic::gospel);
    EXPECT_EQ(host.prompts, 1);
    EXPECT_EQ(controller->configuration(), before);
    // The stored interval is still the 90.6 from the start until save() replaces it with the 60 in
    // the field.
    view->save();
    EXPECT_EQ(controller->configuration().keywords, (QStringList{"Bible", "amen"}));
    EXPECT_EQ(controller->configuration().cooldownSeconds, 60);
}

TEST_F(PersonalReadingSettingsViewTest, PauseResumeAndDisableStoreAtOnce) {
    // Each row gives the stored state, the command and the state expected afterwards. Pausing does
    // nothing while reminders are off, and disabling also clears the pause, so turning them on
    // later does not start in a paused state.
    const struct {
        bool enabled;
        bool paused;
        void (PersonalReadingSettingsView::*command)();
        bool storedEnabled;
        bool storedPaused;
    } cases[] = {
        {true, false, &PersonalReadingSettingsView::pauseOrResume, true, true},
        {true, true, &PersonalReadingSettingsView::pauseOrResume, true, false},
        {false, false, &PersonalReadingSettingsView::pauseOrResume, false, false},
        {true, true, &PersonalReadingSettingsView::disable, false, false},
        {true, false, &PersonalReadingSettingsView::disable, false, false},
    };
    for (const auto& c : cases) {
        ReadingReminderConfiguration stored;
        stored.enabled = c.enabled;
        stored.paused = c.paused;
        auto view = make(stored);
        EXPECT_EQ(view->pauseButton()->commandEnabled(), c.enabled);
        EXPECT_EQ(view->disableButton()->commandEnabled(), c.enabled);
        view->cooldownField()->setText("500"); // an unsaved edit stays unsaved
        (view.get()->*c.command)();
        EXPECT_EQ(controller->configuration().enabled, c.storedEnabled);
        EXPECT_EQ(controller->configuration().paused, c.storedPaused);
        // The configuration was stored with its default interval of 900, so finding 500 here would
        // mean that the command had saved the whole draft.
        EXPECT_EQ(controller->configuration().cooldownSeconds, 900);
        EXPECT_EQ(view->enabledBox()->isChecked(), c.storedEnabled);
        EXPECT_EQ(view->pauseButton()->commandDisplayKey(),
                  c.storedPaused ? std::optional<QString>("Resume") : std::optional<QString>("Pause"));
    }
}

TEST_F(PersonalReadingSettingsViewTest, NothingIsTakenWhileAnInputMethodComposes) {
    // Fetched first so that the shared watch exists by the time the composing event is sent.
    FieldCompositionWatch::shared();
    ReadingReminderConfiguration stored;
    stored.enabled = true;
    auto view = make(stored);
    view->show();
    QLineEdit* title = view->titleField(ReadingTopic::bible);
    title->setFocus();
    // An event with preedit text and no commit string leaves "du" unfinished in the field. Sending
    // it directly needs no real input method and takes effect before the next line runs.
    QInputMethodEvent composing(QStringLiteral("du"), {});
    QCoreApplication::sendEvent(title, &composing);
    view->keywordsField()->setPlainText("Bible");
    view->cooldownField()->setText("120");

    // Each command would leave its own trace: other keywords, a changed pause or enabled state, a
    // prompt, or a stored interval of 120. The checks below look for all of them.
    view->resetKeywords();
    view->pauseOrResume();
    view->disable();
    view->preview(ReadingTopic::bible);
    view->save();
    EXPECT_EQ(view->keywordsField()->toPlainText(), "Bible");
    EXPECT_TRUE(view->enabledBox()->isChecked());
    // Compared in normalised form because the controller may store a tidied copy of what it was
    // given.
    EXPECT_EQ(controller->configuration(), stored.normalized());
    EXPECT_EQ(host.prompts, 0);
    EXPECT_EQ(view->validationKey(), std::optional<QString>(PersonalReadingSettingsView::composingMessage));

    // Empty preedit text with a commit string ends the composition, after which the same save()
    // goes through.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("du"));
    QCoreApplication::sendEvent(title, &committed);
    view->save();
    EXPECT_EQ(controller->configuration().cooldownSeconds, 120);
    EXPECT_FALSE(view->validationKey());
}

TEST_F(PersonalReadingSettingsViewTest, ANewLanguageReachesTheLabelsAndTheShownMessage) {
    auto view = make(ReadingReminderConfiguration());
    // 5 is under the minimum of 60, so a message is already showing when the language changes.
    view->cooldownField()->setText("5");
    EXPECT_FALSE(view->draft());
    localizer.setChoice(LocaleChoice::chinese);
    // The fixture's localizer is built without the center, so the test has to announce the change
    // itself.
    center.post(QString::fromLatin1(Localizer::interfaceLanguageDidChange), &localizer);
    const QString message = localizer.string(PersonalReadingSettingsView::intervalMessage);
    // Without a translation the lookup could hand back the key, and the next check would pass on a
    // message that never changed.
    ASSERT_NE(message, PersonalReadingSettingsView::intervalMessage);
    EXPECT_EQ(view->validation()->text(), message);
    const QString heading = localizer.string("Topic keywords");
    const auto labels = view->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == heading; }));
    EXPECT_EQ(view->keywordsField()->accessibleName(), heading);
}

// The form over a stored configuration, with a refused interval shown above the buttons.
TEST_F(PersonalReadingSettingsViewTest, MatchesItsReference) {
    ReadingReminderConfiguration stored;
    stored.enabled = true;
    stored.bible = {"Psalms", "The Lord is my shepherd", "https://example.com/psalm-23"};
    auto view = make(stored);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    // A fixed size keeps the layout and the picture's dimensions equal from run to run.
    view->resize(620, 720);
    view->show();
    view->cooldownField()->setText("30");
    EXPECT_FALSE(view->draft());
    // Lets pending layout work finish, since the message has only just appeared and moves its
    // neighbours.
    QCoreApplication::processEvents();
    test::expectMatchesGolden(view->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              "reading/settings-english");
}

} // namespace
} // namespace zavo
