#include "AsyncTestSupport.h"
#include "X11/X11HotKeyService.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace zavo;

namespace {

constexpr std::uint32_t command = KeyBinding::command;
const KeyBinding superR{15, command};
constexpr std::int32_t badAccess = 10;

// A private X server for one test: Xvfb on a display it picks itself, stopped with the test.
class PrivateXServer {
public:
    PrivateXServer() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty()) {
            problem_ = "Xvfb or xdotool is not installed";
            return;
        }
        // -noreset: the server would reset when its last client leaves and refuse the next one meanwhile.
        server_.start("Xvfb",
                      {"-displayfd", "1", "-noreset", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(5000)) {
            problem_ = "Xvfb did not start";
            return;
        }
        QByteArray number;
        test::spinUntil([&] {
            server_.waitForReadyRead(50);
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() == QProcess::NotRunning;
        });
        if (!number.contains('\n')) {
            problem_ = "Xvfb named no display";
            return;
        }
        display_ = ":" + number.trimmed();
    }
    ~PrivateXServer() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000))
                server_.kill();
            server_.waitForFinished(3000);
        }
    }

    const char* problem() const { return problem_; }
    QByteArray display() const { return display_; }

    // Runs xdotool with `arguments` against this server; true when it succeeded.
    bool xdotool(const QStringList& arguments) const {
        QProcess tool;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromLatin1(display_));
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

private:
    QProcess server_;
    QByteArray display_;
    const char* problem_ = nullptr;
};

