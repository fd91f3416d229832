/*
 * Drives the settings window the way a user would and checks what it shows, stores and reports.
 * The first test calls the category row layout directly with made-up widths. The rest open a page
 * through the SettingsTest fixture, look widgets up by object name, click or type, call settle(),
 * and then read the shared records: defaults for stored values, toasts and errors for messages,
 * and counters or captured callbacks for outside work. Because a rebuild replaces the page, tests
 * look widgets up again afterwards, and cases inside one test often depend on state left by the
 * case before.
 */
#include "Kit/ActionButton.h"
#include "Kit/ColorWell.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/OutputSettingsView.h"
#include "Settings/ProductPreferences.h"
#include "Settings/SettingsCategoryNavigation.h"
#include "Settings/SettingsControls.h"
#include "SettingsTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Row = SettingsCategoryNavigation::Row;

// Builds one item per preferred width. The closure stands in for text measurement and gives the
// same wrapped height at every width, so a row's height depends only on whether a title has to
// wrap, not on fonts.
std::vector<SettingsCategoryNavigation::Item> items(std::vector<double> widths, double wrappedText = 40) {
    std::vector<SettingsCategoryNavigation::Item> result;
    for (double width : widths)
        result.push_back({width, 34, 24, [wrappedText](double) {
                              return wrappedText;
                          }});
    return result;
}

