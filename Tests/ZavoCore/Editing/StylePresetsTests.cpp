/*
 * Checks the factory style of each tool and the rules for naming, listing, adding and renaming
 * style presets. The functions under test take a collection and return a result, which holds
 * either a refusal or a new collection. Names pass through two separate rules: acceptedName()
 * trims and measures what was typed, while renamed() and added() decide whether a name is already
 * taken.
 */
#include "Editing/StylePresets.h"

#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::stylePresets;

namespace {

// Presets in these tests differ only by width, so comparing a whole style shows which preset ended
// up under a name.
InkStyle style(double width) {
    return InkStyle(InkColor(0, 0, 1, 1), width, 18, false, QString());
}

// Arrow and text have sizes of their own; the remaining tools listed share one set, including
// select, which still has to get a usable style. The values after the first four are the same for
// all of them.
TEST(StylePresetsTest, FactoryStylePerTool) {
    struct Case {
        Tool tool;
        double width;
        double fontSize;
        bool background;
        ArrowKind arrow;
    };
    const Case cases[] = {
        {Tool::arrow, 5, 20, false, ArrowKind::filled},      {Tool::text, 4, 24, true, ArrowKind::outline},
        {Tool::rectangle, 4, 28, false, ArrowKind::outline}, {Tool::pen, 4, 28, false, ArrowKind::outline},
        {Tool::select, 4, 28, false, ArrowKind::outline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tool));
        const InkStyle s = factoryStyle(c.tool);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.fontSize, c.fontSize);
        EXPECT_EQ(s.textBackgroundEnabled, c.background);
        EXPECT_EQ(s.arrowKind, c.arrow);
        EXPECT_EQ(s.color, InkColor(0.91, 0.29, 0.33, 1));
        EXPECT_EQ(s.textBackgroundColor, InkColor(1, 232 / 255.0, 163 / 255.0, 1));
        EXPECT_EQ(s.textBackgroundOpacity, 0.6);
        EXPECT_EQ(s.textBackgroundPadding, 4);
        EXPECT_EQ(s.outlineColor, InkColor::black());
        EXPECT_EQ(s.outlineWidth, 3);
        EXPECT_FALSE(s.outline || s.bold || s.italic || s.usesPixelMetrics);
        EXPECT_TRUE(s.fontName.isEmpty());
    }
}

// Order goes by character code and not by the rules of a language, so capitals come before small
// letters and "Zed" stands ahead of "alpha".
TEST(StylePresetsTest, NamesAreListedInPlainAscendingOrder) {
    const Presets presets{{"beta", style(1)}, {"alpha", style(2)}, {"Alpha", style(3)}, {"Zed", style(4)}};
    EXPECT_EQ(sortedNames(presets), QStringList({"Alpha", "Zed", "alpha", "beta"}));
    EXPECT_TRUE(sortedNames({}).isEmpty());
}

TEST(StylePresetsTest, AcceptedNames) {
    struct Case {
        QString typed;
        std::optional<QString> accepted;
    };
    const QString longest(1024, QLatin1Char('a'));
    // 342 three-byte characters are 1026 bytes though only 342 characters.
    const QString wide(342, QChar(0x4E2D));
    // Trimming touches the ends only and keeps the space inside "Bold red"; a name with nothing
    // left is refused. The limit is 1,024 bytes of UTF-8, so 341 three-byte characters fit with
    // 1,023.
    const Case cases[] = {
        {"  Bold red \n", QString("Bold red")},
        {" \t\n ", std::nullopt},
        {"", std::nullopt},
        {longest, longest},
        {longest + "a", std::nullopt},
        {wide, std::nullopt},
        {QString(341, QChar(0x4E2D)), QString(341, QChar(0x4E2D))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        EXPECT_EQ(acceptedName(c.typed), c.accepted);
    }
    EXPECT_TRUE(isBlankPanelName(" \t "));
    EXPECT_TRUE(isBlankPanelName(""));
    EXPECT_FALSE(isBlankPanelName(" a "));
}

TEST(StylePresetsTest, RenamesAndAdditions) {
    // The third name is in composed form, with one code point for the accented letter, so that the
    // decomposed cases below have something to match.
    const Presets presets{{"A", style(1)}, {"B", style(2)}, {QString::fromUtf8("Caf\u00e9"), style(3)}};
    struct Case {
        const char* what;
        QString from;
        QString to;
        std::optional<Refusal> refusal;
        QStringList names;
    };
    const Case cases[] = {
        {"onto another preset", "A", "B", Refusal::duplicate, {}},
        {"to itself", "A", "A", std::nullopt, {"A", "B", QString::fromUtf8("Caf\u00e9")}},
        {"a missing preset", "Z", "Y", Refusal::missing, {}},
        {"case is a different name", "A", "b", std::nullopt, {"B", QString::fromUtf8("Caf\u00e9"), "b"}},
        // The decomposed spelling of the same name is the same preset.
        {"decomposed source", QString::fromUtf8("Cafe\u0301"), "C", std::nullopt, {"A", "B", "C"}},
        {"decomposed target", "A", QString::fromUtf8("Cafe\u0301"), Refusal::duplicate, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenameResult result = renamed(presets, c.from, c.to);
        EXPECT_EQ(result.refusal, c.refusal);
        // A refused rename is judged by its refusal alone; the empty name lists in those cases are
        // not compared.
        if (!c.refusal) {
            ASSERT_TRUE(result.presets);
            EXPECT_EQ(sortedNames(*result.presets), c.names);
        }
    }
    // The style moves along with the entry under its new name.
    EXPECT_EQ(renamed(presets, "A", "X").presets->at("X"), style(1));

    EXPECT_EQ(added(presets, "B", style(9)).refusal, Refusal::duplicate);
    EXPECT_EQ(added(presets, QString::fromUtf8("Cafe\u0301"), style(9)).refusal, Refusal::duplicate);
    // "b" and "B" are two names, so the addition goes through and the preset under "B" keeps its
    // own style.
    const RenameResult fresh = added(presets, "b", style(9));
    ASSERT_TRUE(fresh.presets);
    EXPECT_EQ(fresh.presets->at("b"), style(9));
    EXPECT_EQ(fresh.presets->at("B"), style(2));
}

} // namespace
