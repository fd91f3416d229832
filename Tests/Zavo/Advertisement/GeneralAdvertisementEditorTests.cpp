/*
 * Drives the advertisement editor through its fields and buttons and checks what reaches the
 * defaults, the live banners and the previews. The controller opens the editor above a settings
 * window and hands out the same editor again after it was closed. Inputs pass the rules before a
 * save writes them, and the two previews use the same inputs without storing anything. Text still
 * being composed by an input method blocks the commands tried here and the closing of the window.
 * Results are read mostly from the feedback line, which is therefore cleared before checks that
 * repeat a message.
 */
#include "Advertisement/GeneralAdvertisementEditor.h"
#include "AdvertisementTestSupport.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zavo::test {
namespace {

using Configuration = GeneralAdvertisementConfiguration;

class GeneralAdvertisementEditorTest : public AdvertisementTest {
protected:
    // Opens the editor the way the settings window does and returns the controller's own object,
    // so the reference is good only as long as the controller lives. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    GeneralAdvertisementEditor& openEditor() {
        settings = shownWindow(QStringLiteral("settings"));
        controller->showSettings(settings.get());
        GeneralAdvertisementEditor* editor = controller->editor();
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(editor->window()->isVisible());
        return *editor;
    }
    // Sets the three texts directly, without key events, and leaves the switches and the frequency
    // as they are.
    void type(GeneralAdvertisementEditor& editor, const QString& title, const QString& body,
              const QString& link) {
        editor.titleField()->setText(title);
        editor.bodyField()->setPlainText(body);
        editor.linkField()->setText(link);
    }
    // Finds the button by its object name, which must exist in the editor's window, as the result
    // is used without a check.
    void press(GeneralAdvertisementEditor& editor, const char* name) {
        editor.window()->findChild<ActionButton*>(QString::fromLatin1(name))->performClick();
    }
    // Looks at the raw defaults under the store's key, so the answer does not depend on what the
    // editor shows or on how a notice is read back.
    bool storedNotice() const {
        return defaults.object(QString::fromLatin1(GeneralAdvertisementStore::key)).has_value();
    }

    // Owner window of the editor, kept as a member so that it outlives openEditor and can be
    // passed to showSettings again.
    std::unique_ptr<QWidget> settings;
};

TEST_F(GeneralAdvertisementEditorTest, SavingReportsTheFirstBrokenRuleAndStoresOnlyValidNotices) {
    GeneralAdvertisementEditor& editor = openEditor();
    EXPECT_EQ(editor.window()->windowTitle(), QStringLiteral("General advertisements"));
    const struct {
        const char* title;
        const char* body;
        const char* link;
        bool banner;
        // The one message that all three commands must give for the row. In the first row the body
        // is only a space and a line break, which counts as empty. The link rows have the banner
        // switched off, which shows that a bad link is refused regardless of that switch.
        const char* message;
    } cases[] = {
        {"", " \n", "", true, "Enter a title or message to enable advertisements."},
        {"Sale", "", "https://example.com/a b", false,
         "Use a valid http or https web link, or leave it empty."},
        {"Sale", "", "https://user@example.com", false,
         "Use a valid http or https web link, or leave it empty."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.message);
        type(editor, QString::fromUtf8(item.title), QString::fromUtf8(item.body),
             QString::fromUtf8(item.link));
        editor.bannerToggle()->setChecked(item.banner);
        for (const char* command :
             {"general-ad-save", "general-ad-preview-banner", "general-ad-preview-popup"}) {
            // All three commands give the same text, so a message left by the previous one would
            // hide a command that reports nothing.
            editor.feedback()->clear();
            press(editor, command);
            EXPECT_EQ(editor.feedback()->text(), QString::fromUtf8(item.message)) << command;
        }
        EXPECT_FALSE(storedNotice());
    }
    // The title is still "Sale" from the last row, and the bad link is removed below, so the
    // length of 8001 characters is the only rule left to break.
    editor.bodyField()->setPlainText(QString(8001, 'x'));
    editor.linkField()->clear();
    press(editor, "general-ad-save");
    EXPECT_EQ(editor.feedback()->text(), QStringLiteral("Advertisement text is too long."));
    EXPECT_FALSE(storedNotice());

    // A save that the defaults refuse shows the application's message for it.
    type(editor, QStringLiteral("Sale"), QStringLiteral("Half price"), QString());
    defaults.refusesWrites = true;
    press(editor, "general-ad-save");
    EXPECT_EQ(editor.feedback()->text(),
              QStringLiteral("localized: Advertisement settings could not be saved."));
    defaults.refusesWrites = false;
    // The inputs are not typed again: the same press succeeds once the defaults accept writes, so
    // the failed save must have kept them.
    press(editor, "general-ad-save");
    EXPECT_EQ(editor.feedback()->text(), QStringLiteral("Advertisement settings saved."));
    EXPECT_EQ(controller->store().load().title, QStringLiteral("Sale"));

    // The message line follows the language.
    localizer().setChoice(LocaleChoice::chinese);
    // No command ran since the language changed. The shown message has to be translated again in
    // place, not only when the next one is set.
    EXPECT_EQ(editor.feedback()->text(), QStringLiteral("广告设置已保存。"));
    EXPECT_EQ(editor.window()->windowTitle(), QStringLiteral("通用广告"));
}