// Columns come from the widest button plus a gap of 6. At width 500 that is (500 + 6) / 126,
// rounded down to 4, and each item gets (500 - 3 * 6) / 4 = 120.5. At 1000 there is room for
// seven, but the count stops at the five items, giving (1000 - 4 * 6) / 5 = 195.2.
TEST(SettingsCategoryNavigation, ColumnsRowsAndWrappingFollowTheWidth) {
    struct Case {
        double width;
        std::vector<double> widths;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases{
        // 506 / 126 gives four columns of 120.5: two rows, no title wraps.
        {500, {120, 90, 100, 110, 80}, {{0, 4, 120.5, 34}, {4, 5, 120.5, 34}}},
        // Room for more columns than buttons: one row of five.
        {1000, {120, 90, 100, 110, 80}, {{0, 5, 195.2, 34}}},
        // Narrower than one button: one column, and the titles that no longer fit wrap (40 + 12).
        {100, {120, 90}, {{0, 1, 100, 52}, {1, 2, 100, 34}}},
        // A width below 1 still gives items 1 wide.
        {0, {120}, {{0, 1, 1, 52}}},
        {300, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Row> rows = SettingsCategoryNavigation::rows(c.width, items(c.widths));
        // Stops the test on a mismatch, since the loop below indexes the expected rows with the
        // actual count and would read past their end.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.width;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A row covers the items from first up to but not including end, so {4, 5} holds the
            // fifth item alone.
            EXPECT_EQ(rows[i].first, c.rows[i].first) << c.width;
            EXPECT_EQ(rows[i].end, c.rows[i].end) << c.width;
            EXPECT_NEAR(rows[i].itemWidth, c.rows[i].itemWidth, 0.01) << c.width;
            EXPECT_EQ(rows[i].height, c.rows[i].height) << c.width;
        }
    }
    // The same gap of 6 separates rows but is not added after the last one: 52 + 6 + 34 = 92.
    EXPECT_EQ(SettingsCategoryNavigation::totalHeight({{0, 1, 100, 52}, {1, 2, 100, 34}}), 92);
}

TEST_F(SettingsTest, TheCurrentCategoryDoesNothingAndAnotherRebuildsAtTheTop) {
    SettingsController& settings = open();
    // Attached after open(), so the first build of the page is not counted and each later count
    // stands for one rebuild.
    QSignalSpy rebuilt(&settings, &SettingsController::rebuilt);
    find<ActionButton>(QStringLiteral("settings-category-general"))->performClick();
    settle();
    EXPECT_EQ(rebuilt.count(), 0);
    // Another category gives exactly one rebuild. The old page must be gone as well as the new one
    // present, otherwise two pages would answer lookups by name.
    find<ActionButton>(QStringLiteral("settings-category-privacy"))->performClick();
    settle();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(settings.currentCategory(), SettingsController::Category::privacy);
    EXPECT_NE(find(QStringLiteral("settings-page-privacy")), nullptr);
    EXPECT_EQ(find(QStringLiteral("settings-page-general")), nullptr);
    EXPECT_TRUE(find<ActionButton>(QStringLiteral("settings-category-privacy"))->commandSelected());

    // A language change rebuilds the same category in the new language.
    localizer().setChoice(LocaleChoice::chinese);
    settle();
    EXPECT_EQ(rebuilt.count(), 2);
    // Looked up again instead of kept from before the language change, because the rebuild may
    // have replaced the button.
    EXPECT_EQ(find<ActionButton>(QStringLiteral("settings-category-privacy"))->title(),
              QStringLiteral("隐私"));
}

TEST_F(SettingsTest, ConfigureAdvertisementsOpensTheNoticeEditorAboveThePage) {
    open();
    find<ActionButton>(QStringLiteral("settings-general-advertisements"))->performClick();
    settle();
    // Must hold before first() is called, which needs a list that is not empty.
    ASSERT_EQ(advertisementAnchors.size(), 1);
    // The editor is anchored to the settings window itself, and the empty toast list shows that
    // the request was not turned down.
    EXPECT_EQ(advertisementAnchors.first(), &window);
    EXPECT_TRUE(toasts.isEmpty());
}

// Two different states hold the page: text still being composed in a field, and a restore that has
// not finished. Both make canLeave() false, but only the composition explains itself with a toast
// here.
TEST_F(SettingsTest, ACompositionOrARestoreKeepsThePage) {
    SettingsController& settings = open(Category::privacy);
    auto* field = find<QLineEdit>(QStringLiteral("settings-number-historyDays"));
    field->setFocus();
    // Preedit text without a commit string puts the field into composition, as an input method
    // does before the user picks a character.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    find<ActionButton>(QStringLiteral("settings-category-general"))->performClick();
    settle();
    EXPECT_EQ(settings.currentCategory(), Category::privacy);
    // Nor does a sheet open over the composition.
    find<ActionButton>(QStringLiteral("settings-clear-history"))->performClick();
    settle();
    EXPECT_EQ(find(QStringLiteral("settings-clear-alert")), nullptr);
    // One toast comes from the category click and one from the clear button, so both go through
    // the same check.
    EXPECT_EQ(toasts, QStringList(2, QStringLiteral("Finish composing text first")));
    EXPECT_FALSE(settings.canLeave());

    // An empty preedit with an empty commit string ends the composition without inserting
    // anything, after which the page may be left again.
    QInputMethodEvent committed(QString(), {});
    committed.setCommitString(QString());
    QCoreApplication::sendEvent(field, &committed);
    EXPECT_TRUE(settings.canLeave());
    // While a restore runs the navigation is inert and the page cannot be left.
    settings.initialize({ProductPreferences::Group::privacy});
    // The restore stays open because its completion is parked in pendingRestore until the test
    // calls it, which makes the state in between observable.
    ASSERT_TRUE(settings.initializing());
    find<ActionButton>(QStringLiteral("settings-category-general"))->performClick();
    settle();
    EXPECT_EQ(settings.currentCategory(), Category::privacy);
    EXPECT_FALSE(settings.canLeave());
    ASSERT_TRUE(pendingRestore);
    // Answering the parked callback is what ends the restore. Only then does canLeave() turn true
    // again.
    pendingRestore(true);
    settle();
    EXPECT_FALSE(settings.initializing());
    EXPECT_TRUE(settings.canLeave());
}

// Turning off the status icon is refused only when the Dock icon is stored as off. With no stored
// Dock value the click goes through, so a missing value counts as a visible Dock icon.
TEST_F(SettingsTest, TheVisibleEntryGuardKeepsTheTrayIconWhenBothWouldGo) {
    struct Case {
        std::optional<bool> dock;
        bool guarded;
    };
    for (const Case& c : {Case{false, true}, Case{std::nullopt, false}, Case{true, false}}) {
        // Removed first because the defaults outlive each round. Otherwise the case without a
        // value would still see the false stored by the first case.
        defaults.removeObject(QStringLiteral("showDockIcon"));
        if (c.dock)
            defaults.set(QStringLiteral("showDockIcon"), DefaultsValue(*c.dock));
        defaults.set(QStringLiteral("showStatusBarIcon"), DefaultsValue(true));
        toasts.clear();
        // Opened after the defaults are set, so that the checkbox starts ticked and the click is
        // an attempt to turn it off.
        open(Category::general);
        find<QCheckBox>(QStringLiteral("settings-show-status-icon"))->click();
        settle();
        // The stored value equals guarded in both outcomes: a refused click leaves true in place,
        // an accepted one writes false.
        EXPECT_EQ(defaults.object(QStringLiteral("showStatusBarIcon"))->boolean(),
                  std::optional<bool>(c.guarded));
        EXPECT_EQ(toasts.size(), c.guarded ? 1 : 0);
        if (c.guarded) {
            // A click flips a checkbox by itself, so after a refusal the controller has to tick it
            // again to match what is stored.
            EXPECT_TRUE(find<QCheckBox>(QStringLiteral("settings-show-status-icon"))->isChecked());
        }
    }
}

// The cases run in order on one page and build on each other. "P" is lowered to "p" and taken by
// pen, which is why "p" is then refused for line and its field goes back to "l". Empty text is
// accepted and switches the shortcut off.
TEST_F(SettingsTest, EditorKeysAreOneFreeCharacterOrNothing) {
    struct Case {
        const char* tool;
        QString typed;
        QString shown;
        const char* error;
    };
    const std::vector<Case> cases{
        {"pen", QStringLiteral("P"), QStringLiteral("p"), nullptr},
        {"line", QStringLiteral("p"), QStringLiteral("l"),
         "This shortcut is already assigned to another action."},
        {"arrow", QStringLiteral("ab"), QStringLiteral("a"),
         "Enter one printable character, or leave the field empty to disable this shortcut."},
        {"arrow", QStringLiteral(" "), QStringLiteral("a"),
         "Enter one printable character, or leave the field empty to disable this shortcut."},
        {"text", QString(), QString(), nullptr},
    };
    open(Category::shortcuts);
    // Restore is offered only while some key differs from its default, so it starts disabled,
    // becomes enabled after the edits and is disabled again once used.
    EXPECT_FALSE(controller->restoreEditorButton()->commandEnabled());
    for (const Case& c : cases) {
        errors.clear();
        QLineEdit* field = controller->editorField(QString::fromLatin1(c.tool));
        ASSERT_NE(field, nullptr) << c.tool;
        field->setText(c.typed);
        // setText() does not emit editingFinished, so the signal is sent by hand to trigger the
        // validation that Return or a loss of focus would cause.
        emit field->editingFinished();
        EXPECT_EQ(field->text(), c.shown) << c.tool;
        // errors is cleared for each case, so an accepted key must report nothing and a refused
        // one exactly one message.
        EXPECT_EQ(errors, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList()) << c.tool;
    }
    // The dictionary also holds "l" for line, whose edit was refused, and an empty string for
    // text. A disabled shortcut is therefore stored as empty and not left out, which keeps it
    // apart from a tool without an entry.
    const auto stored = defaults.object(QStringLiteral("editorKeys"))->dictionary();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at(QStringLiteral("pen")).string(), QStringLiteral("p"));
    EXPECT_EQ(stored->at(QStringLiteral("line")).string(), QStringLiteral("l"));
    EXPECT_EQ(stored->at(QStringLiteral("text")).string(), QString());
    EXPECT_TRUE(controller->restoreEditorButton()->commandEnabled());
    controller->restoreEditorButton()->performClick();
    EXPECT_EQ(controller->editorField(QStringLiteral("text"))->text(), QStringLiteral("t"));
    EXPECT_FALSE(controller->restoreEditorButton()->commandEnabled());
}

