/*
 * Checks the building blocks of the settings pages on their own, without a controller. Each
 * control gets a closure that records its calls, so the tests can tell a user's action, which must
 * reach the closure, from a change made in code, which must not. Bound toggles also write to the
 * fixture's defaults, and the order of write and closure matters. The last tests cover how the end
 * of editing is passed to the right validation and which texts the errors carry.
 */
#include "KitTestSupport.h"
#include "Settings/PreferenceColorWell.h"
#include "Settings/SettingsControls.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QToolButton>
#include <memory>

namespace zavo::test {
namespace {

using SettingsControlsTest = KitTest;

// A value of the wrong type is treated like a missing one and the fallback is shown. The click
// then writes the opposite of what was shown: with the text "YES" and a fallback of false the
// toggle starts off, and clicking replaces the text with true.
TEST_F(SettingsControlsTest, BoundToggleShowsTheStoredBooleanAndWritesBeforeItsChange) {
    const QString key = QStringLiteral("enableDrafts");
    struct Case {
        std::optional<DefaultsValue> stored;
        bool fallback;
        bool shown;
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, true},
        {std::nullopt, false, false},
        {DefaultsValue(QStringLiteral("YES")), false, false}, // text is no Boolean, however it reads
        {DefaultsValue(1), true, true},                       // nor is a number
        {DefaultsValue(false), true, false},
        {DefaultsValue(true), false, true},
    };
    for (const Case& c : cases) {
        // Emptied for each case, because the previous click left a Boolean under the same key.
        defaults.values.clear();
        if (c.stored)
            defaults.values.insert_or_assign(key, *c.stored);
        QObject owner;
        std::optional<DefaultsValue> seenByChange;
        std::unique_ptr<SettingsToggle> toggle(
            SettingsControls::toggle(&owner, defaults, QStringLiteral("Enable draft recovery"), key,
                                     c.fallback, [&] { seenByChange = defaults.object(key); }));
        EXPECT_EQ(toggle->isChecked(), c.shown);
        EXPECT_EQ(toggle->text(), QStringLiteral("Enable draft recovery"));
        toggle->click();
        EXPECT_EQ(defaults.object(key), DefaultsValue(!c.shown));
        EXPECT_EQ(seenByChange, DefaultsValue(!c.shown)) << "the change runs after the write";
    }
}

// The change closure is optional, and a toggle without one still writes its key.
TEST_F(SettingsControlsTest, BoundToggleWithoutOwnerRunsOnlyItsChangeAndWithoutChangeOnlyWrites) {
    const QString key = QStringLiteral("historyEnabled");
    auto owner = std::make_unique<QObject>();
    int changes = 0;
    std::unique_ptr<SettingsToggle> withChange(SettingsControls::toggle(
        owner.get(), defaults, QStringLiteral("Save screenshot history"), key, false, [&] { ++changes; }));
    std::unique_ptr<SettingsToggle> plain(SettingsControls::toggle(
        owner.get(), defaults, QStringLiteral("Save screenshot history"), key, false));
    plain->click();
    EXPECT_EQ(defaults.object(key), DefaultsValue(true));
    EXPECT_EQ(changes, 0);

    // The toggle outlives the owner, so the owner passed in is not its parent. Its change closure
    // still runs after the owner is destroyed.
    owner.reset();
    withChange->click();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults.object(key), DefaultsValue(true)) << "nothing written once the owner is gone";
}

TEST_F(SettingsControlsTest, ControlsCallTheirClosureOnlyForTheUsersActions) {
    std::vector<int> picked;
    SettingsPopup popup([&](int index) { picked.push_back(index); });
    popup.fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 2);
    EXPECT_EQ(popup.currentIndex(), 2);
    popup.setCurrentIndex(0);
    EXPECT_TRUE(picked.empty()) << "a selection made in code is no change";
    // Qt emits activated only when a user picks an item, so the test sends it by hand. Reacting to
    // that signal and not to index changes is what lets fill() and setCurrentIndex() stay silent.
    emit popup.activated(1);
    EXPECT_EQ(picked, std::vector<int>{1});
    // A disabled item stays in the list, so the indexes of the others do not shift.
    popup.setItemEnabled(1, false);
    EXPECT_FALSE(popup.isItemEnabled(1));
    EXPECT_EQ(popup.count(), 3);

    std::vector<double> stepped;
    SettingsStepper stepper([&](double value) { stepped.push_back(value); });
    // The range is 1 to 3 in steps of 1, starting at 2. The calls give 3, nothing at the maximum,
    // 2, then 1 through the button, and nothing at the minimum.
    stepper.configure(1, 3, 1, 2);
    stepper.step(1);
    stepper.step(1); // at the maximum: no change, nothing announced
    stepper.step(-1);
    stepper.findChild<QToolButton*>(QStringLiteral("step-down"))->click();
    stepper.step(-1);
    EXPECT_EQ(stepped, (std::vector<double>{3, 2, 1}));
    // The value is 1 here, so a step up would be within range. Only the disabled state holds it
    // back.
    stepper.setEnabled(false);
    stepper.step(1);
    EXPECT_EQ(stepped.size(), 3u);

    std::vector<bool> flips;
    SettingsToggle toggle(QStringLiteral("Date"), true, [&](bool on) { flips.push_back(on); });
    // Unchecking in code is silent. The click then turns the toggle on again, so true is the only
    // recorded flip.
    toggle.setChecked(false);
    EXPECT_TRUE(flips.empty());
    toggle.click();
    EXPECT_EQ(flips, std::vector<bool>{true});
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Date"));
}

