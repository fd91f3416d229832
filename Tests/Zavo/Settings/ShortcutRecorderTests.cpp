/*
 * Drives a shortcut recorder with synthetic key events and checks its state, its pending shortcut
 * and what the hot key manager ends up storing. The fixture puts a fake hot key service under a
 * real manager and opens the recorder over a settings window that has a menu command of its own. A
 * test calls open() before it sends keys, because the helpers deliver to the recorder's window. A
 * key press changes the pending binding, and the manager's binding changes when a save succeeds.
 * While the recorder is open the manager is in recording mode; finishing ends that mode and adds
 * one to the completion count.
 */
#include "GoldenImage.h"
#include "Input/FakeHotKeyService.h"
#include "Input/KeyPositions.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Preferences/UserDefaults.h"
#include "Settings/HotKeyManager.h"
#include "Settings/ShortcutRecorderController.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using State = ShortcutRecorderController::State;
constexpr std::uint32_t command = KeyBinding::command;
constexpr std::uint32_t option = KeyBinding::option;
constexpr std::uint32_t control = KeyBinding::control;
constexpr std::uint32_t shift = KeyBinding::shift;

// Stored key codes of the keys the tests press.
enum Key : std::uint32_t {
    A = 0,
    S = 1,
    D = 2,
    H = 4,
    Q = 12,
    R = 15,
    Tab = 48,
    Escape = 53,
    F5 = 96,
    Delete = 51
};

// Command maps to Qt's Meta flag and control to its Control flag, with no swap between them. For
// example, command | option becomes MetaModifier | AltModifier, and 0 gives an empty set.
Qt::KeyboardModifiers qtModifiers(std::uint32_t bits) {
    Qt::KeyboardModifiers modifiers;
    if (bits & command)
        modifiers |= Qt::MetaModifier;
    if (bits & option)
        modifiers |= Qt::AltModifier;
    if (bits & control)
        modifiers |= Qt::ControlModifier;
    if (bits & shift)
        modifiers |= Qt::ShiftModifier;
    return modifiers;
}