// The binding is cleared before the page opens, so the page has to read its state from the hotkey
// manager. A cleared action cannot be disabled again, while region still has a binding and can.
TEST_F(SettingsTest, BindingsShowTheirStateAndALeavingPageEndsTheRecorder) {
    hotkeys->set(std::nullopt, GlobalAction::hide);
    open(Category::shortcuts);
    EXPECT_EQ(controller->hotKeyLabel(GlobalAction::hide)->text(), QStringLiteral("Disabled"));
    EXPECT_FALSE(controller->disableButton(GlobalAction::hide)->commandEnabled());
    EXPECT_TRUE(controller->disableButton(GlobalAction::region)->commandEnabled());
    EXPECT_TRUE(controller->restoreGlobalButton()->commandEnabled());

    controller->recordButton(GlobalAction::region)->performClick();
    // Held in a QPointer because leaving the page may delete the recorder. The pointer then turns
    // null instead of dangling, and the later check accepts either a deleted or a finished
    // recorder.
    QPointer<ShortcutRecorderController> recorder = controller->shortcutRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(hotkeys->recording);
    // canLeave() is more than a query here: it ends the running recorder and then answers true. An
    // open composition blocks leaving, but a recorder does not.
    EXPECT_TRUE(controller->canLeave());
    EXPECT_TRUE(!recorder || recorder->finished());
    EXPECT_FALSE(hotkeys->recording);
    EXPECT_EQ(controller->shortcutRecorder(), nullptr);

    // Restoring puts the default back for the cleared action, and with no difference left the
    // button turns itself off.
    controller->restoreGlobalButton()->performClick();
    EXPECT_EQ(controller->hotKeyLabel(GlobalAction::hide)->text(),
              hotkeys->display(HotKeyManager::defaultBindings().at(GlobalAction::hide)));
    EXPECT_FALSE(controller->restoreGlobalButton()->commandEnabled());
}

