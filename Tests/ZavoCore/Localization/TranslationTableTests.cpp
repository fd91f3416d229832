/*
 * Guards the translation table, both the format its parser accepts and the texts in the data file.
 * The parser turns tab-separated bytes into entries of key, Chinese and Thai; most content tests
 * parse the file in the source tree, while the exact-text test looks entries up in the shared
 * table. One test ties the two together by comparing the compiled bytes with the file, so a build
 * with old data shows up there. An edit to the keys also has to update the pinned values: the
 * entry count, the key digest and the number of keys with an ellipsis, as far as each is affected.
 */
#include "Localization/TranslationTable.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

// The data file in the source tree, the one compiled into the program.
const QString dataFilePath =
    QStringLiteral(ZAVO_SOURCE_DIR "/Sources/ZavoCore/Localization/translations.tsv");

// Parses the file afresh on each call, so the content rules judge the file as it is now, even if
// the build still carries older data.
QList<TranslationEntry> tableOnDisk() {
    QFile file(dataFilePath);
    // ASSERT_TRUE cannot stand here, because it returns without a value and this function returns
    // a list. A file that does not open therefore records a failure and the test runs on with no
    // data.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << dataFilePath.toStdString();
    return TranslationTable::parse(file.readAll());
}

// The pointers refer to UTF-8 string literals; the test converts them with fromUtf8 before
// comparing.
struct QuotedEntry {
    const char* key;
    const char* chinese;
    const char* thai; // nullptr where only the Chinese text is fixed
};

