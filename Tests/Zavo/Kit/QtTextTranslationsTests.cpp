#include "Kit/QtTextTranslations.h"
#include "KitTestSupport.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace zavo::test {
namespace {

class QtTextTranslationsTest : public KitTest {
protected:
    // What Qt's own Chinese catalogue calls a standard button.
    static QString qtChinese(const char* text) {
        QTranslator catalogue;
        EXPECT_TRUE(catalogue.load(QtTextTranslations::catalogueName(QStringLiteral("zh-Hans")),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            << "Qt's translations are missing: run scripts/setup";
        return catalogue.translate("QPlatformTheme", text);
    }
    static QString shown(const QMessageBox& box, QMessageBox::StandardButton button) {
        return box.button(button)->text().remove(u'&');
    }
};

// Standard buttons speak the interface language: Qt's catalogue where Qt ships one, the table's texts
// for Thai, which Qt lacks, and Qt's own words in English.
TEST_F(QtTextTranslationsTest, StandardButtonsSpeakTheInterfaceLanguage) {
    QtTextTranslations texts(localizer());
    struct Case {
        LocaleChoice language;
        QMessageBox::StandardButton button;
        QString expected;
    };
    const Case cases[] = {
        {LocaleChoice::english, QMessageBox::Ok, QStringLiteral("OK")},
        {LocaleChoice::english, QMessageBox::Discard, QStringLiteral("Discard")},
        {LocaleChoice::thai, QMessageBox::Ok, QStringLiteral("ตกลง")},
        {LocaleChoice::thai, QMessageBox::Cancel, QStringLiteral("ยกเลิก")},
        {LocaleChoice::thai, QMessageBox::Save, QStringLiteral("บันทึก")},
        {LocaleChoice::thai, QMessageBox::Discard, QStringLiteral("ละทิ้ง")},
        {LocaleChoice::chinese, QMessageBox::Ok, qtChinese("OK")},
        {LocaleChoice::chinese, QMessageBox::Save, qtChinese("Save")},
        {LocaleChoice::chinese, QMessageBox::Discard, qtChinese("Discard")},
        // Back to English: nothing of another language stays installed.
        {LocaleChoice::english, QMessageBox::Cancel, QStringLiteral("Cancel")},
    };
    for (const Case& c : cases) {
        localizer().setChoice(c.language);
        texts.apply();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zavo"), QStringLiteral("-"), c.button);
        EXPECT_EQ(shown(box, c.button), c.expected) << c.expected.toStdString();
        if (c.language == LocaleChoice::chinese) {
            // Qt's own words win over the table's where Qt has them.
            EXPECT_FALSE(c.expected.isEmpty());
            EXPECT_NE(c.expected, localizer().string(QStringLiteral("OK")));
        }
    }
}

// An alert open while the language changes stays whole in the language it opened in; the next alert
// speaks the new one.
TEST_F(QtTextTranslationsTest, AnOpenAlertKeepsItsLanguage) {
    QtTextTranslations texts(localizer());
    localizer().setChoice(LocaleChoice::thai);
    texts.apply();
    QMessageBox open(QMessageBox::Warning, QStringLiteral("Zavo"),
                     localizer().string(QStringLiteral("Unable to complete")),
                     QMessageBox::Ok | QMessageBox::Cancel);
    open.setAttribute(Qt::WA_DontShowOnScreen);
    open.show();
    localizer().setChoice(LocaleChoice::chinese);
    texts.apply();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(open.text(), QStringLiteral("ดำเนินการไม่สำเร็จ"));
    EXPECT_EQ(shown(open, QMessageBox::Ok), QStringLiteral("ตกลง"));
    EXPECT_EQ(shown(open, QMessageBox::Cancel), QStringLiteral("ยกเลิก"));
    open.close();

    QMessageBox next(QMessageBox::Warning, QStringLiteral("Zavo"), QStringLiteral("-"), QMessageBox::Ok);
    EXPECT_EQ(shown(next, QMessageBox::Ok), qtChinese("OK"));
}

} // namespace
} // namespace zavo::test