// A refused entry puts the last valid value back into the field and reports one error. 5 is below
// the minimum of 10 MB, so nothing is stored and the field shows 200, while 366 is above 365 days
// and falls back to the 30 stored two cases earlier. 2000 is accepted, so the upper limit is
// inclusive.
TEST_F(SettingsTest, HistoryNumbersAreStoredOnlyWhenWholeAndInRange) {
    struct Case {
        const char* key;
        QString typed;
        std::optional<int> stored;
        QString shown;
    };
    const std::vector<Case> cases{
        {"historyLimitMB", QStringLiteral("5"), std::nullopt, QStringLiteral("200")},
        {"historyDays", QStringLiteral("+30"), 30, QStringLiteral("+30")},
        {"historyDays", QStringLiteral("30 "), 30, QStringLiteral("30")},
        {"historyLimitMB", QStringLiteral("2000"), 2000, QStringLiteral("2000")},
        {"historyDays", QStringLiteral("366"), 30, QStringLiteral("30")},
    };
    open(Category::privacy);
    for (const Case& c : cases) {
        errors.clear();
        auto* field = find<QLineEdit>(QStringLiteral("settings-number-") + QString::fromLatin1(c.key));
        field->setText(c.typed);
        // Validation runs at the end of editing and not on each keystroke, and setText() alone
        // would not start it.
        emit field->editingFinished();
        const auto value = defaults.object(QString::fromLatin1(c.key));
        // A missing value is compared as nullopt, which tells "nothing was written" apart from
        // "the shown 200 was written".
        EXPECT_EQ(value ? std::optional<int>(int(*value->integer())) : std::nullopt, c.stored) << c.key;
        EXPECT_EQ(field->text(), c.shown) << c.key << " " << c.typed.toStdString();
        // A refusal is recognised by the field changing back. "+30" is accepted and stays as
        // typed, whereas "30 " is refused for its trailing space, although the 30 already stored
        // makes the result look the same.
        const bool refused = c.shown != c.typed;
        EXPECT_EQ(errors.size(), refused ? 1 : 0) << c.typed.toStdString();
    }
}

