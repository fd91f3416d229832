/*
 * Feeds text to the reading reminder through the clipboard history's onObservedText callback, then
 * reads the result from the reminder's match state, its caption and the top-level windows it
 * opens. A match shows up only after the event loop has run, so the tests spin before they rely on
 * one. Windows are found by object name, and compositions are imitated by sending
 * QInputMethodEvent to a focused field. Tests that switch the clipboard history on also stop it
 * before their fixture is destroyed.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Shell/AppReadingReminder.h"
#include "Shell/ClipboardHistorySession.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The application's reminder hears the clipboard history's new text copies and tells the reading card.
TEST(AppReadingReminder, ClassifiesTheClipboardHistorysNewTextCopies) {
    ShellFixture shell;
    // Set before app() is called; the reference cast to ClipboardHistorySession below throws
    // std::bad_cast if the session is of another class.
    shell.keepsClipboardHistory = true;
    AppController& app = shell.app();
    auto& reading = dynamic_cast<AppReadingReminder&>(*app.sessions().readingReminder);
    auto& history = dynamic_cast<ClipboardHistorySession&>(*app.sessions().clipboardHistory);
    int notices = 0;
    // The sender is passed as its ReadingReminderControl base, the type that names the
    // notification; a pointer to a base can hold a different address from one to the whole object.
    app.notifications().addObserver(QString::fromLatin1(ReadingReminderControl::didChangeNotification),
                                    static_cast<const ReadingReminderControl*>(&reading), nullptr,
                                    [&](const Notification&) { ++notices; });

    EXPECT_EQ(reading.statusCaption(), "Disabled");
    ASSERT_TRUE(history.service().onObservedText);
    history.service().onObservedText("Bible");
    // Text heard while disabled leaves no topic, and enabling does not go back to it: the caption
    // then waits for a new copy.
    EXPECT_FALSE(reading.hasCurrentMatch());

    reading.setEnabled(true);
    EXPECT_EQ(reading.statusCaption(), "Waiting for a new text copy");
    history.service().onObservedText("Read the Bible today");
    ASSERT_TRUE(spinUntil([&] { return reading.hasCurrentMatch(); }));
    EXPECT_EQ(reading.statusCaption(), "Read the Bible");
    // Only a lower bound is checked, so the reminder may post several changes on the way to one
    // match.
    EXPECT_GT(notices, 0);

    // A capture keeps the topic; pausing forgets it.
    reading.interruptForCapture();
    EXPECT_TRUE(reading.hasCurrentMatch());
    reading.setPaused(true);
    EXPECT_FALSE(reading.hasCurrentMatch());
    EXPECT_EQ(reading.statusCaption(), "Paused");
    history.stop();
}

// A prompt never appears on its own over a workspace being presented, a modal window or a field whose
// input method composes, in any window of the program.
TEST(AppReadingReminder, NoPromptOfItsOwnWhileTheUserIsBusy) {
    FieldCompositionWatch::shared();
    ShellFixture shell;
    AppController& app = shell.app();
    const auto& controller = dynamic_cast<AppReadingReminder&>(*app.sessions().readingReminder).controller();
    // Without this starting point the refusals below would prove nothing. Each obstacle is then
    // raised alone and removed before the next, so each refusal has one cause, and the last check
    // shows that none of them lingers.
    ASSERT_TRUE(controller.safeForAutomaticPresentation());

    app.workspace().setPresentingWorkspace(true);
    EXPECT_FALSE(controller.safeForAutomaticPresentation());
    app.workspace().setPresentingWorkspace(false);

    QDialog dialog;
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    EXPECT_FALSE(controller.safeForAutomaticPresentation());
    dialog.hide();

    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    // Preedit text "du" without a commit string leaves the composition open. The later event has
    // an empty preedit and commits "du", which ends it.
    QInputMethodEvent composing(QStringLiteral("du"), {});
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_FALSE(controller.safeForAutomaticPresentation());
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("du"));
    QCoreApplication::sendEvent(field, &committed);
    EXPECT_TRUE(controller.safeForAutomaticPresentation());
}

// Asking for the prompt before any copy matched a topic opens the settings instead.
TEST(AppReadingReminder, ThePromptWithoutATopicOpensTheSettings) {
    ShellFixture shell;
    AppController& app = shell.app();
    auto& reading = dynamic_cast<AppReadingReminder&>(*app.sessions().readingReminder);
    ASSERT_FALSE(reading.controller().currentMatch());
    QWidget owner;
    // Qt treats the owner as visible, though nothing is drawn on the screen.
    owner.setAttribute(Qt::WA_DontShowOnScreen);
    owner.show();
    reading.controller().showCurrentPrompt(&owner);
    QWidget* settings = nullptr;
    // The pointer stays null when no window has the name, and the assertion then ends the test
    // before it is dereferenced.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "personal-reading-settings")
            settings = window;
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    settings->close();
}

// Its settings window keeps an open input-method composition: closing waits until it is committed.
TEST(AppReadingReminder, SettingsWindowStaysWhileAnInputMethodComposes) {
    FieldCompositionWatch::shared();
    ShellFixture shell;
    AppController& app = shell.app();
    QWidget owner;
    owner.setAttribute(Qt::WA_DontShowOnScreen);
    owner.show();
    app.sessions().readingReminder->showConfiguration(&owner);
    QWidget* settings = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "personal-reading-settings")
            settings = window;
    ASSERT_TRUE(settings);
    auto* field = settings->findChild<QLineEdit*>(QStringLiteral("personal-reading-bible-title"));
    ASSERT_TRUE(field);
    field->setFocus();
    QInputMethodEvent composing(QStringLiteral("du"), {});
    QCoreApplication::sendEvent(field, &composing);
    // QWidget::close() returns false when the window ignores its close event. The same call
    // succeeds below once the composition is committed.
    EXPECT_FALSE(settings->close());
    EXPECT_TRUE(settings->isVisible());
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("du"));
    QCoreApplication::sendEvent(field, &committed);
    EXPECT_TRUE(settings->close());
}

// "Configure" on a prompt shown after the user closed the workspace window opens the settings, above
// the clipboard history it brings up to stand on, and says nothing of unfinished text.
TEST(AppReadingReminder, ConfigureOpensTheSettingsWithTheWorkspaceClosed) {
    ShellFixture shell;
    shell.keepsClipboardHistory = true;
    shell.services.showsWindows = true;
    AppController& app = shell.app();
    auto& reading = dynamic_cast<AppReadingReminder&>(*app.sessions().readingReminder);
    auto& history = dynamic_cast<ClipboardHistorySession&>(*app.sessions().clipboardHistory);
    app.showHome();
    ASSERT_TRUE(app.home());
    app.home()->close();
    // Closing hides the home window but keeps the object, which is still read here.
    ASSERT_FALSE(app.home()->isVisible());
    reading.setEnabled(true);
    history.service().onObservedText("Read the Bible today");
    ASSERT_TRUE(spinUntil([&] { return reading.hasCurrentMatch(); }));
    // No owner is given, so the prompt has to manage without a workspace window to stand on.
    reading.showCurrentPrompt(nullptr);
    QWidget* prompt = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "personal-reading-prompt" && window->isVisible())
            prompt = window;
    ASSERT_TRUE(prompt);
    auto* configure =
        prompt->findChild<QAbstractButton*>(QStringLiteral("personal-reading-prompt-configure"));
    ASSERT_TRUE(configure);
    // Events left over from showing the prompt are handled before the click, and those the click
    // posts are handled after it.
    QCoreApplication::processEvents();
    configure->click();
    QCoreApplication::processEvents();
    QWidget* settings = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "personal-reading-settings" && window->isVisible())
            settings = window;
    // A plain expectation rather than an assertion, so a failure still lets the toasts be checked
    // and the history be stopped.
    EXPECT_TRUE(settings);
    for (const auto& toast : shell.toasts.shown)
        EXPECT_NE(toast.text, "Finish composing text first");
    if (settings)
        settings->close();
    history.stop();
}

} // namespace
} // namespace zavo::test