// Texts that callers depend on exactly, or that carry the product name or a special form.
const QuotedEntry quotedEntries[] = {
    {"About Zavo", "关于Zavo", "เกี่ยวกับ Zavo"},
    {"Check updates…", "检查更新…", "ตรวจสอบอัปเดต…"},
    {"Settings…", "设置…", "การตั้งค่า…"},
    {"Hide Zavo", "隐藏Zavo", "ซ่อน Zavo"},
    {"Quit app", "退出应用", "ออกจากแอป"},
    {"File", "文件", "ไฟล์"},
    {"Edit", "编辑", "แก้ไข"},
    {"View", "查看", "มุมมอง"},
    {"Window", "窗口", "หน้าต่าง"},
    {"Help", "帮助", "ช่วยเหลือ"},
    {"Undo", "撤销", "เลิกทำ"},
    {"Redo", "重做", "ทำซ้ำ"},
    {"Cut", "剪切", "ตัด"},
    {"Copy", "复制", "คัดลอก"},
    {"Paste", "粘贴", "วาง"},
    {"Select all", "全选", "เลือกทั้งหมด"},
    {"Quit Zavo", "退出Zavo", "ออกจาก Zavo"},
    {"Welcome to Zavo", "欢迎使用Zavo", "ยินดีต้อนรับสู่ Zavo"},
    {"This project needs a newer version of Zavo.", "此工程需要更新版本的Zavo。",
     "โปรเจกต์นี้ต้องใช้ Zavo เวอร์ชันใหม่กว่า"},
    {"This link to {store} is a demonstration destination, not an upgrade page for Zavo.",
     "该{store}链接用于演示，不是“Zavo”的升级页面。",
     "ลิงก์ไปยัง {store} นี้ใช้สำหรับการสาธิต ไม่ใช่หน้าอัปเกรดของ Zavo"},
    {"Zavo does not run an application server. Screenshots, image editing and clipboard history are "
     "processed on this computer. The app does not proactively upload this content.",
     "“Zavo”没有运行应用服务器。截图、图片编辑和剪贴板历史均在这台电脑上处理，软件不会主动上传这些内容。",
     "Zavo ไม่มีเซิร์ฟเวอร์แอปพลิเคชัน ภาพหน้าจอ การแก้ไขรูปภาพ และประวัติคลิปบอร์ดประมวลผลบนคอมพิวเตอร์เครื่องนี้ "
     "แอปไม่อัปโหลดเนื้อหาเหล่านี้โดยอัตโนมัติ"},
    {"Launch at login is enabled in the app, but its autostart entry is switched off in the desktop's "
     "startup "
     "settings. Turn it on there or open the autostart folder.",
     "软件已开启开机自启动，但其自启动项已在桌面的启动设置中关闭。请在那里启用，或打开自启动文件夹。",
     "เปิดการเริ่มอัตโนมัติในแอปแล้ว แต่รายการเริ่มอัตโนมัติถูกปิดไว้ในการตั้งค่าการเริ่มต้นของเดสก์ท็อป "
     "โปรดเปิดรายการนั้นที่นั่นหรือเปิดโฟลเดอร์เริ่มอัตโนมัติ"},
    {"Choose Desktop, draw an arrow, switch to Operate, then capture. Screen capture needs no permission in "
     "an X11 session. Save .zavo to keep objects editable; export PNG/JPEG to share.",
     "进入桌面画出箭头，切换操作模式，再截图。在 X11 会话中截图无需任何权限；保存 .zavo 可继续编辑对象，导出 "
     "PNG/JPEG 用于分享。",
     "เลือกเดสก์ท็อป วาดลูกศร สลับไปใช้งานแอปด้านล่าง แล้วจับภาพ ในเซสชัน X11 การจับภาพหน้าจอไม่ต้องใช้สิทธิ์ใดๆ บันทึก .zavo "
     "เพื่อแก้ไขวัตถุต่อ หรือส่งออก PNG/JPEG เพื่อแบ่งปัน"},
    {"The update entry currently opens the Brimvale demo page. The official app link will replace it after "
     "release.",
     "更新入口现用于演示，将打开 Brimvale 商店页面；本产品上架后会替换为正式链接。",
     "ขณะนี้ปุ่มอัปเดตเปิดหน้าสาธิต Brimvale และจะเปลี่ยนเป็นลิงก์แอปจริงเมื่อเผยแพร่"},
    {"The screen could not be read for a screenshot. You can still edit local images.",
     "无法读取屏幕进行截图；仍可编辑本地图片。", "อ่านหน้าจอเพื่อจับภาพไม่ได้ คุณยังแก้ไขรูปภาพในเครื่องได้"},
    {"A screenshot is already in progress. Please wait.", "已有截图正在进行，请稍候。",
     "กำลังจับภาพหน้าจออยู่ โปรดรอสักครู่"},
    {"The capture target changed or is no longer available. Select it again.",
     "截图目标已变化或不可用，请重新选择。", "เป้าหมายการจับภาพเปลี่ยนไปหรือไม่พร้อมใช้งาน โปรดเลือกอีกครั้ง"},
    {"Screen capture timed out. Please try again.", "截图超时，请重试。",
     "การจับภาพหน้าจอหมดเวลา โปรดลองอีกครั้ง"},
    {"The screenshot could not be captured.", "未能取得截图，请重试。", "ไม่สามารถจับภาพหน้าจอได้ โปรดลองอีกครั้ง"},
    {"Press a combination with Super or Ctrl. Alt with an arrow or function key also works. Escape "
     "cancels; confirm to save.",
     "直接按下含 Super 或 Ctrl 的组合，也支持 Alt 加方向键或功能键。Esc 取消，确认后保存。",
     "กดปุ่มร่วมกับ Super หรือ Ctrl หรือใช้ Alt ร่วมกับปุ่มลูกศรหรือปุ่มฟังก์ชัน Esc ยกเลิก ยืนยันเพื่อบันทึก"},
    {"This shortcut is already assigned to another action.", "此快捷键已分配给另一个操作。",
     "ปุ่มลัดนี้ถูกกำหนดให้คำสั่งอื่นแล้ว"},
    {"The shortcut could not be registered.", "无法注册此快捷键。", "ลงทะเบียนปุ่มลัดนี้ไม่ได้"},
    {"Follow system", "跟随系统", "ตามระบบ"},
    {"Language", "界面语言", "ภาษา"},
    {"Automatic language detection", "自动检测语言", "ตรวจหาภาษาอัตโนมัติ"},
    {"Chinese + English", "简体中文 + 英文", "จีนตัวย่อ + อังกฤษ"},
    {"English", "英语", "ภาษาอังกฤษ"},
    {"Thai + English", "泰文 + 英文", "ไทย + อังกฤษ"},
    {"Changing the interface language never changes annotations or your input method.",
     "切换界面语言不会改写标注或改变输入法。", "การเปลี่ยนภาษาหน้าจอไม่เปลี่ยนคำอธิบายหรือวิธีป้อนข้อมูลของคุณ"},
    {"OK", "确定", "ตกลง"},
    {"Cancel", "取消", "ยกเลิก"},
    {"Close", "关闭", "ปิด"},
    {"Done", "完成", "เสร็จสิ้น"},
    {"Error", "错误", "ข้อผิดพลาด"},
    {"Retry", "重试", "ลองอีกครั้ง"},
    {"Unable to complete", "未能完成操作", "ดำเนินการไม่สำเร็จ"},
    {"Image quality must be between 1 and 100 percent.", "图片质量必须在 1% 到 100% 之间。",
     "คุณภาพภาพต้องอยู่ระหว่าง 1 ถึง 100 เปอร์เซ็นต์"},
    {"Arrows renumbered. Next number:", "箭头已重新编号，下一编号：", "กำหนดหมายเลขลูกศรใหม่แล้ว หมายเลขถัดไป:"},
    {"Recoverable arrows were renumbered. Next number:", "已重新编号可恢复的箭头，下一个编号：",
     "กำหนดหมายเลขลูกศรที่กู้คืนได้ใหม่แล้ว หมายเลขถัดไป:"},
    {"This shortcut is used by an app menu command:", "此快捷键已用于本应用菜单命令：",
     "ปุ่มลัดนี้ใช้กับคำสั่งเมนูของแอปแล้ว:"},
    {"The original project changed externally. Your work was saved in a conflict copy:",
     "原工程已被其他软件修改，你的工作已保存为冲突副本：",
     "โปรเจกต์ต้นฉบับถูกแก้ไขจากภายนอก งานของคุณบันทึกในสำเนาที่ขัดแย้งแล้ว:"},
    {"Store:", "商店：", "ร้านค้า:"},
    {"Store demo:", "商店跳转演示：", "สาธิตการเปิดร้านค้า:"},
    {"Capturing in", "截图倒计时", "จับภาพในอีก"},
    {"objects", "个对象", "วัตถุ"},
    {"seconds", "秒", "วินาที"},
    {"history steps", "条历史记录", "รายการประวัติ"},
    {"filled", "实心", "ทึบ"},
    {"outline", "线框", "เส้นขอบ"},
    {"double", "双向", "สองทิศทาง"},
    {"curve", "弧线", "เส้นโค้ง"},
    {"elbow", "折线", "เส้นหักมุม"},
    {"numbered", "编号箭头", "ลูกศรมีหมายเลข"},
    {"square", "方形", "สี่เหลี่ยม"},
    {"Native local build • Linux (X11)\nBundle: zavo.orvik.app\nLocal processing. No account or upload.",
     "原生本机构建 · Linux (X11)\n应用标识：zavo.orvik.app\n本机处理，无需账号或上传。",
     "แอปเนทีฟสำหรับเครื่องนี้ · Linux (X11)\nรหัสแอป: zavo.orvik.app\nประมวลผลในเครื่อง "
     "ไม่ต้องมีบัญชีหรืออัปโหลด"},
    {"Check updates", "检查更新", nullptr},
    {"Outline", "描边", nullptr},
};

} // namespace