// Each button is answered twice, first with Cancel and then with Delete, and cleared is emptied
// only once before both rounds. A single entry at the end therefore proves that Cancel deleted
// nothing.
TEST_F(SettingsTest, ClearingAsksFirstAndOnlyDeleteDeletes) {
    struct Case {
        const char* button;
        bool history;
        const char* message;
        const char* informative;
    };
    const Case cases[] = {
        {"settings-clear-history", true, "Clear history?",
         "Saved screenshot history will be deleted. Projects and open documents are kept."},
        {"settings-clear-drafts", false, "Clear drafts?",
         "Recovery drafts will be deleted. Projects and open documents are kept."},
    };
    open(Category::privacy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        cleared.clear();
        for (bool deletes : {false, true}) {
            find<ActionButton>(QString::fromLatin1(c.button))->performClick();
            settle();
            auto* box = find<QMessageBox>(QStringLiteral("settings-clear-alert"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString::fromUtf8(c.message));
            EXPECT_EQ(box->informativeText(), QString::fromUtf8(c.informative));
            // Return answers "Cancel"; only "Delete" deletes.
            ASSERT_NE(box->defaultButton(), nullptr);
            // Cancel is the default button, so a hasty Return cannot delete saved data.
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
            // Delete is found by its label, so this loop depends on the English text. If no label
            // matched, nothing would be clicked and the check on cleared would fail.
            if (deletes) {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("Delete"))
                        button->click();
            } else {
                box->defaultButton()->click();
            }
            settle();
        }
        // The recorded flag is true for history and false for drafts, which also catches a button
        // wired to the wrong store.
        EXPECT_EQ(cleared, std::vector<bool>{c.history});
    }
}

// Input goes through two stages. The page checks the range itself and sends nothing if it fails,
// and only values in range reach the clipboard store, which may still turn them down.
TEST_F(SettingsTest, ClipboardCapacityIsCheckedHereAndRefusalsShowTheActiveLimits) {
    open(Category::privacy);
    auto* records = find<QLineEdit>(QStringLiteral("settings-clipboard-records"));
    auto* size = find<QLineEdit>(QStringLiteral("settings-clipboard-megabytes"));
    auto* apply = find<ActionButton>(QStringLiteral("settings-apply-clipboard-capacity"));
    // 0 and 501 lie just outside the 1 to 500 records, and the last pair leaves the size empty.
    // The good value beside each bad one shows that a single wrong field is enough to refuse both.
    for (const auto& [entries, miB] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("0"), QStringLiteral("100")},
                                                  {QStringLiteral("501"), QStringLiteral("100")},
                                                  {QStringLiteral("300"), QString()}}) {
        records->setText(entries);
        size->setText(miB);
        apply->performClick();
    }
    EXPECT_TRUE(capacityRequests.empty());
    EXPECT_EQ(toasts,
              QStringList(3, QStringLiteral("Use a clipboard capacity of 1–500 records and 1–200 MB.")));

    toasts.clear();
    records->setText(QStringLiteral("300"));
    size->setText(QStringLiteral("100"));
    apply->performClick();
    // This accepted pair becomes the active capacity that the refusals below must return to.
    EXPECT_EQ(capacity, (std::pair<int, int>(300, 100)));
    EXPECT_TRUE(toasts.isEmpty());

    // Refused by the store, or by a busy service: the fields show the active limits again.
    for (bool busy : {false, true}) {
        capacityRefuses = !busy;
        capacityBusy = busy;
        // A refusal brings its own message, which the toast repeats. A busy service leaves no
        // error text, and the page then uses its general busy message.
        lastClipboardError =
            busy ? std::nullopt : std::optional<QString>(QStringLiteral("Too many records."));
        toasts.clear();
        toastKinds.clear();
        records->setText(QStringLiteral("10"));
        size->setText(QStringLiteral("10"));
        apply->performClick();
        // The fields go back to the active 300 and 100, not to the 10 just typed, so the page
        // never shows a capacity that is not in force.
        EXPECT_EQ(records->text(), QStringLiteral("300"));
        EXPECT_EQ(size->text(), QStringLiteral("100"));
        EXPECT_EQ(toasts, QStringList{busy ? QStringLiteral("The clipboard history is busy.")
                                           : QStringLiteral("Too many records.")});
        EXPECT_EQ(toastKinds.back(), TransientToastContent::Kind::warning);
    }
}

