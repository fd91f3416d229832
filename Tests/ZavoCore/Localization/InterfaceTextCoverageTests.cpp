#include "Localization/TranslationTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

// Calls whose first argument is a text the user reads: the localizer's entry points, and the helpers
// and widget setters that title a control, window, menu item or message with an English key.
const char* const shownTextCalls[] = {
    "tr",
    "localized",
    "translated",
    "translate",
    "string",
    "text",
    "toast",
    "report",
    "ask",
    "commandTextButton",
    "commandIconButton",
    "commandPrimaryButton",
    "ActionButton",
    "button",
    "iconButton",
    "command",
    "item",
    "ActionMenuItem",
    "addAction",
    "addMenu",
    "QMenu",
    "SettingsToggle",
    "checkbox",
    "QCheckBox",
    "QPushButton",
    "QLabel",
    "label",
    "smallLabel",
    "heading",
    "note",
    "section",
    "productSection",
    "productSettingsPanel",
    "row",
    "numberRow",
    "card",
    "captureSettingsGroup",
    "setWindowTitle",
    "setTitle",
    "setText",
    "setInformativeText",
    "setToolTip",
    "setCommandToolTip",
    "setAccessibleName",
    "setPlaceholderText",
    "setUnavailableReason",
    "setCommandDisplayKey",
    "setFeedback",
    "setStatus",
    "showStatus",
    "showStatusKey",
    "showState",
    "showFeedback",
    "showError",
    "beginOperation",
};

// Shown as written in every language: the product name alone or before a title, a unit, and the
// version prefix of the release history.
const QSet<QString> shownAsWritten{"Zavo", QStringLiteral("Zavo · "), "MB", "V."};

// The folders whose code puts text on screen.
const char* const interfaceFolders[] = {"Sources/Zavo", "Sources/ZavoPlatform", "share-extension"};

// The text of one C++ string literal's body, its escapes resolved.
QString literalText(QStringView body) {
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            text.append(body[i]);
            continue;
        }
        const QChar escaped = body[++i];
        if (escaped == u'n')
            text.append(u'\n');
        else if (escaped == u't')
            text.append(u'\t');
        else if (escaped == u'u' && i + 4 < body.size()) {
            text.append(QChar(body.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
        } else
            text.append(escaped);
    }
    return text;
}

struct ShownText {
    QString file;
    QString text;
};

// Every text the sources under `folders` give to one of `calls` as its first argument, written as one
// or more adjacent string literals (alone or inside QStringLiteral, fromUtf8 or fromLatin1).
QList<ShownText> shownTexts(const QString& root, const QStringList& folders, const QStringList& calls) {
    static const QString literal = QStringLiteral(R"("(?:[^"\\\n]|\\.)*")");
    const QRegularExpression call(
        QStringLiteral(R"((?<![\w])(?:%1)\(\s*(?:(?:QStringLiteral|QString::fromUtf8|QString::fromLatin1|)"
                       R"(QLatin1String|tr|localized|translated)\(\s*)*((?:%2\s*)+))")
            .arg(calls.join(u'|'), literal));
    const QRegularExpression piece(literal);
    QList<ShownText> found;
    for (const QString& folder : folders) {
        QDirIterator files(root + u'/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = call.globalMatch(source); match.hasNext();) {
                const QString literals = match.next().captured(1);
                QString text;
                for (auto part = piece.globalMatch(literals); part.hasNext();) {
                    const QString quoted = part.next().captured();
                    text += literalText(QStringView(quoted).sliced(1, quoted.size() - 2));
                }
                found.append({path.mid(root.size() + 1), text});
            }
        }
    }
    return found;
}

// The texts of `shown` that start like a sentence or a title and have no entry in `table`, as
// "file: text" lines.
QStringList untranslated(const QList<ShownText>& shown, const TranslationTable& table) {
    static const QRegularExpression title(QStringLiteral("^[A-Z]"));
    QStringList missing;
    for (const ShownText& entry : shown)
        if (title.match(entry.text).hasMatch() && !shownAsWritten.contains(entry.text) &&
            !table.find(entry.text))
            missing.append(entry.file + QStringLiteral(": \"") + entry.text + u'"');
    missing.removeDuplicates();
    return missing;
}

// Names of another system, its maker, its settings panes, stores, file manager and permissions, as the
// table writes them in each language: X11 has none of them, so no text the program shows may speak of
// them. English words match whole. "Dock" alone is this program's own docking of a toolbar in English,
// which the other languages translate; left in Latin letters there, it can only be the other system's bar.
struct OtherPlatformWord {
    const char* word;
    bool translationsOnly;
};
const OtherPlatformWord otherPlatformWords[] = {
    {"Apple", false},
    {"Mac", false},
    {"macOS", false},
    {"DMG", false},
    {"App Store", false},
    {"Finder", false},
    {"the Dock", false},
    {"Dock", true},
    {"System Settings", false},
    {"Privacy & Security", false},
    {"Screen Recording", false},
    {"screen recording permission", false},
    {"Screen recording permission", false},
    {"Recycle bin", false},
    {"recycle bin", false},
    {"APP", false},
    {"访达", false},
    {"程序坞", false},
    {"系统设置", false},
    {"隐私与安全性", false},
    {"屏幕录制", false},
    {"การตั้งค่าระบบ", false},
    {"ความเป็นส่วนตัวและความปลอดภัย", false},
    {"การบันทึกหน้าจอ", false},
};

// Every line of table data holding one of otherPlatformWords, as "line N: word: line".
QStringList linesWithOtherPlatformWords(QByteArrayView data) {
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> built;
        for (const OtherPlatformWord& entry : otherPlatformWords) {
            const QString text = QString::fromUtf8(entry.word);
            const QString escaped = QRegularExpression::escape(text);
            // Thai and Chinese have no spaces between words, so only Latin words get boundaries, and
            // only Latin letters end them: Chinese writes "在Dock中".
            built.append(
                QRegularExpression(text.front().unicode() < 0x80
                                       ? QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])").arg(escaped)
                                       : escaped));
        }
        return built;
    }();
    QStringList found;
    const QStringList lines = QString::fromUtf8(data).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(u'#'))
            continue;
        const qsizetype keyEnd = lines[i].indexOf(u'\t');
        const QString translations = keyEnd < 0 ? QString() : lines[i].mid(keyEnd + 1);
        for (qsizetype w = 0; w < patterns.size(); ++w) {
            const OtherPlatformWord& entry = otherPlatformWords[w];
            if ((entry.translationsOnly ? translations : lines[i]).contains(patterns[w]))
                found.append(QStringLiteral("line %1: %2: %3")
                                 .arg(i + 1)
                                 .arg(QString::fromUtf8(entry.word), lines[i]));
        }
    }
    return found;
}

