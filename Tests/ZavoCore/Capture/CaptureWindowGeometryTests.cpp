/*
 * Tests the arithmetic and the listing rules behind window capture: pixel sizes and their limits,
 * the choice of a display that holds a window whole, and the filtered, sorted list of windows to
 * pick from. The list relies on the natural comparison, which is tested by itself as well, because
 * its order depends on digit values and on the locale. Refusals are reported as capture errors,
 * and a shared helper turns them into comparable kinds.
 */
#include "Capture/CaptureError.h"
#include "Capture/CaptureGeometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Runs the body and returns the kind of the capture error it throws. Without an error the failure
// is recorded first; the value returned then merely satisfies the signature, and no caller here
// expects it. Other exception types pass through.
CaptureError::Kind errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CaptureError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no capture error";
    return CaptureError::Kind::busy;
}

TEST(CapturePixelDimensions, LimitsOfSidesAndArea) {
    struct Case {
        Size size;
        double scale;
        std::int64_t w, h; // 0: refused
    };
    const double nan = std::nan("");
    // Sides may reach 32768 and the area 160,000,000: 16000 x 10000 passes, 16001 x 10000 does
    // not. Sides are rounded before the check, so 0.5 becomes 1 and is accepted while 0.4 becomes
    // 0 and is refused.
    const Case cases[] = {
        {{1512, 982}, 2, 3024, 1964}, {{20000, 10000}, 2, 0, 0}, {{16000, 10000}, 1, 16000, 10000},
        {{16001, 10000}, 1, 0, 0},    {{0.4, 100}, 1, 0, 0},     {{0.5, 100}, 1, 1, 100},
        {{32768, 1}, 1, 32768, 1},    {{32769, 1}, 1, 0, 0},     {{100, 100}, 0, 0, 0},
        {{nan, 100}, 1, 0, 0},        {{100, 100}, nan, 0, 0},   {{-5, 100}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << "x" << c.size.height << "@" << c.scale);
        if (c.w == 0) {
            EXPECT_EQ(errorOf([&] { CapturePixelDimensions::forSize(c.size, c.scale); }),
                      CaptureError::Kind::invalidImage);
        } else {
            EXPECT_EQ(CapturePixelDimensions::forSize(c.size, c.scale), std::make_pair(c.w, c.h));
        }
    }
}

TEST(VisibleWindowGeometry, OneDisplayMustHoldTheWholeWindow) {
    const std::vector<Rect> displays{Rect(0, 0, 1920, 1080), Rect(1920, 0, 1920, 1080)};
    EXPECT_EQ(VisibleWindowGeometry::displayIndex(Rect(2000, 10, 300, 200), displays), 1u);
    // This window spans x from 1800 to 2100 and crosses the border at 1920, so neither display
    // holds it whole.
    EXPECT_EQ(errorOf([&] { VisibleWindowGeometry::displayIndex(Rect(1800, 10, 300, 200), displays); }),
              CaptureError::Kind::unsupportedVisibleWindow);
    EXPECT_EQ(errorOf([&] { VisibleWindowGeometry::displayIndex(Rect(-10, 10, 300, 200), displays); }),
              CaptureError::Kind::unsupportedVisibleWindow);
    // Two displays with the same bounds both hold the window. The choice would be ambiguous, so it
    // is refused rather than resolved to the first.
    EXPECT_EQ(errorOf([&] {
                  VisibleWindowGeometry::displayIndex(Rect(10, 10, 300, 200), {displays[0], displays[0]});
              }),
              CaptureError::Kind::unsupportedVisibleWindow);
    EXPECT_EQ(errorOf([&] { VisibleWindowGeometry::displayIndex(Rect(10, 10, 1.5, 200), displays); }),
              CaptureError::Kind::targetChanged);

    // The display's origin is subtracted: 2000 - 1920 = 80. The size passed in must agree with the
    // display's bounds, which is why 960 by 540 is refused next.
    EXPECT_EQ(VisibleWindowGeometry::localRect(Rect(2000, 10, 300, 200), displays[1], Size{1920, 1080}),
              Rect(80, 10, 300, 200));
    EXPECT_EQ(errorOf([&] {
                  VisibleWindowGeometry::localRect(Rect(2000, 10, 300, 200), displays[1], Size{960, 540});
              }),
              CaptureError::Kind::unsupportedVisibleWindow);
}