TEST_F(GeneralAdvertisementEditorTest, SaveShowsClosedBannersAgainAndClearHidesEverything) {
    store(sampleNotice());
    // makeBanner hands the banner over to the caller. It stands for one on a page and stays
    // connected to the controller, so the editor's commands reach it.
    std::unique_ptr<GeneralAdvertisementBannerView> live(controller->makeBanner());
    live->closeButton()->click();
    ASSERT_TRUE(live->isHidden());
    GeneralAdvertisementEditor& editor = openEditor();
    // The inputs start from the stored notice.
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("Spring sale"));
    EXPECT_TRUE(editor.bannerToggle()->isChecked());
    // Index 1 belongs to the sample's startup frequency; clearing goes back to index 0 below.
    EXPECT_EQ(editor.frequency()->currentIndex(), 1);
    editor.titleField()->setText(QStringLiteral("Summer sale"));
    press(editor, "general-ad-save");
    // Saving takes back the earlier close, so a changed notice is seen even by someone who had
    // closed the old one.
    EXPECT_FALSE(live->isHidden());
    EXPECT_TRUE(live->ticker()->text().startsWith(QStringLiteral("Summer sale · ")));

    // The preview is opened first so that Clear has something to hide; a preview that was hidden
    // all along would prove nothing.
    press(editor, "general-ad-preview-banner");
    EXPECT_FALSE(editor.preview()->isHidden());
    press(editor, "general-ad-clear");
    EXPECT_FALSE(storedNotice());
    EXPECT_TRUE(live->isHidden());
    EXPECT_TRUE(editor.preview()->isHidden());
    EXPECT_TRUE(editor.titleField()->text().isEmpty());
    EXPECT_TRUE(editor.bodyField()->toPlainText().isEmpty());
    EXPECT_FALSE(editor.bannerToggle()->isChecked());
    EXPECT_EQ(editor.frequency()->currentIndex(), 0);
    EXPECT_EQ(editor.feedback()->text(), QStringLiteral("Advertisement settings cleared."));
}

