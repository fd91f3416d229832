/*
 * Checks HotKeyManager against a fake key service and a defaults file in a temporary folder. The
 * fixture stores an optional value, prepares the fake and then builds the manager, so loading,
 * registering and failing happen during construction. Tests act through the manager's calls, the
 * service's presses or a direct write to the defaults, and compare the active table, the
 * configured table, the service's registrations and the stored value. A service press reaches
 * onAction through the event loop, while a key event sent to a window of the program does so at
 * once. A second start() needs the first manager destroyed beforehand.
 */
#include "AsyncTestSupport.h"
#include "Input/FakeHotKeyService.h"
#include "Preferences/UserDefaults.h"
#include "Settings/HotKeyManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

// The JSON texts below hold these as sums: command is 256, option 2048 and control 4096, so 2304
// is command with option and 4352 is command with control.
constexpr std::uint32_t command = KeyBinding::command;
constexpr std::uint32_t option = KeyBinding::option;
constexpr std::uint32_t control = KeyBinding::control;
// Both must stay equal to the factory shortcuts of region and hide, because tests press them after
// a plain start() and expect those actions.
const KeyBinding regionDefault{15, command};
const KeyBinding hideDefault{4, command | option};
const QString key = QString::fromLatin1(HotKeyManager::preferenceKey);

// Hands the manager a service that the test keeps, so what the manager leaves behind can be seen.
class ForwardingService : public HotKeyService {
public:
    // Keeps only a reference, so the target must outlive the manager that owns this object.
    explicit ForwardingService(FakeHotKeyService& target) : target_(target) {}
    std::int32_t installHandler(PressHandler onPress) override {
        return target_.installHandler(std::move(onPress));
    }
    void removeHandler() override { target_.removeHandler(); }
    Registration registerHotKey(const KeyBinding& binding, std::uint32_t id) override {
        return target_.registerHotKey(binding, id);
    }
    void unregisterHotKey(std::uint64_t reference) override { target_.unregisterHotKey(reference); }
    std::optional<QString> keyText(std::uint32_t keyCode) const override { return target_.keyText(keyCode); }

private:
    FakeHotKeyService& target_;
};

// Counts the key presses that reach it.
class KeyCountingWindow : public QWindow {
public:
    int presses = 0;

protected:
    // A press counts as soon as it arrives, so an unchanged count means that the manager consumed
    // the event before the window saw it.
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

class HotKeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }

    // The manager over a fresh defaults file holding `stored` (when given) under the preference key.
    HotKeyManager& start(std::optional<DefaultsValue> stored = std::nullopt) {
        // The value has to be in place before the manager is built, because it is read during
        // construction. Without an argument, whatever the same test stored earlier stays in force.
        if (stored)
            defaults.set(key, *stored);
        // Replacing the fake destroys the old one, which a live manager still refers to through
        // its ForwardingService. Call manager.reset() before a second start().
        fake = std::make_unique<FakeHotKeyService>();
        // The fake gets its own copy, so a test that changes the situation after start() has to
        // write to service->heldElsewhere instead of the fixture's list.
        fake->heldElsewhere = heldElsewhere;
        fake->handlerStatus = handlerStatus;
        // Gives the key codes their letters, which the menu test needs to compare a binding with a
        // Qt shortcut.
        fake->layout = {{15, "r"}, {8, "c"}, {4, "h"}};
        service = fake.get();
        manager = std::make_unique<HotKeyManager>(defaults, std::make_unique<ForwardingService>(*fake));
        manager->onAction = [this](GlobalAction action) {
            actions.push_back(action);
        };
        return *manager;
    }

    // Empty as long as nothing was written under the key, which is how tests tell that the factory
    // shortcuts were not stored.
    std::optional<DefaultsValue> storedValue() const { return defaults.object(key); }
    // Asks the service and not the manager's tables, so a binding that the manager lists without
    // holding it would be noticed.
    bool registered(const KeyBinding& binding) const {
        const auto all = service->registeredBindings();
        return std::find(all.begin(), all.end(), binding) != all.end();
    }

    // Member order matters: the folder exists before the defaults that keep their file in it, and
    // goes after them.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};
    std::vector<KeyBinding> heldElsewhere;
    std::int32_t handlerStatus = 0;
    // Declared before the manager and therefore destroyed after it, since the manager's destructor
    // still unregisters through this object.
    std::unique_ptr<FakeHotKeyService> fake;
    FakeHotKeyService* service = nullptr;
    std::unique_ptr<HotKeyManager> manager;
    std::vector<GlobalAction> actions;
};