TEST(TranslationTable, ParsesEscapesCommentsAndBlankLines) {
    // The doubled backslashes reach the parser as single ones, so `A\\nB` is a backslash and an n
    // in the data and becomes a real line break, while the plain `\t` between fields is the
    // separator. The first entry ends in CRLF and its `\r` must not end up in the Thai text; the
    // second has no line end at all.
    const auto entries = TranslationTable::parse("# comment\n\nA\\nB\tx\\ty\tz\\\\\r\nOK\t好\tตกลง");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (TranslationEntry{"A\nB", "x\ty", "z\\"}));
    EXPECT_EQ(entries[1], (TranslationEntry{"OK", QString::fromUtf8("好"), QString::fromUtf8("ตกลง")}));
}

TEST(TranslationTable, RejectsDefectsNamingTheLine) {
    struct Case {
        const char* data;
        const char* message;
    };
    const Case cases[] = {
        {"Close\t关闭\tปิด\nCopy\t复制\tคัดลอก\nClose\t关\tปิด\n",
         "translation table line 3: repeated key \"Close\" (first on line 1)"},
        {"Close\t关闭\n", "translation table line 1: expected three fields separated by tabs"},
        {"Copy\t复制\tคัดลอก\n\nClose\n", "translation table line 3: expected three fields separated by tabs"},
        {"Close\t\tปิด\n", "translation table line 1: empty field"},
        {"Close\t关闭\tปิด\textra\n", "translation table line 1: expected three fields separated by tabs"},
        {"# c\nClose\tปิด\t\n", "translation table line 2: empty field"},
        {"Close\t关闭\tปิด\\q\n", "translation table line 1: unknown escape \\q"},
        {"Close\t关闭\tปิด\\", "translation table line 1: a backslash ends a field"},
        {"Close\t\xff\tปิด\n", "translation table line 1: the text is not valid UTF-8"},
    };
    // The whole message is compared, so its wording and the line number are both part of what a
    // change to the parser has to keep.
    for (const auto& c : cases)
        EXPECT_EQ(test::messageOf<TranslationTableError>([&] { TranslationTable::parse(c.data); }), c.message)
            << c.data;
}

