/*
 * Runs the restore of chosen preference groups over temporary stores and fakes, and checks what it
 * changed, what it left alone and which notices it posted. A test puts non-factory values in
 * place, calls restore and then looks at defaults, hot keys, login item and language. The restore
 * crosses several services, so the failing tests also check that steps already taken are undone,
 * down to keys that were absent before. The completion may arrive later, so the helper spins the
 * event loop until it has come and the clipboard service is idle.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Clipboard/ClipboardHistoryService.h"
#include "Editing/EditorKeys.h"
#include "Editing/StylePreferencesStore.h"
#include "Input/FakeHotKeyService.h"
#include "Localization/Localizer.h"
#include "MemoryDefaults.h"
#include "Output/ImageWorkQueue.h"
#include "Pasteboard/FakePasteboard.h"
#include "Preferences/SharedLocalizer.h"
#include "Preferences/UserDefaults.h"
#include "Settings/HotKeyManager.h"
#include "Settings/LoginAtLogin.h"
#include "Settings/ProductPreferencesRestore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

using Group = ProductPreferences::Group;
using Groups = ProductPreferences::Groups;
using Status = platform::LoginItemStatus;
namespace Restore = ProductPreferencesRestore;

// Not the factory binding, so a restored table can be told from an untouched one.
const KeyBinding customRegion{8, KeyBinding::control | KeyBinding::shift};

// The restore over a defaults file, a hot-key manager on a fake service, a login item held in memory, a
// localizer storing into the defaults and a clipboard history service over a temporary store.
class PreferencesRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApplication();
        // A registered default counts as a value of its key.
        defaults.registerDefaults({{QStringLiteral("includeAnnotations"), true}});
        auto service = std::make_unique<FakeHotKeyService>();
        // Kept before the move: the manager owns the service, and the tests still need to reach
        // it.
        hotKeyService = service.get();
        hotkeys = std::make_unique<HotKeyManager>(defaults, std::move(service));
        hotkeys->set(customRegion, GlobalAction::region);
        localizer = std::make_unique<Localizer>(localizerServices(defaults, center));
        localizer->setChoice(LocaleChoice::thai);
        ClipboardHistoryService::Environment environment;
        // Without timed polls, the service does not become busy on its own between a test's steps.
        environment.pollsOnTimer = false;
        clipboard = std::make_unique<ClipboardHistoryService>(
            std::filesystem::path(clipboardFolder.path().toStdString()), pasteboard, clipboardDefaults, queue,
            [] { return ClipboardHistoryService::AccessStatus::unrestricted; }, environment);
        clipboard->start();
        // A busy service refuses the capacity, which would make a restore fail, so the start has
        // to finish first.
        settleClipboard();
        // Names are collected in the order they arrive, since the tests compare the order as well.
        for (const char* name : {Restore::productPreferencesDidChange, Restore::productToolDefaultsDidReset})
            center.addObserver(QString::fromLatin1(name), nullptr, nullptr,
                               [this](const Notification& notice) { notices.append(notice.name); });
    }

    PreferenceRestoreServices services() {
        return {defaults,
                center,
                *localizer,
                *hotkeys,
                [this] { return loginStatus; },
                [this](bool enabled) {
                    loginCalls.push_back(enabled);
                    if (loginRefuses)
                        throw platform::LoginItemError("login item refused");
                    // An item waiting for approval counts as present: enabling leaves it as it is,
                    // and disabling removes it.
                    const bool present =
                        loginStatus == Status::enabled || loginStatus == Status::requiresApproval;
                    if (enabled && !present)
                        loginStatus = Status::enabled;
                    else if (!enabled && present)
                        loginStatus = Status::notRegistered;
                }};
    }

    // Runs the whole restore and waits for its one completion.
    std::exception_ptr restore(const Groups& groups) {
        int completions = 0;
        std::exception_ptr failure;
        Restore::initialize(groups, services(), clipboard->capacity(), [&](std::exception_ptr error) {
            ++completions;
            failure = error;
        });
        EXPECT_TRUE(test::spinUntil([&] { return completions > 0; }));
        settleClipboard();
        // Checked after the wait for the clipboard, so a second completion arriving meanwhile
        // would be caught.
        EXPECT_EQ(completions, 1);
        // Null when the restore succeeded, so EXPECT_FALSE on the result means success.
        return failure;
    }

    void settleClipboard() {
        EXPECT_TRUE(test::spinUntil([this] { return !clipboard->isBusy(); }));
    }

    // Declared before defaults, whose file lies in it, so the folder is removed only after the
    // defaults are destroyed.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};
    NotificationCenter center;
    // Not owned; valid as long as hotkeys, which holds the service.
    FakeHotKeyService* hotKeyService = nullptr;
    std::unique_ptr<HotKeyManager> hotkeys;
    std::unique_ptr<Localizer> localizer;
    Status loginStatus = Status::notRegistered;
    bool loginRefuses = false;
    std::vector<bool> loginCalls;
    QTemporaryDir clipboardFolder;
    platform::FakePasteboard pasteboard;
    test::MemoryDefaults clipboardDefaults;
    ImageWorkQueue queue;
    // Comes after the pasteboard, defaults and queue it was given, and so is destroyed before
    // them.
    std::unique_ptr<ClipboardHistoryService> clipboard;
    QStringList notices;
};

// An empty set still posts the general change notice, and appearance first posts the one for tool
// defaults.
TEST_F(PreferencesRestoreTest, EachGroupSetRestoresItsOwnStateAndLeavesTheRestAlone) {
    const struct {
        const char* name;
        Groups groups;
        bool loginRegistered;
        bool shortcutsFactory;
        LocaleChoice language;
        // Written out instead of using the constants, so a changed name of a notification fails
        // here.
        QStringList notices;
    } cases[] = {
        {"nothing", {}, false, false, LocaleChoice::thai, {"zavo.product-preferences-changed"}},
        {"output", {Group::output}, false, false, LocaleChoice::thai, {"zavo.product-preferences-changed"}},
        {"general",
         {Group::general},
         true,
         false,
         LocaleChoice::system,
         {"zavo.product-preferences-changed"}},
        {"shortcuts",
         {Group::shortcuts},
         false,
         true,
         LocaleChoice::thai,
         {"zavo.product-preferences-changed"}},
        {"appearance and privacy",
         {Group::appearance, Group::privacy},
         false,
         false,
         LocaleChoice::thai,
         {"zavo.product-tool-defaults-reset", "zavo.product-preferences-changed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before may have restored some of these, so the non-factory state is put in
        // place again.
        hotkeys->set(customRegion, GlobalAction::region);
        localizer->setChoice(LocaleChoice::thai);
        loginStatus = Status::notRegistered;
        defaults.set(QStringLiteral("outputFormat"), "jpeg");
        defaults.set(QStringLiteral("defaultImageFrame.v1"), QByteArray("{}"));
        defaults.set(QStringLiteral("generalCaptureSelection.v1"), QByteArray(R"({"width":1,"height":1})"));
        defaults.set(QStringLiteral("largeControls"), true);
        defaults.set(QStringLiteral("clipboardPrivacyPaused"), true);
        // The other way round from the keys above: absent at first, and written by the shortcuts
        // restore.
        defaults.removeObject(EditorKeys::defaultsKey);
        notices.clear();

        EXPECT_FALSE(restore(c.groups));
        const bool output = c.groups.count(Group::output);
        const bool general = c.groups.count(Group::general);
        EXPECT_EQ(*defaults.stringForKey(QStringLiteral("outputFormat")), output ? "png" : "jpeg");
        // Removed by the restore of the output group, not overwritten with a default.
        EXPECT_EQ(defaults.object(QStringLiteral("defaultImageFrame.v1")).has_value(), !output);
        EXPECT_EQ(defaults.object(QStringLiteral("generalCaptureSelection.v1")).has_value(), !general);
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("largeControls")), !c.groups.count(Group::appearance));
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("clipboardPrivacyPaused")),
                  !c.groups.count(Group::privacy));
        EXPECT_EQ(defaults.object(EditorKeys::defaultsKey).has_value(), c.groups.count(Group::shortcuts) > 0);
        EXPECT_EQ(loginStatus == Status::enabled, c.loginRegistered);
        EXPECT_EQ(hotkeys->configuredBindings() == HotKeyManager::defaultBindings(), c.shortcutsFactory);
        EXPECT_EQ(hotkeys->bindings() == HotKeyManager::defaultBindings(), c.shortcutsFactory);
        // Five both for the custom and the factory table: the change leaves no old grab behind and
        // loses none.
        EXPECT_EQ(hotKeyService->registeredBindings().size(), 5u);
        EXPECT_EQ(localizer->choice(), c.language);
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(PreferencesRestoreTest, ABusyClipboardServicePutsEveryChangeBackAndSaysSoInThreeLines) {
    const Groups all{Group::general, Group::shortcuts, Group::appearance, Group::output, Group::privacy};
    defaults.set(QStringLiteral("outputFormat"), "jpeg");
    defaults.set(QStringLiteral("defaultImageFrame.v1"), QByteArray("{}"));
    // Three kinds of key go into the comparison: those set here, this absent one, and
    // includeAnnotations, which the fixture only registers.
    defaults.removeObject(QStringLiteral("historyDays"));
    const QStringList keys = ProductPreferences::affectedKeys(all);
    // The optional keeps an absent key apart from one with a value, so the check below also finds
    // keys left behind.
    std::map<QString, std::optional<DefaultsValue>> before;
    for (const QString& key : keys)
        before.insert_or_assign(key, defaults.object(key));
    const HotKeyTable bindingsBefore = hotkeys->configuredBindings();
    ASSERT_FALSE(before.at(QStringLiteral("historyDays")));
    ASSERT_TRUE(before.at(QStringLiteral("includeAnnotations"))) << "registered";

    // An operation in flight: the service refuses the capacity at once.
    std::optional<bool> added;
    clipboard->addText("in flight", "", std::nullopt, [&](bool ok) { added = ok; });
    ASSERT_TRUE(clipboard->isBusy());
    notices.clear();
    const std::exception_ptr failure = restore(all);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const PreferencesInitializationError& error) {
        const QStringList lines = error.localizedDescription(*localizer).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[2], localizer->string(QStringLiteral("The selected preferences were kept.")));
    }
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(defaults.object(key), before.at(key));
    }
    EXPECT_EQ(hotkeys->configuredBindings(), bindingsBefore);
    EXPECT_EQ(hotkeys->bindings(), bindingsBefore);
    EXPECT_EQ(loginStatus, Status::notRegistered);
    // Registered first, then taken back once the clipboard had refused.
    EXPECT_EQ(loginCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(localizer->choice(), LocaleChoice::thai);
    // Both notices come although the values end up as they were.
    EXPECT_EQ(notices,
              (QStringList{Restore::productToolDefaultsDidReset, Restore::productPreferencesDidChange}));
    // The refused restore did not disturb the text being added; restore waited until the service
    // was idle, so the answer is in.
    EXPECT_EQ(added, std::optional<bool>(true));
}

TEST_F(PreferencesRestoreTest, ARefusedGrabLeavesTheOldShortcutsAndTheLoginItemAsTheyWere) {
    // Another program holds the factory region shortcut.
    hotKeyService->heldElsewhere = {HotKeyManager::defaultBindings().at(GlobalAction::region)};
    // The custom region is in use here, so the factory table is a change and has to grab the held
    // combination.
    const HotKeyTable bindingsBefore = hotkeys->bindings();
    const auto storedBefore = defaults.object(QString::fromLatin1(HotKeyManager::preferenceKey));
    defaults.set(QStringLiteral("outputFormat"), "jpeg");

    const std::exception_ptr failure = restore({Group::general, Group::shortcuts, Group::output});
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), HotKeyError) << "the first failure, unchanged";
    EXPECT_EQ(hotkeys->bindings(), bindingsBefore);
    EXPECT_EQ(hotkeys->configuredBindings(), bindingsBefore);
    EXPECT_EQ(defaults.object(QString::fromLatin1(HotKeyManager::preferenceKey)), storedBefore);
    EXPECT_EQ(loginStatus, Status::notRegistered);
    EXPECT_EQ(*defaults.stringForKey(QStringLiteral("outputFormat")), "jpeg") << "no defaults written";
    EXPECT_TRUE(notices.isEmpty());

    // When putting the login item back fails too, both failures are named.
    loginStatus = Status::notRegistered;
    int calls = 0;
    auto refusingBack = services();
    refusingBack.setLoginItemEnabled = [&](bool enabled) {
        // The first call is the restore turning the item on, the second is the attempt to take it
        // back after the hot keys were refused.
        if (++calls == 2)
            throw platform::LoginItemError("login item stuck");
        loginStatus = enabled ? Status::enabled : Status::notRegistered;
    };
    try {
        // This form takes no completion and reports a failure by throwing. The region shortcut is
        // still held elsewhere, which provides the first failure.
        Restore::initialize({Group::general, Group::shortcuts}, refusingBack, true);
        FAIL() << "not thrown";
    } catch (const PreferencesInitializationError& error) {
        EXPECT_EQ(error.rollback(), QStringLiteral("login item stuck"));
    }
}

TEST_F(PreferencesRestoreTest, ALoginItemAlreadyPresentIsNotRegisteredAgain) {
    for (const Status status : {Status::enabled, Status::requiresApproval}) {
        loginStatus = status;
        loginCalls.clear();
        EXPECT_FALSE(restore({Group::general}));
        EXPECT_EQ(loginStatus, status);
        // One call with true and none with false: there was nothing to take back.
        EXPECT_EQ(loginCalls, std::vector<bool>{true}) << "asked, and the item itself refuses to double";
    }
}

TEST_F(PreferencesRestoreTest, FutureStylesAndAppearanceRestoresMoveTheGenerationAndWrapAtTheTop) {
    const QString generation = ProductPreferences::toolDefaultsGenerationKey;
    EXPECT_FALSE(restore({Group::appearance}));
    EXPECT_FALSE(restore({Group::appearance}));
    // The key starts out absent, which counts as 0, so two restores give 2.
    EXPECT_EQ(defaults.integerForKey(generation), 2);

    // The largest 64-bit value; adding one would overflow, so the next change has to start again
    // at 0.
    defaults.set(generation, DefaultsValue(static_cast<long long>(std::numeric_limits<std::int64_t>::max())));
    InkStyle chosen(InkColor(0, 0, 1, 1), 9, 13, false, QString());
    notices.clear();
    Restore::setFutureAnnotationStyle(chosen, defaults, center);
    EXPECT_EQ(defaults.integerForKey(generation), 0);
    EXPECT_EQ(notices,
              (QStringList{Restore::productToolDefaultsDidReset, Restore::productPreferencesDidChange}));
    const auto stored = StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles).load();
    ASSERT_EQ(stored.size(), 11u);
    for (const auto& [tool, style] : stored)
        EXPECT_EQ(style, chosen) << tool.toStdString();

    // No style means the factory styles, which differ by tool: font size 20 for arrow and 24 for
    // text. This call also moves the generation from 0 to 1.
    Restore::setFutureAnnotationStyle(std::nullopt, defaults, center);
    const auto factory = StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles).load();
    EXPECT_EQ(factory.at(QStringLiteral("arrow")).width, 5);
    EXPECT_EQ(factory.at(QStringLiteral("arrow")).fontSize, 20);
    EXPECT_EQ(factory.at(QStringLiteral("text")).fontSize, 24);
    EXPECT_TRUE(factory.at(QStringLiteral("text")).textBackgroundEnabled);

    // A store that cannot be read is refused before anything changes.
    defaults.set(QStringLiteral("toolStyles.v2"), QByteArray("not json"));
    notices.clear();
    EXPECT_ANY_THROW(Restore::setFutureAnnotationStyle(chosen, defaults, center));
    // Still the 1 left by the reset to factory styles above.
    EXPECT_EQ(defaults.integerForKey(generation), 1);
    EXPECT_TRUE(notices.isEmpty());
    // EXPECT_TRUE means a failure here: the unreadable store stops the appearance restore, and the
    // login item ends up unregistered as before.
    EXPECT_TRUE(restore({Group::appearance, Group::general}));
    EXPECT_EQ(loginStatus, Status::notRegistered);
}

TEST(PreferenceLoginItem, DesiredIsTrueUnlessStoredAsFalse) {
    // A stored text is not a boolean, so "no" counts as no answer and leaves the default of true.
    const struct {
        const char* name;
        std::optional<DefaultsValue> stored;
        bool desired;
    } cases[] = {{"absent", std::nullopt, true},
                 {"text", DefaultsValue(QStringLiteral("no")), true},
                 {"false", DefaultsValue(false), false},
                 {"true", DefaultsValue(true), true}};
    for (const auto& c : cases) {
        test::MemoryDefaults defaults;
        if (c.stored)
            defaults.set(ProductPreferences::launchAtLoginDesiredKey, *c.stored);
        EXPECT_EQ(LoginAtLogin::desired(defaults), c.desired) << c.name;
    }
}

} // namespace
} // namespace zavo