// An empty result means that no failure is recorded for the action. It does not tell whether the
// action has a shortcut at all.
std::optional<HotKeyError::Kind> failureOf(const HotKeyManager& manager, GlobalAction action) {
    const auto found = manager.startupFailures.find(action);
    return found == manager.startupFailures.end() ? std::nullopt : std::optional(found->second.kind());
}

// Turns a HotKeyError into a value so that its kind and title can be compared. An empty result
// means that the body returned normally; an exception of another type passes through and fails the
// test.
template <class F> std::optional<HotKeyError> thrown(F&& body) {
    try {
        body();
    } catch (const HotKeyError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// With nothing stored, the factory table serves as both the configured and the active table, and
// its five entries lead to five registrations.
TEST_F(HotKeyManagerTest, StartsWithTheFactoryShortcutsWithoutStoringThem) {
    auto& hotkeys = start();
    EXPECT_EQ(hotkeys.configuredBindings(), hotkeys::defaultBindings());
    EXPECT_EQ(hotkeys.bindings(), hotkeys::defaultBindings());
    EXPECT_TRUE(hotkeys.startupFailures.empty());
    EXPECT_EQ(service->registeredBindings().size(), 5u);
    EXPECT_FALSE(storedValue());
}

// An unknown action name costs only its own entry: the first case drops paint and keeps region,
// leaving one binding. A malformed entry costs the whole configuration: in the second case region
// lacks its modifiers, so even the valid hide entry is given up and all five factory shortcuts
// apply. A value that is not bytes ends the same way, even when its text would decode.
TEST_F(HotKeyManagerTest, LoadsTheStoredConfigurationOrFallsBackToTheFactoryAsAWhole) {
    struct Case {
        const char* name;
        DefaultsValue stored;
        HotKeyTable configured;
    };
    const Case cases[] = {
        {"one action and an unknown name",
         QByteArray(R"({"region":{"keyCode":15,"modifiers":256},"paint":{"keyCode":1,"modifiers":256}})"),
         {{GlobalAction::region, regionDefault}}},
        {"an entry without modifiers",
         QByteArray(R"({"region":{"keyCode":15},"hide":{"keyCode":4,"modifiers":2304}})"),
         hotkeys::defaultBindings()},
        {"text instead of data", QString(R"({"region":{"keyCode":15,"modifiers":256}})"),
         hotkeys::defaultBindings()},
        {"a dictionary instead of data", DefaultsValue::Dictionary{{"region", 15}},
         hotkeys::defaultBindings()},
        {"bytes that are no JSON", QByteArray("\xff\x00", 2), hotkeys::defaultBindings()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& hotkeys = start(c.stored);
        EXPECT_EQ(hotkeys.configuredBindings(), c.configured);
        EXPECT_EQ(hotkeys.bindings(), c.configured);
        EXPECT_EQ(service->registeredBindings().size(), c.configured.size());
        // A value that does not decode is left for the user to see, never repaired behind their back.
        EXPECT_EQ(storedValue(), c.stored);
        // The next start() writes to the same defaults and replaces the fake. This manager reacts
        // to the one and still uses the other, so it has to go first.
        manager.reset();
    }
}

// One stored table gives every action a cause of failure. toggleMode and region share key 15 with
// modifiers 256, and both are refused, so neither wins by its order. hide meets a binding held
// elsewhere. Key code 200 and the modifiers 67840, which are 2304 plus 65536, count as unsafe.
TEST_F(HotKeyManagerTest, RecordsEveryShortcutThatCannotBeMadeActiveAtStartUp) {
    heldElsewhere = {hideDefault};
    auto& hotkeys = start(QByteArray(R"({"toggleMode":{"keyCode":15,"modifiers":256},)"
                                     R"("region":{"keyCode":15,"modifiers":256},)"
                                     R"("hide":{"keyCode":4,"modifiers":2304},)"
                                     R"("fullScreen":{"keyCode":200,"modifiers":256},)"
                                     R"("endSession":{"keyCode":12,"modifiers":67840}})"));
    EXPECT_EQ(failureOf(hotkeys, GlobalAction::toggleMode), HotKeyError::Kind::duplicate);
    EXPECT_EQ(failureOf(hotkeys, GlobalAction::region), HotKeyError::Kind::duplicate);
    EXPECT_EQ(failureOf(hotkeys, GlobalAction::hide), HotKeyError::Kind::registration);
    EXPECT_EQ(hotkeys.startupFailures.at(GlobalAction::hide).status(), service->refusedStatus);
    EXPECT_EQ(failureOf(hotkeys, GlobalAction::fullScreen), HotKeyError::Kind::unsafeBinding);
    EXPECT_EQ(failureOf(hotkeys, GlobalAction::endSession), HotKeyError::Kind::unsafeBinding);
    // bindings() lists only what is active, while configuredBindings() keeps all five entries,
    // failed ones included.
    EXPECT_TRUE(hotkeys.bindings().empty());
    EXPECT_EQ(hotkeys.configuredBindings().size(), 5u);
    EXPECT_TRUE(service->registeredBindings().empty());
}

// The status is set before start(), which hands it to the fake. When the handler cannot be
// installed, no registration is even tried: each of the five actions gets the handler's status -50
// and registerCalls stays 0.
TEST_F(HotKeyManagerTest, WithoutAHandlerEveryShortcutFailsWithItsStatus) {
    handlerStatus = -50;
    auto& hotkeys = start();
    ASSERT_EQ(hotkeys.startupFailures.size(), 5u);
    for (const auto& [action, error] : hotkeys.startupFailures) {
        EXPECT_EQ(error.kind(), HotKeyError::Kind::handler);
        EXPECT_EQ(error.status(), -50);
    }
    EXPECT_EQ(service->registerCalls, 0);
}

TEST_F(HotKeyManagerTest, APressStartsItsActionOnceAndGoesToTheRecorderWhileRecording) {
    auto& hotkeys = start();
    std::vector<KeyBinding> recorded;
    hotkeys.onRecordedBinding = [&](const KeyBinding& binding) {
        recorded.push_back(binding);
    };
    ASSERT_TRUE(service->press(regionDefault));
    EXPECT_TRUE(actions.empty()); // delivered later, from the event loop
    ASSERT_TRUE(test::spinUntil([&] { return !actions.empty(); }));
    // One more round of events, so that a second delivery of the same press would show up in the
    // comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(actions, std::vector{GlobalAction::region});

    // While this is set, pressing an active shortcut hands its binding to onRecordedBinding and
    // starts no action, so the count of actions stays at 1.
    hotkeys.recording = true;
    service->press(hideDefault);
    ASSERT_TRUE(test::spinUntil([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded, std::vector{hideDefault});
    EXPECT_EQ(actions.size(), 1u);
}

// The delivery still waiting in the event loop must not reach the destroyed manager. The list of
// actions belongs to the fixture, so it can be checked after the reset.
TEST_F(HotKeyManagerTest, APressQueuedBeforeTheManagerIsGoneIsDropped) {
    start();
    service->press(regionDefault);
    manager.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(actions.empty());
}

TEST_F(HotKeyManagerTest, DestructionReleasesEveryRegistrationAndTheHandler) {
    start();
    EXPECT_TRUE(service->handlerInstalled);
    manager.reset();
    EXPECT_TRUE(service->registeredBindings().empty());
    EXPECT_FALSE(service->handlerInstalled);
}

// A successful set() changes three places together: the service's registrations, the active table
// and the stored value. The first change writes the full table of five entries although nothing
// was stored before. An empty binding removes the action from all three places.
TEST_F(HotKeyManagerTest, SettingAShortcutReplacesTheOldOneAfterTheNewOneIsActiveAndStoresIt) {
    auto& hotkeys = start();
    const KeyBinding newRegion{15, command | KeyBinding::shift};
    hotkeys.set(newRegion, GlobalAction::region);
    EXPECT_TRUE(registered(newRegion));
    EXPECT_FALSE(registered(regionDefault));
    EXPECT_EQ(hotkeys.bindings().at(GlobalAction::region), newRegion);
    const auto stored = hotkeys::decodeConfiguration(storedValue()->data().value());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at(GlobalAction::region), newRegion);
    EXPECT_EQ(stored->size(), 5u);

    hotkeys.set(std::nullopt, GlobalAction::hide);
    EXPECT_FALSE(registered(hideDefault));
    EXPECT_EQ(hotkeys.bindings().count(GlobalAction::hide), 0u);
    EXPECT_EQ(hotkeys::decodeConfiguration(storedValue()->data().value())->count(GlobalAction::hide), 0u);
}

// Each case asks for a new region shortcut and is refused for a different reason. One manager goes
// through all of them, so anything left over from one refusal would show in the next. The store
// must stay empty, because a failed set() may not write even the unchanged factory table.
TEST_F(HotKeyManagerTest, AFailedSetLeavesShortcutsTablesAndStoreAsTheyWere) {
    const KeyBinding taken{3, control};
    heldElsewhere = {taken};
    auto& hotkeys = start();
    struct Case {
        const char* name;
        KeyBinding binding;
        HotKeyError::Kind kind;
    };
    const Case cases[] = {
        {"held by another program", taken, HotKeyError::Kind::registration},
        {"another action's shortcut", hideDefault, HotKeyError::Kind::duplicate},
        {"unsafe", {0, option}, HotKeyError::Kind::unsafeBinding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = thrown([&] { hotkeys.set(c.binding, GlobalAction::region); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(hotkeys.bindings(), hotkeys::defaultBindings());
        EXPECT_EQ(hotkeys.configuredBindings(), hotkeys::defaultBindings());
        EXPECT_TRUE(registered(regionDefault));
        EXPECT_FALSE(storedValue());
    }
}

TEST_F(HotKeyManagerTest, SetDoesNothingWhenNothingChangesAndRetriesAStartupFailure) {
    auto& hotkeys = start(QByteArray(R"({"region":{"keyCode":15,"modifiers":256}})"));
    const QByteArray before = storedValue()->data().value();
    // Start-up has already registered region, so the counter is later compared with this value and
    // not with 0.
    const int calls = service->registerCalls;

    hotkeys.set(std::nullopt, GlobalAction::hide); // neither active, configured nor failed
    hotkeys.set(regionDefault, GlobalAction::region);
    EXPECT_EQ(service->registerCalls, calls);
    EXPECT_EQ(service->unregisterCalls, 0);
    EXPECT_EQ(storedValue()->data(), before);

    // Held elsewhere at start, free now: setting the same shortcut again tries once more.
    manager.reset();
    // The store still holds region alone from the first start(), so the second manager tries just
    // that shortcut and records its failure.
    heldElsewhere = {regionDefault};
    auto& again = start();
    ASSERT_EQ(failureOf(again, GlobalAction::region), HotKeyError::Kind::registration);
    service->heldElsewhere.clear();
    // The binding equals the configured one, yet this call is not skipped: the recorded failure
    // makes set() register again, and success clears the failure.
    again.set(regionDefault, GlobalAction::region);
    EXPECT_FALSE(failureOf(again, GlobalAction::region));
    EXPECT_TRUE(registered(regionDefault));
}

// The start differs from the factory table in number and in keys: two entries, with region on key
// 1 and modifiers 4352, which is command with control.
TEST_F(HotKeyManagerTest, RestoringIsAllOrNothing) {
    auto& hotkeys = start(
        QByteArray(R"({"region":{"keyCode":1,"modifiers":4352},"hide":{"keyCode":4,"modifiers":2304}})"));
    const auto before = service->registeredBindings();
    const QByteArray storedBefore = storedValue()->data().value();

    // One of the factory shortcuts is now taken, so the restore fails at registration. Whatever it
    // had registered by then must be released again, which the comparison with `before` checks.
    service->heldElsewhere = {KeyBinding{12, command | option}};
    const auto error = thrown([&] { hotkeys.restoreDefaults(hotkeys::defaultBindings()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HotKeyError::Kind::registration);
    EXPECT_EQ(service->registeredBindings(), before);
    EXPECT_EQ(hotkeys.bindings().size(), 2u);
    EXPECT_EQ(storedValue()->data(), storedBefore);

    // A table can also be refused for its own content: first region and hide both ask for key 15
    // with command, then hide asks for key 4 without a modifier.
    HotKeyTable duplicated = hotkeys::defaultBindings();
    duplicated[GlobalAction::hide] = regionDefault;
    EXPECT_EQ(thrown([&] { hotkeys.restoreDefaults(duplicated); })->kind(), HotKeyError::Kind::duplicate);
    HotKeyTable unsafe = hotkeys::defaultBindings();
    unsafe[GlobalAction::hide] = {4, 0};
    EXPECT_EQ(thrown([&] { hotkeys.restoreDefaults(unsafe); })->kind(), HotKeyError::Kind::unsafeBinding);
    EXPECT_EQ(service->registeredBindings(), before);

    service->heldElsewhere.clear();
    hotkeys.restoreDefaults(hotkeys::defaultBindings());
    EXPECT_EQ(hotkeys.bindings(), hotkeys::defaultBindings());
    EXPECT_EQ(hotkeys.configuredBindings(), hotkeys::defaultBindings());
    EXPECT_EQ(service->registeredBindings().size(), 5u);
    // The shortcut that region had before the restore must be released, not left registered beside
    // the new ones.
    EXPECT_FALSE(registered({1, command | control}));
    EXPECT_EQ(hotkeys::decodeConfiguration(storedValue()->data().value()), hotkeys::defaultBindings());
}

// The swap changes which action owns a binding but not the set of bindings, so restoreDefaults()
// gets by without a call to the service. Releasing and registering again would leave a moment in
// which another program could take the keys. The later press of region's old keys starts hide, so
// presses are resolved with the new table.
TEST_F(HotKeyManagerTest, RestoringKeepsTheRegistrationOfAShortcutThatMovesToAnotherAction) {
    auto& hotkeys = start();
    HotKeyTable swapped = hotkeys::defaultBindings();
    std::swap(swapped[GlobalAction::region], swapped[GlobalAction::hide]);
    const int calls = service->registerCalls;
    hotkeys.restoreDefaults(swapped);
    EXPECT_EQ(service->registerCalls, calls);
    EXPECT_EQ(service->unregisterCalls, 0);
    service->press(regionDefault);
    ASSERT_TRUE(test::spinUntil([&] { return !actions.empty(); }));
    EXPECT_EQ(actions, std::vector{GlobalAction::hide});
}

TEST_F(HotKeyManagerTest, AChangeOfTheStoredConfigurationTakesEffectAtOnce) {
    auto& hotkeys = start();
    const KeyBinding newRegion{17, control | option};
    // The checks follow without a turn of the event loop, so the manager has to react within
    // defaults.set() itself. The three actions missing from the new table lose their
    // registrations, and five become two.
    defaults.set(key, hotkeys::encodeConfiguration(
                          {{GlobalAction::region, newRegion}, {GlobalAction::hide, hideDefault}}));
    EXPECT_EQ(hotkeys.bindings(),
              (HotKeyTable{{GlobalAction::region, newRegion}, {GlobalAction::hide, hideDefault}}));
    EXPECT_EQ(service->registeredBindings().size(), 2u);
    EXPECT_FALSE(registered(regionDefault));
    service->press(newRegion);
    ASSERT_TRUE(test::spinUntil([&] { return !actions.empty(); }));
    EXPECT_EQ(actions, std::vector{GlobalAction::region});

    // A stored shortcut that is refused fails like one at start-up; the other actions stay.
    defaults.set(
        key,
        QByteArray(R"({"region":{"keyCode":200,"modifiers":256},"hide":{"keyCode":4,"modifiers":2304}})"));
    // region does not fall back to the shortcut it had before the write; it ends up without an
    // active one.
    EXPECT_EQ(failureOf(hotkeys, GlobalAction::region), HotKeyError::Kind::unsafeBinding);
    EXPECT_EQ(hotkeys.bindings(), (HotKeyTable{{GlobalAction::hide, hideDefault}}));

    // Data of the wrong type stands for no configuration: the factory shortcuts come back.
    defaults.set(key, "region");
    EXPECT_EQ(hotkeys.bindings(), hotkeys::defaultBindings());
    // The failure recorded for region disappears together with the configuration that caused it.
    EXPECT_TRUE(hotkeys.startupFailures.empty());
    EXPECT_EQ(service->registeredBindings().size(), 5u);
}

// The manager sees a key event before the window does and consumes it when it matches a shortcut.
// The counts in the table are running totals: Super+R brings the actions to 1 and leaves the
// window at 0, its repeat changes neither, and the three presses that are no shortcut bring the
// window to 1, 2 and 3.
TEST_F(HotKeyManagerTest, OwnKeyPressesStartTheSameActionsOncePerPress) {
    start();
    KeyCountingWindow window;
    const auto sendKey = [&](quint32 scanCode, Qt::KeyboardModifiers modifiers, bool repeat) {
        // Every event claims Qt::Key_R, even the one with scan code 0 that must match nothing, so
        // the match has to rest on the scan code and the modifiers.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_R, modifiers, scanCode, 0, 0, QStringLiteral("r"), repeat);
        QCoreApplication::sendEvent(&window, &event);
    };
    constexpr quint32 rKey = 19 + 8; // the R position as the X server numbers it
    struct Case {
        const char* name;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        std::size_t actionsAfter;
        int windowPressesAfter;
    };
    const Case cases[] = {
        {"Super+R", rKey, Qt::MetaModifier, false, 1, 0},
        {"Super+R held down is consumed without a second action", rKey, Qt::MetaModifier, true, 1, 0},
        {"Ctrl+R is the program's own", rKey, Qt::ControlModifier, false, 1, 1},
        {"Super+Shift+R", rKey, Qt::MetaModifier | Qt::ShiftModifier, false, 1, 2},
        {"unknown key", 0, Qt::MetaModifier, false, 1, 3},
    };
    for (const auto& c : cases) {
        sendKey(c.scanCode, c.modifiers, c.repeat);
        // No waiting is needed here, unlike after a service press: the action has started by the
        // time sendEvent() returns.
        EXPECT_EQ(actions.size(), c.actionsAfter) << c.name;
        EXPECT_EQ(window.presses, c.windowPressesAfter) << c.name;
    }
    EXPECT_EQ(actions, std::vector{GlobalAction::region});
    manager->recording = true;
    // While recording, even region's own shortcut is passed on to the window, whose count goes
    // from 3 to 4, and no action starts.
    sendKey(rKey, Qt::MetaModifier, false);
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_EQ(window.presses, 4);
}

// A binding is compared with menu shortcuts through the letter of its key. Key code 8 is "c" and
// control stands for Ctrl, so {8, control} collides with Copy, while command stands for Qt's Meta
// and leaves {8, command} free. Submenus and actions placed directly on the bar are searched too,
// and the modifiers must match exactly.
TEST_F(HotKeyManagerTest, ACandidateMayNotTakeAMenuCommandsKeys) {
    auto& hotkeys = start();
    QMenuBar bar;
    QMenu* edit = bar.addMenu("&Edit");
    edit->addAction("&Copy")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QMenu* tools = edit->addMenu("Tools");
    // The error's title is the text as the user reads it: the single & marks a mnemonic and is
    // dropped, and && becomes one &.
    tools->addAction("Show &Hidden && Locked")->setShortcut(QKeySequence(Qt::META | Qt::ALT | Qt::Key_H));
    bar.addAction("Refresh")->setShortcut(QKeySequence(Qt::META | Qt::Key_R));
    struct Case {
        const char* name;
        KeyBinding binding;
        GlobalAction action;
        std::optional<QString> conflict;
    };
    // hide and region are tried with the bindings they already have. That is no duplicate, so in
    // these cases the refusal comes from the menu alone.
    const Case cases[] = {
        {"Control C is the menu's Ctrl+C", {8, control}, GlobalAction::fullScreen, "Copy"},
        {"Command C is Super+C, free", {8, command}, GlobalAction::fullScreen, std::nullopt},
        {"a submenu is searched", {4, command | option}, GlobalAction::hide, "Show Hidden & Locked"},
        {"the top level item", {15, command}, GlobalAction::region, "Refresh"},
        {"other modifiers", {15, command | control}, GlobalAction::fullScreen, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto error = thrown([&] { hotkeys.validateCandidate(c.binding, c.action, &bar); });
        EXPECT_EQ(error.has_value(), c.conflict.has_value()) << c.name;
        if (error && c.conflict) {
            EXPECT_EQ(error->kind(), HotKeyError::Kind::menuConflict) << c.name;
            EXPECT_EQ(error->title(), *c.conflict) << c.name;
        }
    }
    EXPECT_EQ(thrown([&] { hotkeys.validateCandidate(hideDefault, GlobalAction::region, nullptr); })->kind(),
              HotKeyError::Kind::duplicate);
    // Without a menu bar there is no menu to search, so the binding that Copy blocked above is
    // accepted.
    EXPECT_FALSE(thrown([&] { hotkeys.validateCandidate({8, control}, GlobalAction::region, nullptr); }));
}
