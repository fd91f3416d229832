#include "Document/InkStyle.h"
#include "Rendering/FontAliases.h"
#include "Rendering/TextLayout.h"

#include <QFile>
#include <QFontDatabase>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace zavo {
namespace {

const QString probeFamily = QStringLiteral("Zavo Probe Face");

// An installed face renamed to a family nothing else on the machine has: its name table is replaced by
// one naming `family`, appended at the end of the file, where the table directory now points.
QByteArray
renamedFace(const QString& family,
            const QString& path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray font = file.readAll();
    const auto u16 = [](QByteArray& out, quint16 v) {
        out.append(char(v >> 8)).append(char(v & 0xff));
    };
    QByteArray strings;
    QByteArray records;
    const QList<QPair<quint16, QString>> names{
        {1, family}, {2, QStringLiteral("Book")}, {4, family}, {6, QString(family).remove(' ')}};
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (QChar c : text)
            u16(utf16, c.unicode());
        for (quint16 v :
             {quint16(3), quint16(1), quint16(0x409), id, quint16(utf16.size()), quint16(strings.size())})
            u16(records, v);
        strings += utf16;
    }
    QByteArray table;
    u16(table, 0);
    u16(table, quint16(names.size()));
    u16(table, quint16(6 + records.size()));
    table += records + strings;
    while (table.size() % 4)
        table.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4)
        sum += qFromBigEndian<quint32>(table.constData() + i);

    while (font.size() % 4)
        font.append('\0');
    const quint16 tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (quint16 t = 0; t < tables; ++t) {
        char* record = font.data() + 12 + 16 * t;
        if (QByteArray(record, 4) != "name")
            continue;
        qToBigEndian<quint32>(sum, record + 4);
        qToBigEndian<quint32>(quint32(font.size()), record + 8);
        qToBigEndian<quint32>(quint32(table.size()), record + 12);
        return font + table;
    }
    return {};
}

// The answer for a stored name follows the application's fonts as they are added and removed, though
// answers are remembered between lookups.
TEST(FontAliases, FollowsApplicationFontsAddedAndRemoved) {
    const QByteArray face = renamedFace(probeFamily);
    ASSERT_FALSE(face.isEmpty());
    InkStyle style(InkColor::blue(), 2, 20, false, probeFamily);

    const fonts::Face before = fonts::faceFor(probeFamily);
    EXPECT_TRUE(before.system) << "the family is not installed yet";
    EXPECT_NE(style.font().families().value(0), probeFamily);

    const int added = QFontDatabase::addApplicationFontFromData(face);
    ASSERT_GE(added, 0);
    ASSERT_TRUE(QFontDatabase::applicationFontFamilies(added).contains(probeFamily));
    const fonts::Face installed = fonts::faceFor(probeFamily);
    EXPECT_FALSE(installed.system);
    EXPECT_EQ(installed.families.value(0), probeFamily);
    EXPECT_EQ(style.font().families().value(0), probeFamily);

    ASSERT_TRUE(QFontDatabase::removeApplicationFont(added));
    EXPECT_TRUE(fonts::faceFor(probeFamily).system);
    EXPECT_NE(style.font().families().value(0), probeFamily);
}

// Outlined text in `family`, as a text mark draws it.
QImage outlinedText(const QString& family) {
    InkStyle style(InkColor::blue(), 2, 40, true, family);
    QImage image(240, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextAttributes attributes = TextLayout::attributes(style);
    EXPECT_TRUE(attributes.strokeColor.has_value());
    TextLayout::draw(painter, QStringLiteral("Rag"), attributes, Rect(4, 4, 232, 72));
    return image;
}

// Glyph outlines are remembered by the font's names; an application font that takes the place of another
// under the same name draws its own glyphs, not the outlines remembered for the one before.
TEST(FontAliases, OutlinedTextFollowsAnApplicationFontReplacedUnderTheSameName) {
    const QString family = QStringLiteral("Zavo Probe Outline");
    const QByteArray sans = renamedFace(family);
    const QByteArray serif =
        renamedFace(family, QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    ASSERT_FALSE(sans.isEmpty());
    ASSERT_FALSE(serif.isEmpty());

    const int first = QFontDatabase::addApplicationFontFromData(sans);
    ASSERT_GE(first, 0);
    const QImage drawnInSans = outlinedText(family);
    EXPECT_EQ(outlinedText(family), drawnInSans) << "the same glyphs draw the same";
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(first));

    const int second = QFontDatabase::addApplicationFontFromData(serif);
    ASSERT_GE(second, 0);
    const QImage drawnInSerif = outlinedText(family);
    // The same face under a name never drawn before: what the replacing face draws when nothing of the
    // face it replaced is remembered.
    const QString fresh = QStringLiteral("Zavo Probe Fresh");
    const int third = QFontDatabase::addApplicationFontFromData(
        renamedFace(fresh, QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")));
    ASSERT_GE(third, 0);
    const QImage serifAsNew = outlinedText(fresh);
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(second));
    ASSERT_TRUE(QFontDatabase::removeApplicationFont(third));
    EXPECT_NE(drawnInSerif, drawnInSans);
    EXPECT_EQ(drawnInSerif, serifAsNew);
}

// Rendering threads ask at the same time as the window's thread; each gets the answer for its own name.
TEST(FontAliases, LookupsFromSeveralThreadsAgree) {
    const QStringList names{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Helvetica-Bold"),
                            QStringLiteral("No Such Family Here"), QString()};
    std::vector<QFuture<bool>> runs;
    for (int t = 0; t < 8; ++t)
        runs.push_back(QtConcurrent::run([names] {
            for (int round = 0; round < 200; ++round)
                for (const QString& name : names) {
                    const fonts::Face face = fonts::faceFor(name);
                    const bool right =
                        name == QLatin1String("DejaVu Sans Mono")
                            ? !face.system && face.families.value(0) == name
                        : name == QLatin1String("Helvetica-Bold")
                            ? face.bold && face.families.value(0) == QLatin1String("DejaVu Sans")
                            : face.system;
                    if (!right)
                        return false;
                }
            return true;
        }));
    for (QFuture<bool>& run : runs)
        EXPECT_TRUE(run.result());
}

} // namespace
} // namespace zavo