TEST(TranslationTable, CompiledTableIsTheDataFile) {
    QFile file(dataFilePath);
    // Stops here when the file cannot be opened; otherwise the comparison below would ask for a
    // rebuild that could not help.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // EXPECT_TRUE around the comparison keeps a mismatch short, where EXPECT_EQ would print the
    // bytes of both tables.
    EXPECT_TRUE(file.readAll() == TranslationTable::compiledData()) << "rebuild after editing the data file";
    // The shared table must hold as many entries as the file, so none may be dropped while it is
    // built.
    EXPECT_EQ(TranslationTable::shared().size(), tableOnDisk().size());
}

// Keys are what the code writes; a translator editing a key by accident would silently leave that
// text untranslated, so the ordered key list is pinned. Change the digest only together with the code
// that shows the texts.
TEST(TranslationTable, KeysAreTheInterfaceTexts) {
    const auto entries = tableOnDisk();
    EXPECT_EQ(entries.size(), 1451);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QSet<QString> keys;
    // The keys go into the digest in file order, so moving an entry changes it as much as
    // rewording a key does. The translations stay out, so correcting one leaves the digest alone.
    for (const auto& entry : entries) {
        digest.addData(entry.key.toUtf8());
        // The zero byte marks where a key ends: without it the keys "ab", "c" and "a", "bc" would
        // give the same digest. The length is passed because a view of the bare literal would stop
        // at the zero and be empty.
        digest.addData(QByteArrayView("\0", 1));
        keys.insert(entry.key);
    }
    EXPECT_EQ(keys.size(), entries.size());
    EXPECT_EQ(digest.result().toHex().toStdString(),
              "ab772dc0523dfa9470c90f7b3b37ddaef24aeabfee7f01bb5d4b580ad0023831");
    // The two ends are also named in plain text, as a changed digest says nothing about where the
    // list differs.
    EXPECT_EQ(entries.first().key, "An update is available");
    EXPECT_EQ(entries.last().key,
              "Zavo is not allowed to use this file or folder. Check its permissions and try again.");
}

TEST(TranslationTable, QuotedTextsAreExact) {
    const auto& table = TranslationTable::shared();
    for (const auto& quoted : quotedEntries) {
        const auto* entry = table.find(QString::fromUtf8(quoted.key));
        // The pointer is dereferenced below, so a missing key has to end the test here; the quoted
        // texts after it are then not checked in that run.
        ASSERT_NE(entry, nullptr) << quoted.key;
        EXPECT_EQ(entry->chinese, QString::fromUtf8(quoted.chinese)) << quoted.key;
        // A null Thai text means it is free to change. Without this check fromUtf8 would turn the
        // null into an empty string, which no entry can match, since the parser refuses empty
        // fields.
        if (quoted.thai) {
            EXPECT_EQ(entry->thai, QString::fromUtf8(quoted.thai)) << quoted.key;
        }
    }
}