QStringList callNames() {
    QStringList names;
    for (const char* name : shownTextCalls)
        names.append(QString::fromLatin1(name));
    return names;
}

} // namespace

// A text the code shows but the table lacks reaches Chinese and Thai users in English.
TEST(InterfaceTextCoverage, EveryShownTextHasChineseAndThai) {
    QStringList folders;
    for (const char* folder : interfaceFolders)
        folders.append(QString::fromLatin1(folder));
    const QList<ShownText> shown = shownTexts(QStringLiteral(ZAVO_SOURCE_DIR), folders, callNames());
    // The scan itself still finds what it looks for.
    EXPECT_GT(shown.size(), 1000);
    const QStringList missing = untranslated(shown, TranslationTable::shared());
    EXPECT_TRUE(missing.isEmpty()) << "texts without a translation entry:\n"
                                   << missing.join(u'\n').toStdString();
}

// The scan reads the forms the code writes texts in, and names the file of a text it cannot find.
TEST(InterfaceTextCoverage, ScanReadsEveryFormOfLiteral) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("ui/Panel"));
    QFile file(root.path() + QStringLiteral("/ui/Panel/Panel.cpp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(
        auto* a = commandTextButton(QStringLiteral("Close"), QStringLiteral("xmark"), [] {});
        window->setWindowTitle(tr(QStringLiteral("Open the "
                                                 "folder")));
        label->setText(localizer.string(QStringLiteral("Arrows \u00b7 keys\nNext")));
        menu->addAction("Copy");
        note(QString::fromUtf8("Ends with…"));
        setObjectName(QStringLiteral("Not shown"));
        heading(QStringLiteral("Zavo"));
        item(QStringLiteral("capture-region"));
    )");
    file.close();
    const QList<ShownText> shown = shownTexts(root.path(), {QStringLiteral("ui")}, callNames());
    QStringList texts;
    for (const ShownText& entry : shown) {
        EXPECT_EQ(entry.file, QStringLiteral("ui/Panel/Panel.cpp"));
        texts.append(entry.text);
    }
    EXPECT_EQ(texts, (QStringList{"Close", "Open the folder", QStringLiteral("Arrows · keys\nNext"), "Copy",
                                  QStringLiteral("Ends with…"), "Zavo", "capture-region"}));
    const TranslationTable table(TranslationTable::parse("Close\t关闭\tปิด\nCopy\t复制\tคัดลอก\n"));
    EXPECT_EQ(untranslated(shown, table),
              (QStringList{QStringLiteral("ui/Panel/Panel.cpp: \"Open the folder\""),
                           QStringLiteral("ui/Panel/Panel.cpp: \"Arrows · keys\nNext\""),
                           QStringLiteral("ui/Panel/Panel.cpp: \"Ends with…\"")}));
}

// The table holds only texts the program shows, so a word of another system anywhere in it reaches the
// user; the check names the line to mend.
TEST(InterfaceTextCoverage, NoTextSpeaksOfAnotherSystem) {
    const QStringList found = linesWithOtherPlatformWords(TranslationTable::compiledData());
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();

    const QByteArray sample = QStringLiteral("# Dock, the Dock, macOS\n"
                                             "Dock to edge\t停靠到边缘\tยึดกับขอบ\n"
                                             "Open the Finder\t打开 Finder\tเปิด Finder\n"
                                             "Machine\t机器\tเครื่อง\n"
                                             "Enable it\t请前往系统设置\tเปิดในการตั้งค่าระบบ\n"
                                             "Macro on this Mac\t宏\tมาโคร\n"
                                             "Show in folder\t在访达和Dock中显示\tแสดงใน Dock\n"
                                             "Share it\t使用 Apple 分享\tแบ่งปันผ่าน Apple\n")
                                  .toUtf8();
    EXPECT_EQ(linesWithOtherPlatformWords(sample),
              (QStringList{QStringLiteral("line 3: Finder: Open the Finder\t打开 Finder\tเปิด Finder"),
                           QStringLiteral("line 5: 系统设置: Enable it\t请前往系统设置\tเปิดในการตั้งค่าระบบ"),
                           QStringLiteral("line 5: การตั้งค่าระบบ: Enable it\t请前往系统设置\tเปิดในการตั้งค่าระบบ"),
                           QStringLiteral("line 6: Mac: Macro on this Mac\t宏\tมาโคร"),
                           QStringLiteral("line 7: Dock: Show in folder\t在访达和Dock中显示\tแสดงใน Dock"),
                           QStringLiteral("line 7: 访达: Show in folder\t在访达和Dock中显示\tแสดงใน Dock"),
                           QStringLiteral("line 8: Apple: Share it\t使用 Apple 分享\tแบ่งปันผ่าน Apple")}));
}