// An unknown stored value affects only what is shown. The popups fall back to their first item and
// the colour well to its default blue, but opening a page writes nothing, so a value this list
// does not know survives.
TEST_F(SettingsTest, StoredValuesOutsideTheListsShowTheFirstItemAndStayStored) {
    defaults.set(QStringLiteral("captureDelay"), DefaultsValue(std::int64_t(7)));
    defaults.set(QStringLiteral("defaultMode"), DefaultsValue(QStringLiteral("hover")));
    defaults.set(QStringLiteral("interfaceAppearance"), DefaultsValue(QStringLiteral("sepia")));
    defaults.set(QStringLiteral("clipboardTrashRetentionDays"), DefaultsValue(std::int64_t(14)));
    defaults.set(QStringLiteral("interfaceAccentHex"), DefaultsValue(QStringLiteral("blue")));
    struct Case {
        Category category;
        const char* popup;
    };
    for (const Case& c :
         {Case{Category::general, "settings-capture-delay"}, Case{Category::general, "settings-default-mode"},
          Case{Category::appearance, "settings-appearance-mode"},
          Case{Category::privacy, "settings-trash-retention"}}) {
        open(c.category);
        EXPECT_EQ(find<SettingsPopup>(QString::fromLatin1(c.popup))->currentIndex(), 0) << c.popup;
    }
    open(Category::appearance);
    EXPECT_EQ(find<ColorWell>(QStringLiteral("settings-accent-color"))->color(), QColor(0, 122, 255));
    // Read after all the pages have been opened, since building a page could otherwise have
    // written the fallback over the stored value.
    EXPECT_EQ(defaults.object(QStringLiteral("captureDelay"))->integer(), 7);
    EXPECT_EQ(defaults.object(QStringLiteral("defaultMode"))->string(), QStringLiteral("hover"));
    EXPECT_EQ(defaults.object(QStringLiteral("interfaceAppearance"))->string(), QStringLiteral("sepia"));
    EXPECT_EQ(defaults.object(QStringLiteral("clipboardTrashRetentionDays"))->integer(), 14);
    EXPECT_EQ(defaults.object(QStringLiteral("interfaceAccentHex"))->string(), QStringLiteral("blue"));
}

// The preset disappears after the popup was filled, so its selection points at something that no
// longer exists. Applying has to check the current presets instead of relying on the list on
// screen.
TEST_F(SettingsTest, AStalePresetIsNamedAndTheListRefreshed) {
    presets = {{QStringLiteral("Bold"), ProductPreferences::factoryToolStyle(Tool::pen)}};
    open(Category::appearance);
    auto* popup = find<SettingsPopup>(QStringLiteral("settings-future-style"));
    // One preset gives two entries because the first item is not a preset, so "Bold" sits at index
    // 1.
    ASSERT_EQ(popup->count(), 2);
    popup->setCurrentIndex(1);
    presets.clear();
    QSignalSpy rebuilt(controller.get(), &SettingsController::rebuilt);
    find<ActionButton>(QStringLiteral("settings-apply-future-style"))->performClick();
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("This preset no longer exists. Choose another preset.")});
    EXPECT_EQ(rebuilt.count(), 1);
    // The rebuild made a new list, so the popup is looked up again. Only the item that is not a
    // preset remains.
    EXPECT_EQ(find<SettingsPopup>(QStringLiteral("settings-future-style"))->count(), 1);
}