TEST_F(GeneralAdvertisementEditorTest, PreviewsIgnoreTheSwitchesAndStoreNothing) {
    GeneralAdvertisementEditor& editor = openEditor();
    press(editor, "general-ad-preview-banner");
    // With the banner switched on, empty inputs ask for a title or message instead, as the save
    // test shows. Here the switches are untouched and there is simply nothing to preview.
    EXPECT_EQ(editor.feedback()->text(), QStringLiteral("No advertisement is configured."));
    press(editor, "general-ad-preview-popup");
    EXPECT_EQ(controller->popupWindow(), nullptr);

    type(editor, QStringLiteral("Sale"), QStringLiteral("Half price"), QString());
    // Both switches are off, which would keep a stored notice from appearing, yet both previews
    // must still show.
    editor.bannerToggle()->setChecked(false);
    editor.popupToggle()->setChecked(false);
    press(editor, "general-ad-preview-banner");
    EXPECT_FALSE(editor.preview()->isHidden());
    // A preview that works also removes the message left by the failed one before it.
    EXPECT_TRUE(editor.feedback()->text().isEmpty());
    press(editor, "general-ad-preview-popup");
    QPointer<QWidget> popup = controller->popupWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Advertisement preview"));
    // The popup stands above the editor, not above the settings window that opened it.
    EXPECT_EQ(controller->popupOwner(), editor.window());
    press(editor, "general-ad-preview-popup");
    EXPECT_EQ(controller->popupWindow(), popup.data());
    EXPECT_FALSE(storedNotice());
    // The preview banner's close only hides the preview.
    editor.preview()->closeButton()->click();
    EXPECT_TRUE(editor.preview()->isHidden());
    // This flag hides the live banners, so closing a mere preview must leave it alone.
    EXPECT_FALSE(controller->bannerDismissed);

    // Closing the editor closes the popup and only hides the window; the inputs stay as they were.
    press(editor, "general-ad-settings-close");
    EXPECT_FALSE(editor.window()->isVisible());
    EXPECT_EQ(controller->popupWindow(), nullptr);
    controller->showSettings(settings.get());
    // The same address shows that the editor was hidden and reused, which is why its unsaved title
    // is still there.
    EXPECT_EQ(controller->editor(), &editor);
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("Sale"));
}

TEST_F(GeneralAdvertisementEditorTest, ACompositionKeepsEveryCommandAndTheWindowOpen) {
    GeneralAdvertisementEditor& editor = openEditor();
    editor.titleField()->setFocus();
    // The event carries only preedit text: "pin" is being composed and is not yet part of the
    // title. It is sent straight to the field, as no real input method runs here.
    QInputMethodEvent composing(QStringLiteral("pin"), {});
    QCoreApplication::sendEvent(editor.titleField(), &composing);
    for (const char* command :
         {"general-ad-save", "general-ad-clear", "general-ad-preview-banner", "general-ad-settings-close"}) {
        editor.feedback()->clear();
        press(editor, command);
        EXPECT_EQ(editor.feedback()->text(), QStringLiteral("Finish composing text first")) << command;
    }
    // close() returns false when the widget turns the close event down, so the window's own close
    // is blocked as well as the editor's button.
    EXPECT_FALSE(editor.window()->close());
    EXPECT_TRUE(editor.window()->isVisible());
    QInputMethodEvent committed;
    // A commit with no preedit text ends the composition, after which the same close succeeds.
    committed.setCommitString(QStringLiteral("拼"));
    QCoreApplication::sendEvent(editor.titleField(), &committed);
    EXPECT_TRUE(editor.window()->close());
    EXPECT_FALSE(editor.window()->isVisible());
}

TEST_F(GeneralAdvertisementEditorTest, LooksInEveryLanguage) {
    store(sampleNotice());
    GeneralAdvertisementEditor& editor = openEditor();
    // Set before the preview opens, because a moving banner text would make the picture depend on
    // the moment it was taken.
    setBool("reducedMotion", true);
    press(editor, "general-ad-preview-banner");
    for (const auto& [choice, code] :
         {std::pair{LocaleChoice::english, "en"}, std::pair{LocaleChoice::chinese, "zh"},
          std::pair{LocaleChoice::thai, "th"}}) {
        localizer().setChoice(choice);
        // Set again for each language, so that texts of other lengths cannot change the size of
        // the picture.
        editor.window()->resize(580, 900);
        QCoreApplication::processEvents();
        expectMatchesGolden(editor.window()->grab().toImage(),
                            QStringLiteral("advertisement/editor-%1").arg(QString::fromLatin1(code)));
    }
}

} // namespace
} // namespace zavo::test
