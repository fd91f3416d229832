#include "Kit/QtTextTranslations.h"
#include "KitTestSupport.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace zavo::test {
namespace {

class QtTextTranslationsTest : public KitTest {
protected:
    // What Qt's own Chinese catalogue calls a text of one of its classes (a standard button by default).
    static QString qtChinese(const char* text, const char* context = "QPlatformTheme") {
        QTranslator catalogue;
        EXPECT_TRUE(catalogue.load(QtTextTranslations::catalogueName(QStringLiteral("zh-Hans")),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            << "Qt's translations are missing: run scripts/setup";
        return catalogue.translate(context, text);
    }
    static QString shown(const QMessageBox& box, QMessageBox::StandardButton button) {
        return box.button(button)->text().remove(u'&');
    }
};

// Standard buttons speak the interface language in the table's words, and Qt's own words in English.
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
        {LocaleChoice::chinese, QMessageBox::Ok, QStringLiteral("确定")},
        {LocaleChoice::chinese, QMessageBox::Save, QStringLiteral("保存")},
        {LocaleChoice::chinese, QMessageBox::Discard, QStringLiteral("放弃")},
        // A standard button the table lacks takes Qt's catalogue.
        {LocaleChoice::chinese, QMessageBox::Ignore, qtChinese("Ignore")},
        // Back to English: nothing of another language stays installed.
        {LocaleChoice::english, QMessageBox::Cancel, QStringLiteral("Cancel")},
    };
    for (const Case& c : cases) {
        localizer().setChoice(c.language);
        texts.apply();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zavo"), QStringLiteral("-"), c.button);
        EXPECT_EQ(shown(box, c.button), c.expected) << c.expected.toStdString();
    }
}

// Qt's dialogs ask for their labels with an access key and a colon; the table answers the words it has
// (in Thai the colour dialog's channels, the file dialog's commands) and leaves the rest to Qt, whose
// catalogue, where there is one, wins over the table. Qt's own texts the program never shows itself
// (the file dialog's fields, columns and messages) have Thai of their own.
TEST_F(QtTextTranslationsTest, DialogLabelsTakeTheTablesWords) {
    QtTextTranslations texts(localizer());
    struct Case {
        LocaleChoice language;
        const char* context;
        const char* source;
        QString expected;
    };
    const Case cases[] = {
        {LocaleChoice::thai, "QColorDialog", "&Red:", QStringLiteral("สีแดง:")},
        {LocaleChoice::thai, "QColorDialog", "Bl&ue:", QStringLiteral("สีน้ำเงิน:")},
        {LocaleChoice::thai, "QFileDialog", "&Open", QStringLiteral("เปิด")},
        // Qt's file dialog texts, which Qt has no Thai for, come from the program's own table.
        {LocaleChoice::thai, "QFileDialog", "Look in:", QStringLiteral("มองหาใน:")},
        {LocaleChoice::thai, "QFileDialog", "File &name:", QStringLiteral("ชื่อไฟล์:")},
        {LocaleChoice::thai, "QFileSystemModel", "Date Modified", QStringLiteral("วันที่แก้ไข")},
        {LocaleChoice::thai, "QFileDialog",
         "%1\nFile not found.\nPlease verify the correct file name was given.",
         QStringLiteral("%1\nไม่พบไฟล์\nโปรดตรวจสอบว่าระบุชื่อไฟล์ถูกต้อง")},
        {LocaleChoice::chinese, "QFileSystemModel", "Date Modified",
         qtChinese("Date Modified", "QFileSystemModel")},
        // A link's type in the file list, not the program's keyboard shortcut.
        {LocaleChoice::thai, "QAbstractFileIconProvider", "Shortcut", QStringLiteral("ทางลัด")},
        {LocaleChoice::chinese, "QAbstractFileIconProvider", "Shortcut", QStringLiteral("快捷方式")},
        {LocaleChoice::english, "QFileDialog", "Look in:", QStringLiteral("Look in:")},
        {LocaleChoice::thai, "QColorDialog", ":", QStringLiteral(":")},
        {LocaleChoice::chinese, "QColorDialog", "&Red:", qtChinese("&Red:", "QColorDialog")},
        {LocaleChoice::english, "QColorDialog", "&Red:", QStringLiteral("&Red:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        localizer().setChoice(c.language);
        texts.apply();
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), c.expected);
    }
}

// Qt's own file dialog reads Thai throughout: its fields and the columns of its list, not only its buttons.
TEST_F(QtTextTranslationsTest, TheFileDialogSpeaksThai) {
    QtTextTranslations texts(localizer());
    localizer().setChoice(LocaleChoice::thai);
    texts.apply();
    QFileDialog dialog(nullptr, QStringLiteral("-"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto label = [&dialog](const char* name) {
        const auto* field = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        return field ? field->text().remove(u'&') : QStringLiteral("(missing)");
    };
    EXPECT_EQ(label("lookInLabel"), QStringLiteral("มองหาใน:"));
    EXPECT_EQ(label("fileNameLabel"), QStringLiteral("ชื่อไฟล์:"));
    EXPECT_EQ(label("fileTypeLabel"), QStringLiteral("ชนิดไฟล์:"));
    const auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    QStringList columns;
    for (int column = 0; column < 4; ++column)
        columns.append(model->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(columns, (QStringList{QStringLiteral("ชื่อ"), QStringLiteral("ขนาด"), QStringLiteral("ชนิด"),
                                    QStringLiteral("วันที่แก้ไข")}));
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
    EXPECT_EQ(shown(next, QMessageBox::Ok), QStringLiteral("确定"));
}

} // namespace
} // namespace zavo::test
