/*
 * Checks how a Localizer picks its language, looks up interface texts and announces a change of
 * choice. FakePlatform stands behind it: its services hand out the stored choice and the preferred
 * languages, and log each store and post. The tests set those fields, drive the localizer, and
 * then compare the texts, the stored value and the log. Lookups have to leave the log empty, while
 * a real change has to store, post and call back in that order.
 */
#include "Localization/CountText.h"
#include "Localization/Localizer.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zavo;

namespace {

// Records every platform call in order, so the change sequence can be checked as one list.
struct FakePlatform {
    // Empty stands for a platform where nothing has been stored yet, which the localizer reads as
    // the system choice.
    std::optional<QString> stored;
    QStringList preferred{QStringLiteral("en-US")};
    std::vector<std::string> calls;

    // The lambdas hold a pointer to this object, so it must stay where it is and outlive every
    // Localizer built from them; the tests declare it before the localizer. They read the fields
    // when called, so a test can still change `preferred` after construction.
    LocalizerServices services() {
        return {
            [this] { return stored; },
            [this](const QString& value) {
                stored = value;
                calls.push_back("store " + value.toStdString());
            },
            [this](const Localizer& sender) {
                // Asks the sender for its choice instead of being handed one, so the log shows
                // that the new choice is already in place when the post goes out.
                calls.push_back("post " + rawValue(sender.choice()).toStdString());
            },
            [this] { return preferred; },
        };
    }
};

} // namespace

TEST(LocaleChoice, RawValuesParseOnlyExactly) {
    EXPECT_EQ(rawValue(LocaleChoice::system), "system");
    EXPECT_EQ(rawValue(LocaleChoice::thai), "thai");
    EXPECT_EQ(localeChoiceFromRawValue("chinese"), LocaleChoice::chinese);
    EXPECT_EQ(localeChoiceFromRawValue("english"), LocaleChoice::english);
    // Wrong case, a leading space, a language code and the empty string all give nullopt: parsing
    // neither trims nor folds case.
    for (const char* other : {"Chinese", " thai", "zh-Hans", ""})
        EXPECT_EQ(localeChoiceFromRawValue(other), std::nullopt) << other;
    // The order of the cases is pinned too, since the two vectors compare element by element.
    const auto cases = allCases<LocaleChoice>();
    EXPECT_EQ(std::vector(cases.begin(), cases.end()),
              (std::vector{LocaleChoice::system, LocaleChoice::chinese, LocaleChoice::english,
                           LocaleChoice::thai}));
}

TEST(Localizer, StoredChoiceIsReadAndUnknownValuesMeanSystemWithoutRewrite) {
    struct Case {
        std::optional<QString> stored;
        LocaleChoice expected;
    };
    const Case cases[] = {
        {std::nullopt, LocaleChoice::system},
        {QStringLiteral("thai"), LocaleChoice::thai},
        {QStringLiteral("chinese"), LocaleChoice::chinese},
        {QStringLiteral("klingon"), LocaleChoice::system},
        {QStringLiteral("English"), LocaleChoice::system},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.stored = c.stored;
        Localizer localizer(platform.services());
        EXPECT_EQ(localizer.choice(), c.expected) << c.stored.value_or("(absent)").toStdString();
        // For "klingon" the choice falls back to system, but the stored text stays "klingon" and
        // nothing is written or posted.
        EXPECT_EQ(platform.stored, c.stored);
        EXPECT_TRUE(platform.calls.empty());
    }
}