// A second X client that takes key grabs of its own, as another program would.
class OtherClient {
public:
    explicit OtherClient(const QByteArray& display) {
        int screen = 0;
        connection_ = xcb_connect(display.constData(), &screen);
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&roots);
        root_ = roots.data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    // True when the server granted the grab.
    bool grab(xcb_keycode_t keycode, std::uint16_t mask) {
        auto* error =
            xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root_, mask, keycode,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    // Moves every key of modifier `from` to modifier `to` (indices 0...7 of Shift ... Mod5).
    bool moveModifier(int from, int to) {
        auto* reply =
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
        if (!reply)
            return false;
        const int per = reply->keycodes_per_modifier;
        std::vector<xcb_keycode_t> keys(xcb_get_modifier_mapping_keycodes(reply),
                                        xcb_get_modifier_mapping_keycodes(reply) + 8 * per);
        std::free(reply);
        for (int i = 0; i < per; ++i)
            std::swap(keys[from * per + i], keys[to * per + i]);
        auto* set = xcb_set_modifier_mapping_reply(
            connection_, xcb_set_modifier_mapping(connection_, static_cast<std::uint8_t>(per), keys.data()),
            nullptr);
        const bool done = set && set->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free(set);
        return done;
    }
    // Returns once the server has released the grab. Flushing alone only sends the request: the
    // service's next grab, on its own connection, could reach the server first and find the key taken.
    void ungrab(xcb_keycode_t keycode, std::uint16_t mask) {
        xcb_ungrab_key(connection_, keycode, root_, mask);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

constexpr xcb_keycode_t rKeycode = 19 + 8;

class X11HotKeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApplication();
        if (server.problem())
            GTEST_SKIP() << server.problem();
        service = X11HotKeyService::connect(server.display());
        ASSERT_TRUE(service);
        ASSERT_EQ(service->installHandler([this](std::uint32_t id) { presses.push_back(id); }), 0);
    }

    // Lets the server deliver what it has and a little more, so a second delivery would be seen.
    void settle() {
        QDeadlineTimer quiet(300);
        while (!quiet.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    PrivateXServer server;
    std::unique_ptr<X11HotKeyService> service;
    std::vector<std::uint32_t> presses;
};

} // namespace

TEST_F(X11HotKeyServiceTest, OnePressStartsOneDeliveryWhateverTheLockKeys) {
    const auto registration = service->registerHotKey(superR, 7);
    ASSERT_EQ(registration.status, 0);
    ASSERT_TRUE(registration.reference);

    struct Step {
        const char* name;
        QStringList lockKeys;
    };
    const Step steps[] = {
        {"no lock", {}},
        {"Num Lock on", {"key", "Num_Lock"}},
        {"Num Lock and Caps Lock on", {"key", "Caps_Lock"}},
        {"Caps Lock only", {"key", "Num_Lock"}},
    };
    std::size_t expected = 0;
    for (const auto& step : steps) {
        if (!step.lockKeys.isEmpty()) {
            ASSERT_TRUE(server.xdotool(step.lockKeys)) << step.name;
        }
        ASSERT_TRUE(server.xdotool({"key", "super+r"})) << step.name;
        ++expected;
        ASSERT_TRUE(test::spinUntil([&] { return presses.size() >= expected; }, 5000)) << step.name;
        settle();
        EXPECT_EQ(presses, std::vector<std::uint32_t>(expected, 7)) << step.name;
    }

    // Other combinations of the same key are not taken.
    ASSERT_TRUE(server.xdotool({"key", "ctrl+r", "super+shift+r", "r"}));
    settle();
    EXPECT_EQ(presses.size(), expected);

    service->unregisterHotKey(*registration.reference);
    ASSERT_TRUE(server.xdotool({"key", "super+r"}));
    settle();
    EXPECT_EQ(presses.size(), expected);
}

TEST_F(X11HotKeyServiceTest, AGrabHeldByAnotherClientRefusesTheWholeRegistration) {
    OtherClient other(server.display());
    // The other program holds only the Num Lock form of Super+R.
    constexpr std::uint16_t super = XCB_MOD_MASK_4;
    constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
    ASSERT_TRUE(other.grab(rKeycode, super | numLock));
    const auto refused = service->registerHotKey(superR, 1);
    EXPECT_EQ(refused.status, badAccess);
    EXPECT_FALSE(refused.reference);
    // Nothing of the refused registration is left behind: every form is still free for others.
    other.ungrab(rKeycode, super | numLock);
    for (const std::uint16_t lock : {0, XCB_MOD_MASK_LOCK | 0, numLock | 0, numLock | XCB_MOD_MASK_LOCK}) {
        EXPECT_TRUE(other.grab(rKeycode, super | lock)) << lock;
        other.ungrab(rKeycode, super | lock);
    }

    // Two services are two clients: the second one is refused while the first holds the shortcut, and
    // the same service refuses a second registration of a combination it holds.
    const auto first = service->registerHotKey(superR, 2);
    ASSERT_EQ(first.status, 0);
    auto second = X11HotKeyService::connect(server.display());
    EXPECT_EQ(second->registerHotKey(superR, 1).status, badAccess);
    EXPECT_EQ(service->registerHotKey(superR, 9).status, badAccess);
    service->unregisterHotKey(*first.reference);
    EXPECT_EQ(second->registerHotKey(superR, 1).status, 0);
}

TEST_F(X11HotKeyServiceTest, MapsStoredKeysAndModifiersAndRefusesUnknownOnes) {
    OtherClient other(server.display());
    struct Case {
        const char* name;
        KeyBinding binding;
        xcb_keycode_t keycode;
        std::uint16_t mask;
    };
    // Command is Super, Option is Alt; the keys are positions (A is 38, F13 is 191 in X numbering).
    const Case cases[] = {
        {"command option D",
         {2, KeyBinding::command | KeyBinding::option},
         40,
         XCB_MOD_MASK_4 | XCB_MOD_MASK_1},
        {"control shift A",
         {0, KeyBinding::control | KeyBinding::shift},
         38,
         XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT},
        {"option F13", {105, KeyBinding::option}, 191, XCB_MOD_MASK_1},
    };
    for (const auto& c : cases) {
        const auto registration = service->registerHotKey(c.binding, 1);
        ASSERT_EQ(registration.status, 0) << c.name;
        EXPECT_FALSE(other.grab(c.keycode, c.mask)) << c.name;
        service->unregisterHotKey(*registration.reference);
        EXPECT_TRUE(other.grab(c.keycode, c.mask)) << c.name;
        other.ungrab(c.keycode, c.mask);
    }
    EXPECT_EQ(service->registerHotKey({52, command}, 1).status, 2); // no key at that position
    EXPECT_EQ(service->registerHotKey({15, command | 0x400}, 1).status, 2);
}

TEST_F(X11HotKeyServiceTest, NamesKeysWithTheServersLayout) {
    EXPECT_EQ(service->keyText(15), "r");
    EXPECT_EQ(service->keyText(42), "\\");
    EXPECT_EQ(service->keyText(36), std::nullopt); // Return prints nothing
    EXPECT_EQ(service->keyText(52), std::nullopt);
}

TEST_F(X11HotKeyServiceTest, AModifierMapChangeKeepsTheShortcutWorking) {
    const auto registration = service->registerHotKey(superR, 9);
    ASSERT_EQ(registration.status, 0);
    // Super moves from Mod4 to Mod3: the server now reports Super+R with another modifier bit.
    OtherClient other(server.display());
    ASSERT_TRUE(other.moveModifier(6, 5));
    settle();
    ASSERT_TRUE(server.xdotool({"key", "super+r"}));
    ASSERT_TRUE(test::spinUntil([&] { return !presses.empty(); }, 5000));
    settle();
    EXPECT_EQ(presses, std::vector<std::uint32_t>{9});
    // Num Lock on as well, and the old bit no longer takes the key alone.
    ASSERT_TRUE(server.xdotool({"key", "Num_Lock", "super+r", "Num_Lock"}));
    ASSERT_TRUE(test::spinUntil([&] { return presses.size() == 2; }, 5000));
    service->unregisterHotKey(*registration.reference);
}

// The server repeats a held shortcut: still one delivery; a second press soon after the release is a
// press of its own.
TEST_F(X11HotKeyServiceTest, AHeldShortcutStartsOnceAndAQuickSecondPressAgain) {
    const auto registration = service->registerHotKey(superR, 3);
    ASSERT_EQ(registration.status, 0);
    ASSERT_TRUE(server.xdotool({"keydown", "super+r"}));
    ASSERT_TRUE(test::spinUntil([&] { return presses.size() >= 1; }, 5000));
    // Longer than the server's repeat delay (660 ms): repeats arrive meanwhile.
    QDeadlineTimer held(1200);
    while (!held.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(server.xdotool({"keyup", "r", "super"}));
    settle();
    EXPECT_EQ(presses, std::vector<std::uint32_t>{3});

    ASSERT_TRUE(server.xdotool({"key", "super+r"}));
    ASSERT_TRUE(server.xdotool({"key", "super+r"}));
    ASSERT_TRUE(test::spinUntil([&] { return presses.size() >= 3; }, 5000));
    settle();
    EXPECT_EQ(presses, std::vector<std::uint32_t>(3, 3));
}