class ShortcutRecorderTest : public test::KitTest {
protected:
    void SetUp() override {
        // The service is moved into the manager below, so its raw pointer has to be taken before
        // that. The pointer is usable for as long as the manager lives.
        auto service = std::make_unique<FakeHotKeyService>();
        service->layout = {{A, "a"}, {S, "s"}, {D, "d"}, {H, "h"}, {Q, "q"}, {R, "r"}};
        fake = service.get();
        manager = std::make_unique<HotKeyManager>(userDefaults, std::move(service));
        settings.resize(700, 500);
        auto* menu = new QMenuBar(&settings);
        QMenu* file = menu->addMenu(QStringLiteral("&File"));
        // Gives the conflict check a menu command to find: pressing control with Q must clash with
        // this Ctrl+Q, and the status text quotes the action's title.
        file->addAction(QStringLiteral("Quit Zavo"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        settings.show();
    }
    void TearDown() override {
        // The recorder goes first, while the manager and the settings window still exist. Events
        // it leaves posted are then run before those members are destroyed.
        recorder.reset();
        QCoreApplication::processEvents();
    }

    // Replaces the recorder of an earlier call, so a returned reference holds until the next
    // open() or TearDown(). Events are processed before returning, so that the sheet is up when
    // the first key arrives.
    ShortcutRecorderController& open(GlobalAction action, bool pendingDisable = false) {
        recorder = std::make_unique<ShortcutRecorderController>(
            *manager, action, QStringLiteral("Capture region"), [this] { ++completions; });
        recorder->show(&settings, pendingDisable);
        QCoreApplication::processEvents();
        return *recorder;
    }

    // A key as the X server reports it: its position, and the modifiers held before it.
    void send(QEvent::Type type, std::uint32_t code, int qtKey, std::uint32_t modifiers,
              bool repeat = false) {
        // The event carries the key's position as an X11 keycode, which is the evdev code plus a
        // fixed offset. A code without a known position is sent as scan code 0.
        const auto evdev = keypositions::evdevCode(code);
        const quint32 scan = evdev ? *evdev + keypositions::x11KeycodeOffset : 0;
        QKeyEvent event(type, qtKey, qtModifiers(modifiers), scan, 0, 0, QString(), repeat);
        // The focus widget is looked up for each event because a key such as Shift-Tab can move
        // the focus. With no focus widget the window itself takes the event.
        QWidget* target =
            recorder->window()->focusWidget() ? recorder->window()->focusWidget() : recorder->window();
        QApplication::sendEvent(target, &event);
    }
    // The Qt key defaults to Key_A even when the code is that of R, H or F5, so a recorder that
    // read the Qt key instead of the position would fail the tests. Keys with a command meaning,
    // such as Escape or Return, are sent with their own Qt key.
    void press(std::uint32_t code, std::uint32_t modifiers = 0, int qtKey = Qt::Key_A, bool repeat = false) {
        send(QEvent::KeyPress, code, qtKey, modifiers, repeat);
    }
    // A modifier key on its own: on X11 its press does not yet carry its own bit.
    void modifierKey(QEvent::Type type, int qtKey, std::uint32_t heldBefore) {
        // 0xFFFF has no stored position, so the recorder has to recognise a modifier by its Qt
        // key.
        send(type, 0xFFFF, qtKey, heldBefore);
    }

    QTemporaryDir dir;
    // The path comes from dir, so dir must be declared first. Members are destroyed in reverse
    // order, which removes the directory after the defaults are gone.
    UserDefaults userDefaults{dir.filePath("defaults.json")};
    FakeHotKeyService* fake = nullptr;
    std::unique_ptr<HotKeyManager> manager;
    QWidget settings;
    std::unique_ptr<ShortcutRecorderController> recorder;
    int completions = 0;
};

TEST_F(ShortcutRecorderTest, PressesMoveThroughTheStatesAsTheSafetyAndConflictRulesSay) {
    auto& r = open(GlobalAction::region);
    ASSERT_TRUE(r.window() && r.window()->isVisible());
    EXPECT_TRUE(manager->recording);
    EXPECT_EQ(r.state(), State::waiting);
    // The rows run in order on one recorder, so each press also has to replace the result of the
    // row before. Done is enabled for the validChanged rows and disabled for the invalid,
    // unchanged and conflict ones.
    const struct {
        const char* name;
        std::uint32_t code;
        std::uint32_t modifiers;
        State state;
        bool done;
        const char* message; // the start of the status text, when it matters
    } presses[] = {
        {"A alone", A, 0, State::invalid, false, "Press a combination with Super or Ctrl"},
        {"Option A", A, option, State::invalid, false, nullptr},
        {"Option F5", F5, option, State::validChanged, true, "Ready. Confirm to save this shortcut."},
        {"the current shortcut", R, command, State::unchanged, false, "This shortcut is unchanged."},
        {"another action's", H, command | option, State::conflict, false,
         "This shortcut is already assigned to another action."},
        {"a menu command's (Ctrl+Q)", Q, control, State::conflict, false,
         "This shortcut is used by an app menu command: Quit Zavo"},
        {"Control Shift A", A, control | shift, State::validChanged, true, nullptr},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        press(p.code, p.modifiers);
        EXPECT_EQ(r.state(), p.state);
        EXPECT_EQ(r.doneButton()->commandEnabled(), p.done);
        if (p.message) {
            EXPECT_TRUE(r.statusText().startsWith(QString::fromUtf8(p.message)))
                << r.statusText().toStdString();
        }
        // Releasing everything ends the captured press without changing what was pressed.
        modifierKey(QEvent::KeyRelease, Qt::Key_Control, 0);
    }
    // The binding of the last row outlives the release of its keys. Nothing has been confirmed
    // yet, so no completion is counted.
    EXPECT_EQ(r.pendingBinding(), (KeyBinding{A, control | shift}));
    EXPECT_EQ(completions, 0);

    // Delete previews disabling; Reset gives the factory shortcut back; Return saves.
    press(Delete, 0, Qt::Key_Backspace);
    // Nothing is stored at this point: the changed button title asks for a confirmation of the
    // disabling.
    EXPECT_EQ(r.state(), State::clearPending);
    EXPECT_EQ(r.doneButton()->title(), QStringLiteral("Confirm disable"));
    r.resetButton()->click();
    EXPECT_EQ(r.pendingBinding(), HotKeyManager::defaultBindings().at(GlobalAction::region));
    // With the factory shortcut pending again, there is nothing left to reset.
    EXPECT_FALSE(r.resetButton()->commandEnabled());
    // Saving needs a binding that differs from the current one and has no conflict, so a new one
    // is pressed before Return.
    press(S, control | shift);
    press(36, 0, Qt::Key_Return);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(manager->configuredBindings().at(GlobalAction::region), (KeyBinding{S, control | shift}));
    // The manager must be out of recording mode and without the recorder's callback, or later hot
    // keys would still be sent to a finished recorder.
    EXPECT_FALSE(manager->recording);
    EXPECT_FALSE(manager->onRecordedBinding);
}

TEST_F(ShortcutRecorderTest, ModifiersShowWhileHeldAndEscapeEndsWithoutSaving) {
    auto& r = open(GlobalAction::region);
    // Super then Alt, each press without its own bit, as X11 reports them.
    modifierKey(QEvent::KeyPress, Qt::Key_Meta, 0);
    // The event reports command alone as held, so the recorder has to add the bit of the Alt key
    // itself to reach Super+Alt.
    modifierKey(QEvent::KeyPress, Qt::Key_Alt, command);
    EXPECT_EQ(r.state(), State::modifiersOnly);
    EXPECT_EQ(r.captureView()->shownText(), QStringLiteral("Super+Alt"));
    // A release still carries the bit of its own key, the reverse of a press. The recorder has to
    // take that bit out, or liveModifiers would not come back to 0 after the last release.
    modifierKey(QEvent::KeyRelease, Qt::Key_Alt, command | option);
    modifierKey(QEvent::KeyRelease, Qt::Key_Meta, command);
    EXPECT_EQ(r.state(), State::waiting);
    EXPECT_EQ(r.captureView()->liveModifiers, 0u);

    // Shift-Tab moves the focus instead of being recorded.
    press(Tab, shift, Qt::Key_Backtab);
    EXPECT_NE(r.window()->focusWidget(), r.captureView());
    EXPECT_EQ(r.state(), State::waiting);
    // A key repeat and a key without a stored position change nothing.
    r.captureView()->setFocus();
    // Option with F5 is a valid change when pressed normally, as the line further down uses it, so
    // the repeat flag is what keeps the state at waiting.
    press(F5, option, Qt::Key_F5, true);
    send(QEvent::KeyPress, 0xFFFF, Qt::Key_F35, control);
    EXPECT_EQ(r.state(), State::waiting);

    // Command and Escape: Escape is looked at before the modifiers.
    press(F5, option, Qt::Key_F5);
    press(Escape, command, Qt::Key_Escape);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(manager->configuredBindings().at(GlobalAction::region), (KeyBinding{R, command}));
}

TEST_F(ShortcutRecorderTest, ARegisteredShortcutPressedWhileRecordingIsOnlyPreviewed) {
    std::vector<GlobalAction> started;
    manager->onAction = [&](GlobalAction action) {
        started.push_back(action);
    };
    auto& r = open(GlobalAction::region);
    QApplication::setActiveWindow(r.window());
    // This press comes through the hot key service and not as a Qt key event. In recording mode
    // the manager hands the binding to the recorder instead of calling onAction.
    ASSERT_TRUE(fake->press(KeyBinding{D, command | option}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(r.pendingBinding(), (KeyBinding{D, command | option}));
    // The binding belongs to toggleMode, so it is shown as pending but cannot be taken for region.
    EXPECT_EQ(r.state(), State::conflict);
    r.finish();
    ASSERT_TRUE(fake->press(KeyBinding{D, command | option}));
    QCoreApplication::processEvents();
    // Exactly one entry proves two things: the action works again after finish(), and the press
    // made while recording was not kept and replayed.
    EXPECT_EQ(started, std::vector<GlobalAction>{GlobalAction::toggleMode});
}

TEST_F(ShortcutRecorderTest, ASaveRefusedBySystemKeepsTheSheetAndTheOldShortcut) {
    // The recorder sees no conflict in this binding, since no action or menu command uses it. The
    // refusal shows up when the manager tries to register it.
    fake->heldElsewhere = {KeyBinding{A, control | option}};
    auto& r = open(GlobalAction::region);
    press(A, control | option);
    ASSERT_EQ(r.state(), State::validChanged);
    r.doneButton()->click();
    EXPECT_EQ(r.state(), State::saveFailed);
    EXPECT_TRUE(r.statusText().startsWith(QStringLiteral("The shortcut could not be registered.")));
    // Done stays enabled after the failure, so the user can try the same binding again.
    EXPECT_TRUE(r.doneButton()->commandEnabled());
    EXPECT_FALSE(r.finished());
    EXPECT_EQ(manager->bindings().at(GlobalAction::region), (KeyBinding{R, command}));

    // Closing the sheet ends the recorder as Cancel does.
    r.window()->close();
    EXPECT_TRUE(r.finished());
    // The failed save did not count as a completion; closing the sheet is the one that does.
    EXPECT_EQ(completions, 1);
}

TEST_F(ShortcutRecorderTest, PendingDisableOpensReadyToDisable) {
    auto& r = open(GlobalAction::hide, true);
    EXPECT_EQ(r.state(), State::clearPending);
    EXPECT_EQ(r.doneButton()->title(), QStringLiteral("Confirm disable"));
    EXPECT_EQ(r.captureView()->shownText(), QStringLiteral("Disabled"));
    // A screen reader meets the field as a text field that reads the pending shortcut and the status.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(r.captureView());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Value),
              QStringLiteral("Disabled. This shortcut will be disabled when you confirm."));
    r.confirm();
    EXPECT_TRUE(r.finished());
    // A disabled action has no entry in the configured bindings, rather than an entry with an
    // empty binding.
    EXPECT_EQ(manager->configuredBindings().count(GlobalAction::hide), 0u);
}

TEST_F(ShortcutRecorderTest, LosingKeyStatusEndsTheRecorder) {
    auto& r = open(GlobalAction::region);
    QApplication::setActiveWindow(r.window());
    QCoreApplication::processEvents();
    // Leaves a valid change pending, so that the check of the stored binding shows that losing
    // activation drops it.
    press(F5, option, Qt::Key_F5);
    QApplication::setActiveWindow(&settings);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(manager->configuredBindings().at(GlobalAction::region), (KeyBinding{R, command}));
    // A finished recorder cannot be shown again.
    r.show(&settings);
    // The sheet is gone after finishing, and the second show() must not create another.
    EXPECT_FALSE(r.window());
}

TEST_F(ShortcutRecorderTest, LooksTheSameInEveryLanguage) {
    const struct {
        LocaleChoice language;
        const char* name;
    } languages[] = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.name);
        // The language is set before the sheet opens, so its texts are built in that language. The
        // same key press puts each sheet in the same state.
        localizer().setChoice(l.language);
        auto& r = open(GlobalAction::region);
        press(A, control | shift);
        // A fixed pixel format keeps the comparison independent of the format that the platform's
        // grab returns.
        const QImage picture = r.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        test::expectMatchesGolden(
            picture, QStringLiteral("settings/shortcut-recorder-%1").arg(QString::fromLatin1(l.name)));
        r.finish();
    }
}

} // namespace
} // namespace zavo