TEST(Localizer, SystemChoiceTakesTheFirstPreferredLanguageThatMatches) {
    struct Case {
        QStringList preferred;
        const char* code;
    };
    // The order of the preferred list decides: "fr-FR" matches nothing and is passed over, then
    // "th-TH" wins before "en-US" is reached. A list without a match, or an empty one, ends at
    // "en". "zh-Hant-TW" also gives "zh-Hans", as it begins with the Chinese prefix.
    const Case cases[] = {
        {{"fr-FR", "th-TH", "en-US"}, "th"},
        {{"de-DE"}, "en"},
        {{"en-GB", "zh-Hans-CN"}, "en"},
        {{"zh-Hant-TW"}, "zh-Hans"},
        {{"ZH-CN", "Th"}, "en"}, // the prefixes compare case-sensitively
        {{}, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Localizer::languageCode(LocaleChoice::system, c.preferred), c.code)
            << c.preferred.join(',').toStdString();
    // An explicit choice wins over the preferred list, which names another language in each of
    // these three calls.
    EXPECT_EQ(Localizer::languageCode(LocaleChoice::chinese, {"th-TH"}), "zh-Hans");
    EXPECT_EQ(Localizer::languageCode(LocaleChoice::english, {"th-TH"}), "en");
    EXPECT_EQ(Localizer::languageCode(LocaleChoice::thai, {"en-US"}), "th");
}

TEST(Localizer, SystemChoiceFollowsPreferredLanguagesOnEveryLookup) {
    FakePlatform platform;
    Localizer localizer(platform.services());
    EXPECT_EQ(localizer.string("Close"), "Close");
    // No setChoice follows this change, so a language remembered from construction or from the
    // first lookup would fail the next two checks.
    platform.preferred = {"th-TH"};
    EXPECT_EQ(localizer.languageCode(), "th");
    EXPECT_EQ(localizer.string("Close"), "ปิด");
    EXPECT_TRUE(platform.calls.empty());
}

TEST(Localizer, StringTranslatesAliasesAndPassesUnknownTextsThrough) {
    struct Case {
        LocaleChoice choice;
        const char* key;
        const char* expected;
    };
    // "capture_busy" and "hotkey_registration_failed" are aliases: even English shows a full
    // sentence for them instead of the key. Keys match exactly, so "close", "Capture_busy" and
    // "Check updates..." with three dots come back unchanged, as does any text the table does not
    // know, such as a file name.
    const Case cases[] = {
        {LocaleChoice::english, "Close", "Close"},
        {LocaleChoice::chinese, "Close", "关闭"},
        {LocaleChoice::thai, "Close", "ปิด"},
        {LocaleChoice::english, "capture_busy", "A screenshot is already in progress. Please wait."},
        {LocaleChoice::chinese, "capture_busy", "已有截图正在进行，请稍候。"},
        {LocaleChoice::thai, "hotkey_registration_failed", "ลงทะเบียนปุ่มลัดนี้ไม่ได้"},
        {LocaleChoice::thai, "screenshot 2026-12-13.png", "screenshot 2026-12-13.png"},
        {LocaleChoice::chinese, "close", "close"},
        {LocaleChoice::chinese, "Check updates...", "Check updates..."},
        {LocaleChoice::chinese, "Capture_busy", "Capture_busy"},
        {LocaleChoice::thai, "X (px)", "X (px)"},
        {LocaleChoice::chinese, "", ""},
        {LocaleChoice::thai, "", ""},
        {LocaleChoice::english, "", ""},
    };
    FakePlatform platform;
    Localizer localizer(platform.services());
    // One localizer serves all the cases, so each setChoice must take effect on the very next
    // lookup.
    for (const auto& c : cases) {
        localizer.setChoice(c.choice);
        EXPECT_EQ(localizer.string(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << rawValue(c.choice).toStdString() << " " << c.key;
    }
}

// English counts one thing in the singular and every other number in the plural; Chinese and Thai have one
// form for every number.
TEST(Localizer, CountsTakeTheFormOfTheirNumber) {
    // Both English forms are passed in for every language. In English, 1 takes the singular while
    // 0, 2 and 12 take the plural; in Chinese, 1 and 2 both end in the same "个对象".
    const struct {
        LocaleChoice choice;
        qint64 n;
        const char* singular;
        const char* plural;
        const char* expected;
    } cases[] = {
        {LocaleChoice::english, 1, "object", "objects", "1 object"},
        {LocaleChoice::english, 2, "object", "objects", "2 objects"},
        {LocaleChoice::english, 0, "object", "objects", "0 objects"},
        {LocaleChoice::english, 1, "history step", "history steps", "1 history step"},
        {LocaleChoice::english, 12, "history step", "history steps", "12 history steps"},
        {LocaleChoice::chinese, 1, "object", "objects", "1 个对象"},
        {LocaleChoice::chinese, 2, "object", "objects", "2 个对象"},
        {LocaleChoice::thai, 1, "history step", "history steps", "1 รายการประวัติ"},
    };
    FakePlatform platform;
    Localizer localizer(platform.services());
    for (const auto& c : cases) {
        localizer.setChoice(c.choice);
        EXPECT_EQ(countText(&localizer, c.n, QString::fromUtf8(c.singular), QString::fromUtf8(c.plural)),
                  QString::fromUtf8(c.expected))
            << rawValue(c.choice).toStdString() << " " << c.n;
    }
    // Without a localizer the count still works and comes out in English, by the same singular
    // rule.
    EXPECT_EQ(countText(nullptr, 1, QStringLiteral("object"), QStringLiteral("objects")), "1 object");
}

TEST(Localizer, ChangeStoresThenPostsThenCallsBack) {
    FakePlatform platform;
    Localizer localizer(platform.services());
    localizer.setOnChange(
        [&] { platform.calls.push_back("onChange " + rawValue(localizer.choice()).toStdString()); });

    localizer.setChoice(LocaleChoice::chinese);
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"store chinese", "post chinese", "onChange chinese"}));
    EXPECT_EQ(platform.stored, "chinese");

    platform.calls.clear();
    // Setting the choice it already has is no change: nothing is stored, posted or called back.
    localizer.setChoice(LocaleChoice::chinese);
    EXPECT_TRUE(platform.calls.empty());

    // Going back to system stores the word "system"; it does not clear the stored value.
    localizer.setChoice(LocaleChoice::system);
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"store system", "post system", "onChange system"}));
    EXPECT_EQ(platform.stored, "system");
}

TEST(Localizer, WorksWithoutPlatformServices) {
    // No services at all: setChoice has to work with nothing to store to or post to, and the
    // choice then lives in the localizer alone.
    Localizer localizer;
    localizer.setChoice(LocaleChoice::thai);
    EXPECT_EQ(localizer.string("Cancel"), "ยกเลิก");
    localizer.setChoice(LocaleChoice::system);
    // The test supplies no preferred languages here, so it asks only that some code comes back,
    // not which one.
    EXPECT_FALSE(localizer.languageCode().isEmpty());
}
