#pragma once

// Pages of rendered text in the scripts the recogniser reads, drawn with the system's own fonts, and
// captures of real windows kept as files: each page knows its true text, so a reading can be scored by
// its character error rate.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zavo::bench {

struct CorpusPage {
    // The language group the page is scored under ("Chinese", "Thai", ...).
    QString language;
    // What tells this page apart from the others of its language: font, size, margins, colours, format.
    QString name;
    // The recogniser's language codes the page is read with, as the language pop-up sets them.
    QStringList codes;
    // The same languages as the engine names them, joined: "chi_sim+eng".
    QString engineLanguages;
    QString text;
    QImage image;
    // The file the page was read from, as the command is given it; empty for a rendered page.
    QString file;
};

struct PageStyle {
    QString family;
    int pixelSize = 28;
    // Tight margins leave a few pixels around the text, as a selection drawn close around it does.
    bool tightMargins = false;
    bool lightOnDark = false;
    // Grey8 for an 8-bit grey screenshot, else RGB32.
    QImage::Format format = QImage::Format_RGB32;
    // The image's width when it is a fixed one, as a screenshot of a window has, unless the text and
    // its margins need more.
    int width = 0;
};

// Lines drawn one under another at 1.5 times the font's line height, as a screen shows them.
inline QImage renderPage(const QStringList& lines, const PageStyle& style) {
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    const QFontMetrics metrics(font);
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int margin = style.tightMargins ? 3 : style.pixelSize;
    const int lineHeight = style.tightMargins ? metrics.height() * 5 / 4 : metrics.height() * 3 / 2;
    const int height = 2 * margin + lineHeight * (static_cast<int>(lines.size()) - 1) + metrics.height();
    QImage image(std::max(style.width, textWidth + 2 * margin), height, QImage::Format_RGB32);
    const QColor paper = style.lightOnDark ? QColor(40, 44, 52) : QColor(250, 250, 250);
    const QColor ink = style.lightOnDark ? QColor(220, 223, 228) : QColor(24, 24, 24);
    image.fill(paper);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(ink);
        int y = margin + metrics.ascent();
        for (const QString& line : lines) {
            painter.drawText(margin, y, line);
            y += lineHeight;
        }
    }
    return style.format == QImage::Format_RGB32 ? image : image.convertToFormat(style.format);
}