TEST_F(SettingsControlsTest, ColorActionRunsOnTheWellsChangeAndLivesAsLongAsTheWell) {
    int runs = 0;
    auto well = std::make_unique<PreferenceColorWell>();
    // Nothing here deletes the action: it belongs to the well, and the QPointer turns null once
    // the well has taken it along.
    QPointer<SettingsColorAction> action = new SettingsColorAction(well.get(), [&] { ++runs; });
    emit well->colorChanged(Qt::red);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(action);
    well.reset();
    EXPECT_FALSE(action);
}

TEST_F(SettingsControlsTest, RowTranslatesItsTitleAndNamesTheControl) {
    localizer().setChoice(LocaleChoice::chinese);
    // Only the row is held in a smart pointer, so the row has to take over the control.
    auto* control = new SettingsPopup({});
    std::unique_ptr<QWidget> row(SettingsControls::row(QStringLiteral("Format"), control));
    const QString translated = localizer().string(QStringLiteral("Format"));
    // Without a real translation the checks below would also pass for a row that kept its English
    // title.
    EXPECT_NE(translated, QStringLiteral("Format"));
    EXPECT_EQ(control->accessibleName(), translated);
    EXPECT_EQ(control->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    bool labelled = false;
    for (auto* label : row->findChildren<QLabel*>())
        labelled = labelled || label->text() == translated;
    EXPECT_TRUE(labelled);
}

// Numeric fields are recognised by their pointer, shortcut fields by object name and pointer
// together. The impostor shares the name "arrow" but is not the registered field, so it is
// ignored, as is a name that was never registered.
TEST_F(SettingsControlsTest, EndOfEditingGoesToTheFieldsValidation) {
    SettingsTextField numeric, shortcut, impostor, other;
    shortcut.setObjectName(QStringLiteral("arrow"));
    impostor.setObjectName(QStringLiteral("arrow"));
    other.setObjectName(QStringLiteral("text"));
    // The two maps run in opposite directions: from field to key for numbers, from tool name to
    // field for shortcuts.
    SettingsControls::EditingFields fields;
    fields.numericKeys.insert(&numeric, QStringLiteral("historyDays"));
    fields.editorFields.insert(QStringLiteral("arrow"), &shortcut);

    using SettingsControls::EditingEnd;
    struct Case {
        QLineEdit* field;
        EditingEnd expected;
        QString validated;
    };
    for (const Case& c :
         {Case{&numeric, EditingEnd::numeric, QStringLiteral("number historyDays")},
          Case{&shortcut, EditingEnd::editorShortcut, QStringLiteral("shortcut arrow")},
          Case{&impostor, EditingEnd::ignored, QString()}, Case{&other, EditingEnd::ignored, QString()}}) {
        QString validated;
        const auto result = SettingsControls::editingDidEnd(
            c.field, fields, [&](QLineEdit*, const QString& key) { validated = "number " + key; },
            [&](QLineEdit*, const QString& tool) { validated = "shortcut " + tool; });
        EXPECT_EQ(result, c.expected) << c.field->objectName().toStdString();
        EXPECT_EQ(validated, c.validated);
    }

    // A composition still open leaves every field alone.
    for (SettingsTextField* field : {&numeric, &shortcut}) {
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(field, &composing);
        ASSERT_TRUE(field->isComposing());
        bool validated = false;
        EXPECT_EQ(SettingsControls::editingDidEnd(
                      field, fields, [&](auto*, auto&) { validated = true; },
                      [&](auto*, auto&) { validated = true; }),
                  EditingEnd::composing);
        EXPECT_FALSE(validated);
        // The event has no preedit, so committing the character also closes the composition.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(field, &commit);
        EXPECT_FALSE(field->isComposing());
    }
}

// These sentences are shown to the user. The first is repeated in the shortcut cases of the
// controller tests, so a change of wording has to be made in both places.
TEST(SettingsErrorTest, CarriesTheEnglishDescriptions) {
    EXPECT_EQ(SettingsError::singleCharacter().kind(), SettingsError::Kind::singleCharacter);
    EXPECT_STREQ(SettingsError::singleCharacter().what(),
                 "Enter one printable character, or leave the field empty to disable this shortcut.");
    EXPECT_EQ(SettingsError::invalidNumber().kind(), SettingsError::Kind::invalidNumber);
    EXPECT_STREQ(SettingsError::invalidNumber().what(),
                 "Enter a history capacity from 10 to 2000 MB, or a retention period from 1 to 365 days.");
}

} // namespace
} // namespace zavo::test
