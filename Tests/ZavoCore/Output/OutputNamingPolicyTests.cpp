/*
 * Pins how a naming policy joins prefix, date, time and sequence into an output name, and how
 * safeComponent() turns free text into one path component. The first two tests call name() with
 * fixed local moments, the second while another default locale is set. The last one tests
 * safeComponent() alone.
 */
#include "Output/OutputNamingPolicy.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

// Takes local wall-clock time, so the expected digits do not depend on the machine's time zone.
Date localMoment(int year, int month, int day, int hour, int minute, int second) {
    return Date::fromQDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime));
}

} // namespace

TEST(OutputNamingPolicy, Names) {
    const Date moment = localMoment(2024, 1, 31, 9, 30, 5);
    // The flags switch on date, time and sequence, in this order. Sequences below 1 become 1, and
    // four digits are a minimum, so 10000 keeps five. An empty prefix yields to the base, but one
    // of spaces becomes Zavo.
    struct Case {
        OutputNamingPolicy policy;
        const char* base;
        std::int64_t sequence;
        const char* expected;
    } cases[] = {
        {{"Zavo", true, true, true}, "Shot", 7, "Zavo-20240131-093005-0007"},
        {{"Zavo", false, false, false}, "Shot", 7, "Zavo"},
        {{"", false, false, true}, "Shot", 0, "Shot-0001"},
        {{"   ", false, false, true}, "Shot", 1, "Zavo-0001"},
        {{"a/b:c\\d", false, true, false}, "Shot", 1, "a-b-c-d-093005"},
        {{"Zavo", false, false, true}, "", -5, "Zavo-0001"},
        {{"Zavo", false, false, true}, "", 42, "Zavo-0042"},
        {{"Zavo", false, false, true}, "", 10000, "Zavo-10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.policy.name(QString::fromUtf8(c.base), moment, c.sequence).toStdString(), c.expected);
    }
}

TEST(OutputNamingPolicy, DigitsIgnoreTheUserLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const OutputNamingPolicy policy{"Zavo", true, true, true};
    const QString name = policy.name("", localMoment(2024, 12, 1, 23, 5, 9), 3);
    // The default locale belongs to the whole process, so it goes back before anything is checked.
    QLocale::setDefault(saved);
    EXPECT_EQ(name.toStdString(), "Zavo-20241201-230509-0003");
}

TEST(OutputNamingPolicy, SafeComponent) {
    const QString cjk40 = QString(40, QChar(0x4E2D));
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB9\xF0\x9F\x87\xAD"); // one character, 8 bytes
    // The limit is 120 UTF-8 bytes: 40 ideographs of 3 bytes fill it, and so do 112 letters with
    // the 8-byte flag. After 113 letters the flag would end at 121, so it is dropped whole.
    struct Case {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"separators", "a/b:c\\d", "a-b-c-d"},
        {"tab and line feed", "a\tb\nc", "a-b-c"},
        {"surrounding spaces", "  Shot  ", "Shot"},
        {"only spaces", "   ", "Zavo"},
        {"empty", "", "Zavo"},
        {"parent", "..", "Zavo"},
        {"current", ".", "Zavo"},
        {"three dots", "...", "..."},
        {"200 letters", QString(200, QLatin1Char('x')), QString(120, QLatin1Char('x'))},
        {"CJK", cjk40 + cjk40, cjk40},
        {"flag kept whole", QString(112, QLatin1Char('x')) + flag, QString(112, QLatin1Char('x')) + flag},
        {"flag never split, later letters not taken", QString(113, QLatin1Char('x')) + flag + "y",
         QString(113, QLatin1Char('x'))},
        {"zero-width format character",
         QString::fromUtf8("a\xE2\x80\x8B"
                           "b"),
         "a-b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputNamingPolicy::safeComponent(c.input).toStdString(), c.expected.toStdString());
    }
}
