#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Advertisement/GeneralAdvertisementStore.h"
#include "MemoryDefaults.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using Configuration = GeneralAdvertisementConfiguration;
using Frequency = Configuration::Frequency;

std::optional<std::string> failure(const Configuration& configuration) {
    try {
        configuration.validated();
    } catch (const GeneralAdvertisementError& error) {
        return error.message();
    }
    return std::nullopt;
}

QString repeated(const QString& unit, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

const QString outsideBMP = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 code units

TEST(GeneralAdvertisementConfiguration, ValidationAppliesItsRulesInOrderOnTheFieldsAsTyped) {
    const std::string text = Configuration::textTooLong;
    const std::string longLink = Configuration::linkTooLong;
    const std::string badLink = Configuration::invalidLink;
    const std::string content = Configuration::contentRequired;
    auto with = [](auto change) {
        Configuration c;
        change(c);
        return c;
    };
    const struct {
        const char* name;
        Configuration configuration;
        std::optional<std::string> expected;
    } cases[] = {
        {"empty", {}, std::nullopt},
        {"title of 256", with([](Configuration& c) { c.title = QString(256, 'a'); }), std::nullopt},
        {"title of 257", with([](Configuration& c) { c.title = QString(257, 'a'); }), text},
        {"129 characters outside the BMP",
         with([](Configuration& c) { c.title = repeated(outsideBMP, 129); }), text},
        {"128 characters outside the BMP",
         with([](Configuration& c) { c.title = repeated(outsideBMP, 128); }), std::nullopt},
        {"body of 8000", with([](Configuration& c) { c.body = QString(8000, 'b'); }), std::nullopt},
        {"body of 8001", with([](Configuration& c) { c.body = QString(8001, 'b'); }), text},
        // Measured untrimmed: spaces count.
        {"title of 250 and 7 spaces",
         with([](Configuration& c) { c.title = QString(250, 'a') + QString(7, ' '); }), text},
        {"long title before a bad link", with([](Configuration& c) {
             c.title = QString(300, 'a');
             c.link = QStringLiteral("ftp://x");
         }),
         text},
        {"link of 2049",
         with([](Configuration& c) { c.link = QStringLiteral("https://a.b/") + QString(2037, 'c'); }),
         longLink},
        {"link too long before content rule", with([](Configuration& c) {
             c.link = QString(2049, ' ');
             c.bannerEnabled = true;
         }),
         longLink},
        {"link with a space", with([](Configuration& c) { c.link = QStringLiteral("https://a.com/x y"); }),
         badLink},
        {"link of only spaces", with([](Configuration& c) { c.link = QStringLiteral("   "); }), std::nullopt},
        {"banner without content", with([](Configuration& c) {
             c.title = QStringLiteral("  \n ");
             c.body = QStringLiteral("\n\t  ");
             c.bannerEnabled = true;
         }),
         content},
        {"popup without content", with([](Configuration& c) { c.popupEnabled = true; }), content},
        {"blank texts with both switches off", with([](Configuration& c) {
             c.title = QStringLiteral("  \n ");
             c.body = QStringLiteral("\n  ");
         }),
         std::nullopt},
        {"bad link before content rule", with([](Configuration& c) {
             c.link = QStringLiteral("mailto:a@b.c");
             c.bannerEnabled = true;
         }),
         badLink},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(failure(item.configuration), item.expected);
        if (!item.expected) {
            EXPECT_EQ(item.configuration.validated(), item.configuration); // never trimmed or rewritten
        }
    }
}

TEST(GeneralAdvertisementConfiguration, OnlyPlainWebAddressesGiveALink) {
    const struct {
        const char* link;
        const char* address; // null: no address
    } cases[] = {
        {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
        {"  http://example.com  ", "http://example.com"},
        {"HTTPS://EXAMPLE.com/Path", "https://example.com/Path"},
        {"https://example.com:1", "https://example.com:1"},
        {"https://example.com:65535/", "https://example.com:65535/"},
        {"", nullptr},
        {"   ", nullptr},
        {"example.com", nullptr},
        {"ftp://example.com", nullptr},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https://user@example.com", nullptr},
        {"https://user:secret@example.com", nullptr},
        {"https://:secret@example.com", nullptr},
        {"https://@example.com", nullptr},
        {"https://example.com:0", nullptr},
        {"https://example.com:70000", nullptr},
        {"https://", nullptr},
        {"https:///path", nullptr},
        {"https://exa mple.com", nullptr},
        {"https://example.com/a b", nullptr},
        {"https://example.com/a\u00A0b", nullptr},
        {"https://example.com/a\u3000b", nullptr},
        {"https://exa\u200Bmple.com", nullptr},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.link);
        const auto url = Configuration::webURL(QString::fromUtf8(item.link));
        if (item.address) {
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(url->toString(), QString::fromUtf8(item.address));
        } else {
            EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        }
    }
    EXPECT_FALSE(Configuration::webURL(QStringLiteral("https://a.b/") + QString(2037, 'c')));
}

TEST(GeneralAdvertisementConfiguration, BannerTextJoinsTitleAndMessageOnOneLine) {
    const struct {
        const char* title;
        const char* body;
        const char* expected;
    } cases[] = {
        {"  Sale  ", "First line\nsecond\t\tline  \n", "Sale \u00B7 First line second line"},
        {"", "  Only the message\r\nhere ", "Only the message here"},
        {"Title only", " \n ", "Title only"},
        {"A\u2028B", "C\u00A0\u00A0D\u0085E", "A B \u00B7 C D E"},
        {" ", "\n", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.expected);
        Configuration c;
        c.title = QString::fromUtf8(item.title);
        c.body = QString::fromUtf8(item.body);
        EXPECT_EQ(c.bannerText(), QString::fromUtf8(item.expected));
        EXPECT_EQ(c.hasContent(), !QString::fromUtf8(item.expected).isEmpty());
    }
}

class GeneralAdvertisementStoreTest : public ::testing::Test {
protected:
    void store(const QByteArray& bytes) {
        defaults.values.insert_or_assign(QString::fromLatin1(key), DefaultsValue(bytes));
    }
    std::optional<QByteArray> stored() const {
        const auto value = defaults.object(QString::fromLatin1(key));
        return value ? value->data() : std::nullopt;
    }
    static constexpr const char* key = GeneralAdvertisementStore::key;
    test::MemoryDefaults defaults;
    GeneralAdvertisementStore advertisements{defaults};
};

TEST_F(GeneralAdvertisementStoreTest, SavesSixMembersInOrderAndLoadsThemBackEqual) {
    EXPECT_EQ(advertisements.load(), Configuration());
    advertisements.save({});
    EXPECT_EQ(
        *stored(),
        QByteArray(
            R"({"title":"","body":"","link":"","bannerEnabled":false,"popupEnabled":false,"frequency":"manual"})"));
    EXPECT_EQ(advertisements.load(), Configuration());

    Configuration notice{QStringLiteral(" Title "),
                         QStringLiteral("Line\n") + outsideBMP,
                         QStringLiteral("https://example.com"),
                         true,
                         true,
                         Frequency::startupOnce};
    advertisements.save(notice);
    EXPECT_EQ(advertisements.load(), notice);
    EXPECT_TRUE(stored()->endsWith(R"("bannerEnabled":true,"popupEnabled":true,"frequency":"startupOnce"})"));
}

TEST_F(GeneralAdvertisementStoreTest, AnInvalidOrRefusedSaveWritesNothing) {
    store("previous");
    Configuration invalid;
    invalid.bannerEnabled = true;
    EXPECT_THROW(advertisements.save(invalid), GeneralAdvertisementError);
    EXPECT_EQ(*stored(), "previous");
    defaults.refusesWrites = true;
    EXPECT_THROW(advertisements.save({}), GeneralAdvertisementStoreError);
    EXPECT_EQ(*stored(), "previous");
}

TEST_F(GeneralAdvertisementStoreTest, DamagedDataReadsAsNoNoticeAndStaysStored) {
    const QByteArray valid =
        R"({"title":"T","body":"","link":"","bannerEnabled":true,"popupEnabled":false,"frequency":"manual"})";
    QByteArray padded = valid;
    padded.insert(1, QByteArray(GeneralAdvertisementStore::maximumStoredBytes + 1 - valid.size(), ' '));
    ASSERT_EQ(padded.size(), 80'001);
    QByteArray justFits = padded;
    justFits.remove(1, 1);
    const struct {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"valid", valid, true},
        {"80,000 bytes", justFits, true},
        {"unknown member ignored, order free",
         R"({"frequency":"manual","extra":[1],"popupEnabled":false,"bannerEnabled":true,"link":"","body":"","title":"T"})",
         true},
        {"80,001 bytes", padded, false},
        {"no frequency", R"({"title":"T","body":"","link":"","bannerEnabled":true,"popupEnabled":false})",
         false},
        {"unknown frequency",
         R"({"title":"T","body":"","link":"","bannerEnabled":true,"popupEnabled":false,"frequency":"daily"})",
         false},
        {"number for a switch",
         R"({"title":"T","body":"","link":"","bannerEnabled":1,"popupEnabled":false,"frequency":"manual"})",
         false},
        {"number for a title",
         R"({"title":5,"body":"","link":"","bannerEnabled":true,"popupEnabled":false,"frequency":"manual"})",
         false},
        {"null body",
         R"({"title":"T","body":null,"link":"","bannerEnabled":true,"popupEnabled":false,"frequency":"manual"})",
         false},
        {"an array", R"([1,2])", false},
        {"not JSON", "{\"title\":", false},
        {"too long a title",
         R"({"title":")" + QByteArray(257, 'a') +
             R"(","body":"","link":"","bannerEnabled":false,"popupEnabled":false,"frequency":"manual"})",
         false},
        {"invalid link",
         R"({"title":"T","body":"","link":"https://a b","bannerEnabled":false,"popupEnabled":false,"frequency":"manual"})",
         false},
        {"deep nesting", QByteArray(5000, '[') + QByteArray(5000, ']'), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        store(item.bytes);
        const Configuration loaded = advertisements.load();
        EXPECT_EQ(loaded.hasContent(), item.loads);
        EXPECT_EQ(*stored(), item.bytes); // never rewritten
    }
    // A value of another type under the key is no notice either.
    defaults.values.insert_or_assign(QString::fromLatin1(key), DefaultsValue(QString::fromLatin1(valid)));
    EXPECT_EQ(advertisements.load(), Configuration());
}

} // namespace
} // namespace zavo