TEST(TranslationTable, EveryEntryKeepsTheWritingRules) {
    const auto entries = tableOnDisk();
    const QString ellipsis = QString::fromUtf8("…");
    // The only entry whose Chinese text has a percent sign; its key and its Thai text spell the
    // word out.
    const QString percentText = QStringLiteral("Image quality must be between 1 and 100 percent.");
    // Only these keys may have a Thai text equal to the key. The check below works both ways:
    // another entry left in English fails, and so does one of these once it gets a translation of
    // its own.
    const QSet<QString> thaiAsKey{"X (px)", "Y (px)"};
    const QString storePlaceholder = QStringLiteral("{store}");
    int ellipsisKeys = 0;
    for (const auto& e : entries) {
        const std::string key = e.key.toStdString();
        for (const QString& text : {e.key, e.chinese, e.thai}) {
            // Strings compare by code unit, so a key in decomposed form would look right on screen
            // and still differ from the composed text in the code.
            EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << key;
            // The ellipsis is the single character "…". A lookup with three dots misses its entry,
            // so the table must not mix the two spellings.
            EXPECT_FALSE(text.contains(QStringLiteral("..."))) << key;
            // No text carries its own outer space, so code that joins one to a number has to add
            // it: "个对象" is shown as "1 个对象".
            EXPECT_EQ(text, text.trimmed()) << key;
            // A translation breaks into as many lines as its key; the text about the native build
            // has two line breaks in each language.
            EXPECT_EQ(text.count('\n'), e.key.count('\n')) << key;
            // Keys are named as this desktop's keyboards print them: Ctrl, Alt, Shift and Super.
            static const QRegularExpression otherKeys(
                QStringLiteral("\\b(Command|Option|Cmd|Control)\\b|[⌘⌥⇧⌃]"));
            EXPECT_FALSE(text.contains(otherKeys)) << key;
        }
        if (e.key.contains(ellipsis)) {
            // Counted for the total checked at the end, which notices a key that gains or loses
            // its ellipsis.
            ++ellipsisKeys;
            EXPECT_TRUE(e.chinese.contains(ellipsis) && e.thai.contains(ellipsis)) << key;
        }
        EXPECT_NE(e.chinese, e.key) << key;
        EXPECT_EQ(e.thai == e.key, thaiAsKey.contains(e.key)) << key;
        // Thai sentences end without a full stop.
        EXPECT_FALSE(e.thai.endsWith('.')) << key;
        EXPECT_FALSE(e.key.contains('%') || e.thai.contains('%')) << key;
        // Compares two truth values, so the sign is required in that one entry and refused in the
        // others.
        EXPECT_EQ(e.chinese.contains('%'), e.key == percentText) << key;
        // The one placeholder, for the store's name, stands in every language where the key has it.
        EXPECT_EQ(e.chinese.contains(storePlaceholder), e.key.contains(storePlaceholder)) << key;
        EXPECT_EQ(e.thai.contains(storePlaceholder), e.key.contains(storePlaceholder)) << key;
        // Catches a misspelt placeholder: "{shop}" has one brace but no "{store}", so 1 is
        // compared with 0 and fails.
        for (const QString& text : {e.key, e.chinese, e.thai})
            EXPECT_EQ(text.count(u'{'), text.count(storePlaceholder)) << key;
        if (e.key.contains(QStringLiteral("Zavo"))) {
            EXPECT_TRUE(e.chinese.contains(QStringLiteral("Zavo")) && e.thai.contains(QStringLiteral("Zavo")))
                << key;
        }
        // Chinese sentences take full-width punctuation; a comma may still group the digits of a number.
        static const QRegularExpression halfWidth(QStringLiteral("(?<!\\d),|,(?!\\d)|[;?!]"));
        // "1,000" passes because its comma has a digit on both sides; "a,b" fails, and so does
        // "1,a", since a non-digit on either side is enough.
        EXPECT_FALSE(e.chinese.contains(halfWidth)) << key;
        // The full stop and the colon are checked only at the end, because names such as ".zavo"
        // need a full stop inside the text.
        EXPECT_FALSE(e.chinese.endsWith('.') || e.chinese.endsWith(':')) << key;
    }
    // Update this number when a key with an ellipsis is added or removed.
    EXPECT_EQ(ellipsisKeys, 79);
}

// The Chinese texts use the words of a Linux desktop's own Chinese (its buttons, its mouse and its
// menus), not those of another platform's: a user reads them beside the desktop's own dialogs.
TEST(TranslationTable, ChineseSpeaksTheLinuxDesktopsWords) {
    struct Foreign {
        const char* word;
        // Never searched for; it appears in the failure message as the word to use instead.
        const char* desktopWord;
    };
    const Foreign foreign[] = {
        {"点按", "点击"}, {"轻点", "点击"},     {"连按两次", "双击"},   {"偏好设置", "首选项"},
        {"拷贝", "复制"}, {"废纸篓", "回收站"}, {"访达", "文件管理器"},
    };
    for (const auto& e : tableOnDisk()) {
        // The search is for a substring, so a longer phrase that merely contains one of these
        // words fails as well.
        for (const Foreign& word : foreign)
            EXPECT_FALSE(e.chinese.contains(QString::fromUtf8(word.word)))
                << e.key.toStdString() << ": " << word.desktopWord;
    }
}