TEST(CaptureWindowList, FiltersTitlesAndNaturalOrder) {
    std::vector<CaptureWindowCandidate> candidates{
        {1, 100, "Editor", "  notes 10.txt \n", Rect(0, 0, 400, 300)},
        {2, 100, "Editor", "notes 9.txt", Rect(0, 0, 400, 300)},
        {3, 200, "browser", "   ", Rect(0, 0, 400, 300)},
        {4, 42, "Zavo", "Workspace", Rect(0, 0, 400, 300)},            // our own
        {5, std::nullopt, "Ghost", "No owner", Rect(0, 0, 400, 300)},  // program not known: listed
        {6, 300, "Tiny", "Tip", Rect(0, 0, 1.9, 300)},                 // too small
        {7, 300, "Panel", "Dock", Rect(0, 0, 400, 30), true, false},   // another layer
        {8, 300, "Hidden", "Away", Rect(0, 0, 400, 300), false, true}, // off screen
        {9, 200, "Browser", "", Rect(0, 0, 400, 300)},
        {10, std::nullopt, "Zavo", "Overlay", Rect(0, 0, 400, 300), true, true, true}, // our own
        {11, 300, "", "Orphan", Rect(0, 0, 400, 300)},               // no application: not listed
        {12, std::nullopt, " \n", "Nameless", Rect(0, 0, 400, 300)}, // a blank name is none
        {13, 400, " Viewer ", "", Rect(0, 0, 400, 300)},             // the class name alone, trimmed
    };
    // 42 is our own process. Entry 4 is left out by that number, entry 10 by its last flag, since
    // its owner is unknown.
    const auto windows = captureWindowList(candidates, 42);
    std::vector<std::pair<std::uint32_t, std::string>> listed;
    for (const auto& window : windows)
        listed.emplace_back(window.id, window.title);
    // "browser" and "Browser" compare equal and appear in input order. "notes 9" precedes "notes
    // 10" because digits count by value, and blank titles leave the application name alone.
    const std::vector<std::pair<std::uint32_t, std::string>> expected{
        {3, "browser"},          {9, "Browser"}, {2, "Editor — notes 9.txt"}, {1, "Editor — notes 10.txt"},
        {5, "Ghost — No owner"}, {13, "Viewer"}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(windows[0].ownerPID, 200);
    // An unknown owner is listed with process number 0.
    EXPECT_EQ(windows[4].ownerPID, 0);
}

TEST(CaptureWindowList, NaturalCompare) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Case and leading zeros make no difference, so "x007" equals "x7". A number decides only
    // where the text before it is equal: "b" still follows "a100".
    const Case cases[] = {{"a2", "a10", -1}, {"A10", "a9", 1},      {"abc", "ABC", 0},
                          {"x007", "x7", 0}, {"file", "file1", -1}, {"b", "a100", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(naturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " " << c.b;
}

// The order is the locale's alphabet, not the code points: an accented letter sorts beside its plain
// letter, in the C locale too, and digits still count by value there.
TEST(CaptureWindowList, TitlesFollowTheLocalesAlphabet) {
    struct Case {
        QLocale locale;
        const char* a;
        const char* b;
        int expected;
    };
    const QLocale c = QLocale::c();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Accents yield to later differences: "élan 9" precedes "Elan 10" because 9 is less than 10,
    // and "über 2" follows "Ubahn" because e comes after a.
    const Case cases[] = {
        {c, "Éditeur", "Zed", -1},
        {c, "Zed", "Éditeur", 1},
        {c, "a2", "a10", -1},
        {c, "ABC", "abc", 0},
        {english, "élan 9", "Elan 10", -1},
        {english, "Ölfilter", "Orange", -1},
        {german, "Äpfel", "Birnen", -1},
        {german, "über 2", "Ubahn", 1},
    };
    for (const Case& each : cases)
        EXPECT_EQ(naturalCompare(QString::fromUtf8(each.a), QString::fromUtf8(each.b), each.locale),
                  each.expected)
            << each.locale.name().toStdString() << " " << each.a << " " << each.b;

    std::vector<CaptureWindowCandidate> candidates{
        {1, 100, "Zed", "notes", Rect(0, 0, 400, 300)},
        {2, 100, "Éditeur", "", Rect(0, 0, 400, 300)},
        {3, 100, "Editor", "notes 10", Rect(0, 0, 400, 300)},
        {4, 100, "Editor", "notes 9", Rect(0, 0, 400, 300)},
    };
    std::vector<std::uint32_t> order;
    for (const auto& window : captureWindowList(candidates, 42, c))
        order.push_back(window.id);
    // "Éditeur" precedes "Editor" because its fifth letter e comes before o. By code point it
    // would stand last, after "Zed".
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 4, 3, 1}));
}

} // namespace
} // namespace zavo