// Three restores run in turn: one through the dialog without Privacy, one with Privacy that
// succeeds and one with Privacy that fails. Only those with Privacy wait for an answer from the
// clipboard.
TEST_F(SettingsTest, TheRestoreDialogNeedsOneGroupAndItsProgressEndsWithTheToast) {
    open(Category::general);
    find<ActionButton>(QStringLiteral("settings-initialize"))->performClick();
    settle();
    auto* dialog = find<QDialog>(QStringLiteral("settings-restore-dialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("settings-restore-confirm"));
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("settings-restore-cancel"))->isDefault());
    // The boxes start ticked, so one click on each clears all five and leaves nothing to restore.
    // Ticking a single one again is enough to enable the confirm button.
    for (const char* group : {"general", "shortcuts", "appearance", "output", "privacy"})
        dialog->findChild<QCheckBox*>(QStringLiteral("settings-restore-") + QString::fromLatin1(group))
            ->click();
    EXPECT_FALSE(confirm->isEnabled());
    dialog->findChild<QCheckBox*>(QStringLiteral("settings-restore-shortcuts"))->click();
    EXPECT_TRUE(confirm->isEnabled());
    confirm->click();
    settle();
    // Without Privacy the restore ends at once: no progress is left, and the toast names the region key.
    EXPECT_FALSE(controller->initializing());
    EXPECT_EQ(controller->initializationProgress(), nullptr);
    // Asserted before toasts[0] is read. The extra line about the capture key appears here because
    // Shortcuts was restored, and is absent from the Privacy restore further down.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral(
        "Selected app defaults were restored. Active tasks and saved data were kept.\nCapture region：")))
        << toasts[0].toStdString();

    // With Privacy the progress sheet stays until the clipboard answers.
    toasts.clear();
    // Called directly, which skips the dialog and starts the restore at once.
    controller->initialize({ProductPreferences::Group::privacy});
    settle();
    ASSERT_NE(controller->initializationProgress(), nullptr);
    EXPECT_TRUE(controller->initializationProgress()->isVisible());
    // A second request during a running restore must not open the dialog again, so two restores
    // cannot overlap from here.
    find<ActionButton>(QStringLiteral("settings-initialize"))->performClick();
    settle();
    EXPECT_EQ(window.findChildren<QDialog*>(QStringLiteral("settings-restore-dialog")).size(), 0);
    pendingRestore(true);
    settle();
    EXPECT_EQ(controller->initializationProgress(), nullptr);
    EXPECT_EQ(toasts, QStringList{QStringLiteral(
                          "Selected app defaults were restored. Active tasks and saved data were kept.")});

    // A refused restore is reported instead, and the login item is read again all the same.
    toasts.clear();
    // Remembered because earlier restores may already have raised the counter. Only the increase
    // by one is checked.
    const int checks = loginChecks;
    controller->initialize({ProductPreferences::Group::privacy});
    settle();
    pendingRestore(false);
    settle();
    EXPECT_EQ(controller->initializationProgress(), nullptr);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(loginChecks, checks + 1);
}

// The sheet obeys the same composition rule as page changes and the clear buttons: it stays closed
// with a toast until the text is finished.
TEST_F(SettingsTest, TheDefaultFrameSheetAppliesOnlyTheFrameAndWaitsForAComposition) {
    open(Category::output);
    ASSERT_NE(controller->outputSettings(), nullptr);
    SettingsTextField* field = nullptr;
    // Any visible text field will do, so the first is taken. Hidden ones are skipped because they
    // could not take the focus.
    for (SettingsTextField* candidate : controller->outputSettings()->findChildren<SettingsTextField*>())
        if (!field && candidate->isVisible())
            field = candidate;
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    find<ActionButton>(QStringLiteral("settings-default-frame"))->performClick();
    settle();
    EXPECT_EQ(find<QDialog>(QStringLiteral("settings-default-frame-sheet")), nullptr);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Finish composing text first")});

    // An event with neither preedit nor commit text ends the composition, and the same button then
    // opens the sheet.
    QInputMethodEvent committed(QString(), {});
    QCoreApplication::sendEvent(field, &committed);
    find<ActionButton>(QStringLiteral("settings-default-frame"))->performClick();
    settle();
    auto* sheet = find<QDialog>(QStringLiteral("settings-default-frame-sheet"));
    ASSERT_TRUE(sheet && sheet->isVisible());
    // Emptied so that only the toggle below is recorded.
    applied.clear();
    sheet->findChild<LiveCaptureFrameSettings*>()->toggleFrame();
    // Exactly one call with only the second flag set shows that the frame is applied without the
    // two other parts.
    EXPECT_EQ(applied, (std::vector<std::array<bool, 3>>{{false, true, false}}));
}

} // namespace
} // namespace zavo::test