// A dialog as a screenshot shows it: a title bar, a row of tabs, a label over a field, a note and two
// buttons, in several sizes and colours on a grey window. Texts that share a row are one line.
inline CorpusPage interfacePage() {
    QImage image(640, 300, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    auto text = [&](int x, int y, int size, bool bold, const QColor& colour, const QString& words) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(size);
        font.setBold(bold);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(x, y, words);
    };
    painter.fillRect(0, 0, 640, 34, QColor(52, 56, 64));
    text(16, 23, 15, true, QColor(240, 240, 240), QStringLiteral("Export Settings"));
    painter.fillRect(16, 48, 100, 26, QColor(0, 110, 220));
    text(32, 66, 13, false, Qt::white, QStringLiteral("General"));
    text(140, 66, 13, false, Qt::black, QStringLiteral("Shortcuts"));
    text(240, 66, 13, false, Qt::black, QStringLiteral("Recognition"));
    text(16, 110, 18, true, Qt::black, QStringLiteral("Save screenshots to"));
    painter.fillRect(16, 124, 320, 28, Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(16, 124, 320, 28);
    text(24, 144, 14, false, QColor(60, 60, 60), QStringLiteral("Pictures/Screenshots"));
    text(16, 190, 14, false, QColor(90, 90, 90), QStringLiteral("Image format: PNG, quality 90 percent"));
    painter.fillRect(400, 240, 100, 32, QColor(0, 110, 220));
    text(428, 261, 14, true, Qt::white, QStringLiteral("Save"));
    painter.fillRect(520, 240, 100, 32, QColor(250, 250, 250));
    text(540, 261, 14, false, Qt::black, QStringLiteral("Cancel"));
    painter.end();
    const QStringList lines = {QStringLiteral("Export Settings"),
                               QStringLiteral("General Shortcuts Recognition"),
                               QStringLiteral("Save screenshots to"),
                               QStringLiteral("Pictures/Screenshots"),
                               QStringLiteral("Image format: PNG, quality 90 percent"),
                               QStringLiteral("Save Cancel")};
    return {QStringLiteral("Interface"),
            QStringLiteral("dialog 640x300"),
            {QStringLiteral("en-US")},
            QStringLiteral("eng"),
            lines.join(QLatin1Char('\n')),
            image,
            QString()};
}

struct LanguageSample {
    QString language;
    QStringList codes;
    QString engineLanguages;
    QStringList families;
    QStringList lines;
};

inline const std::vector<LanguageSample>& languageSamples() {
    static const std::vector<LanguageSample> samples = {
        {QStringLiteral("English"),
         {QStringLiteral("en-US")},
         QStringLiteral("eng"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"), QStringLiteral("Nimbus Sans")},
         {QStringLiteral("Capture a region of the screen and mark it up with arrows."),
          QStringLiteral("Every change is kept in the history of the project."),
          QStringLiteral("Numbered steps and short notes explain each part."),
          QStringLiteral("The recognised text can be copied or inserted."),
          QStringLiteral("Press Done when you have finished reading.")}},
        {QStringLiteral("Chinese"),
         {QStringLiteral("zh-Hans"), QStringLiteral("en-US")},
         QStringLiteral("chi_sim+eng"),
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")},
         {QStringLiteral("截取屏幕上的一个区域并用箭头标注"),
          QStringLiteral("每一次修改都会保存在历史记录中"), QStringLiteral("我们今天在北京学习中文和英文"),
          QStringLiteral("请在读完以后回复这封信"), QStringLiteral("截图中的文字可以在本地识别并复制")}},
        {QStringLiteral("Thai"),
         {QStringLiteral("th-TH"), QStringLiteral("en-US")},
         QStringLiteral("tha+eng"),
         {QStringLiteral("Garuda"), QStringLiteral("Loma"), QStringLiteral("Waree"),
          QStringLiteral("Norasi")},
         {QStringLiteral("จับภาพบางส่วนของหน้าจอแล้วทำเครื่องหมาย"),
          QStringLiteral("ทุกการเปลี่ยนแปลงจะถูกเก็บไว้ในประวัติ"), QStringLiteral("ข้อความในภาพสามารถจดจำได้ในเครื่อง"),
          QStringLiteral("ผู้ใช้ที่นี่ชอบอ่านหนังสือทุกวัน"), QStringLiteral("น้ำใจของเพื่อนบ้านทำให้ชุมชนอบอุ่น")}},
        {QStringLiteral("Mixed"),
         {QStringLiteral("zh-Hans"), QStringLiteral("en-US")},
         QStringLiteral("chi_sim+eng"),
         {QStringLiteral("Noto Sans CJK SC")},
         {QStringLiteral("打开 Settings 以后选择 Export"), QStringLiteral("文件保存为 PNG 格式 2048 像素"),
          QStringLiteral("Version 5.3 修复了三个问题"), QStringLiteral("点击 Done 完成识别"),
          QStringLiteral("共有 12 个 blocks 被选中")}},
        {QStringLiteral("Mixed"),
         {QStringLiteral("th-TH"), QStringLiteral("en-US")},
         QStringLiteral("tha+eng"),
         {QStringLiteral("Garuda"), QStringLiteral("Loma")},
         {QStringLiteral("เปิด Settings แล้วเลือก Export"), QStringLiteral("บันทึกไฟล์เป็น PNG ขนาด 2048"),
          QStringLiteral("กด Done เมื่ออ่านเสร็จแล้ว")}},
    };
    return samples;
}

// Each language in six sizes from 12 to 40 pixels; the other properties turn over from page to page so
// that every size meets both margins, both polarities and both formats somewhere in the corpus.
inline std::vector<CorpusPage> corpus() {
    static const int sizes[] = {12, 16, 22, 28, 34, 40};
    std::vector<CorpusPage> pages;
    int turn = 0;
    for (const LanguageSample& sample : languageSamples()) {
        for (int index = 0; index < 6; ++index, ++turn) {
            PageStyle style;
            style.family = sample.families.at(turn % sample.families.size());
            style.pixelSize = sizes[index];
            style.tightMargins = turn % 2 == 1;
            style.lightOnDark = turn % 3 == 2;
            style.format = turn % 4 < 2 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
            const int count = 2 + (turn % 4);
            QStringList lines;
            for (int line = 0; line < count; ++line)
                lines.append(sample.lines.at((index + line) % sample.lines.size()));
            CorpusPage page;
            page.language = sample.language;
            page.name = QStringLiteral("%1 %2px %3 lines, %4 margins, %5, %6")
                            .arg(style.family)
                            .arg(style.pixelSize)
                            .arg(count)
                            .arg(style.tightMargins ? QStringLiteral("tight") : QStringLiteral("loose"))
                            .arg(style.lightOnDark ? QStringLiteral("light on dark")
                                                   : QStringLiteral("dark on light"))
                            .arg(style.format == QImage::Format_Grayscale8 ? QStringLiteral("grey8")
                                                                           : QStringLiteral("rgb32"));
            page.codes = sample.codes;
            page.engineLanguages = sample.engineLanguages;
            page.text = lines.join(QLatin1Char('\n'));
            page.image = renderPage(lines, style);
            pages.push_back(std::move(page));
        }
    }
    // Three lines of 32 pixels on an 800 pixel wide grey screenshot of a window.
    for (const LanguageSample& sample : languageSamples()) {
        PageStyle style;
        style.family = sample.families.first();
        style.pixelSize = 32;
        style.format = QImage::Format_Grayscale8;
        style.width = 800;
        const QStringList lines = sample.lines.mid(sample.lines.size() - 3);
        pages.push_back({sample.language,
                         QStringLiteral("%1 32px 3 lines, 800 or more wide, grey8").arg(style.family),
                         sample.codes, sample.engineLanguages, lines.join(QLatin1Char('\n')),
                         renderPage(lines, style), QString()});
    }
    pages.push_back(interfacePage());
    return pages;
}

// Captures of windows on an X server (a terminal, a table drawn in one, a terminal showing Thai lines and
// a listing, Qt windows of Chinese and Thai labels, pages of mixed text laid out like a browser's, an image
// viewer showing a picture of text at 16 and 20 pixels, selected inside the viewer's window as a user drags
// around the text), saved as the program saves a capture, 8-bit grey or 32-bit with the screen's
// resolution, one of them without a resolution; beside each "NAME.png" its text in "NAME.txt".
inline std::vector<CorpusPage> capturedPages(const QString& folder) {
    struct Capture {
        const char* name;
        const char* language;
        const char* engineLanguages;
    };
    static const Capture captures[] = {
        {"terminal-11px-grey8", "English", "eng"},
        {"terminal-24px-32bit", "English", "eng"},
        {"terminal-table-14px-grey8", "English", "eng"},
        {"labels-chinese-14px-32bit", "Chinese", "chi_sim+eng"},
        {"labels-chinese-24px-grey8", "Chinese", "chi_sim+eng"},
        {"labels-chinese-27px-grey8-no-resolution", "Chinese", "chi_sim+eng"},
        {"labels-thai-16px-32bit", "Thai", "tha+eng"},
        {"labels-thai-26px-grey8", "Thai", "tha+eng"},
        {"web-chinese-mixed-32bit", "Mixed", "chi_sim+eng"},
        {"web-thai-mixed-grey8", "Mixed", "tha+eng"},
        {"viewer-english-16px-grey8", "English", "eng"},
        {"viewer-chinese-20px-32bit", "Chinese", "chi_sim+eng"},
        {"viewer-thai-20px-grey8", "Thai", "tha+eng"},
        {"terminal-thai-16px-32bit", "Thai", "tha+eng"},
    };
    std::vector<CorpusPage> pages;
    const QDir dir(folder);
    for (const Capture& capture : captures) {
        CorpusPage page;
        page.language = QLatin1String(capture.language);
        page.name = QStringLiteral("captured %1").arg(QLatin1String(capture.name));
        page.engineLanguages = QLatin1String(capture.engineLanguages);
        if (page.engineLanguages.startsWith(QLatin1String("chi_sim")))
            page.codes = {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
        else if (page.engineLanguages.startsWith(QLatin1String("tha")))
            page.codes = {QStringLiteral("th-TH"), QStringLiteral("en-US")};
        else
            page.codes = {QStringLiteral("en-US")};
        page.file = dir.filePath(QLatin1String(capture.name) + QStringLiteral(".png"));
        QFile text(dir.filePath(QLatin1String(capture.name) + QStringLiteral(".txt")));
        if (!page.image.load(page.file) || !text.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the captured page %s\n", capture.name);
            std::abort();
        }
        page.text = QString::fromUtf8(text.readAll()).trimmed();
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace zavo::bench
