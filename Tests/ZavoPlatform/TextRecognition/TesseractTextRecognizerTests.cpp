#include "AsyncTestSupport.h"
#include "Output/ImageWorkQueue.h"
#include "TextImageSamples.h"
#include "TextRecognition/LocalOCRBackend.h"
#include "TextRecognition/TesseractTextRecognizer.h"
#include "TextRecognition/TextRecognitionError.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>
#include <utility>

namespace zavo::platform {
namespace {

TesseractTextRecognizer& recognizer() {
    static TesseractTextRecognizer shared;
    return shared;
}

OCRRecognitionResult
recognise(const QImage& image, QStringList languages,
          const std::shared_ptr<OperationCancellation>& token = OperationCancellation::make()) {
    TextRecognitionRequest request;
    request.recognitionLanguages = std::move(languages);
    return LocalOCRBackend::recognizeBlocks(image, request, recognizer(), token);
}

// Lines in the greys a window draws them in (ink 24 on paper 250) on a grey screenshot 800 pixels wide,
// with margins as high as the characters.
QImage windowPage(const QStringList& lines, const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height() * 3 / 2;
    QImage drawn(800, 2 * pixelSize + lineHeight * static_cast<int>(lines.size() - 1) + metrics.height(),
                 QImage::Format_RGB32);
    drawn.fill(QColor(250, 250, 250));
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.setPen(QColor(24, 24, 24));
    for (int line = 0; line < lines.size(); ++line)
        painter.drawText(pixelSize, pixelSize + metrics.ascent() + line * lineHeight, lines.at(line));
    painter.end();
    return drawn.convertToFormat(QImage::Format_Grayscale8);
}

struct ScriptCase {
    const char* name;
    QStringList languages;
    QString family;
    QString text;
};

class TesseractScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TesseractScripts, ReadsRenderedLineWithoutSpacesInsideTheScriptAndBoxesInsideTheImage) {
    test::ensureApplication();
    const ScriptCase& sample = GetParam();
    const QImage image = test::renderedLines({sample.text}, sample.family);
    const OCRRecognitionResult result = recognise(image, sample.languages);

    EXPECT_LE(test::characterErrorRate(sample.text, result.text), 0.1) << result.text.toStdString();
    // Scripts without spaces between words come back without them; the spaces a line has stay.
    if (!sample.text.contains(QLatin1Char(' '))) {
        EXPECT_FALSE(result.text.contains(QLatin1Char(' '))) << result.text.toStdString();
    }
    EXPECT_EQ(result.text.count(QLatin1Char(' ')), sample.text.count(QLatin1Char(' ')))
        << result.text.toStdString();
    ASSERT_FALSE(result.blocks.empty());
    for (const OCRTextBlock& block : result.blocks) {
        EXPECT_EQ(result.text.mid(block.utf16Range.location, block.utf16Range.length), block.text);
        ASSERT_TRUE(block.normalizedBounds.has_value()) << block.text.toStdString();
        const Rect box = *block.normalizedBounds;
        EXPECT_GE(box.minX(), 0);
        EXPECT_GE(box.minY(), 0);
        EXPECT_LE(box.maxX(), 1);
        EXPECT_LE(box.maxY(), 1);
        EXPECT_GT(box.width(), 0);
        // Bottom-left origin: the text is drawn in the upper part of the image.
        EXPECT_GT(box.maxY(), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TesseractScripts,
    ::testing::Values(ScriptCase{"English",
                                 {QStringLiteral("en-US")},
                                 QStringLiteral("DejaVu Sans"),
                                 QStringLiteral("The quick brown fox jumps over the lazy dog")},
                      ScriptCase{"Chinese",
                                 {QStringLiteral("zh-Hans"), QStringLiteral("en-US")},
                                 QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("我们今天在北京学习中文")},
                      ScriptCase{"ChinesePunctuation",
                                 {QStringLiteral("zh-Hans"), QStringLiteral("en-US")},
                                 QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("你好，我们明天见。")},
                      ScriptCase{"Thai",
                                 {QStringLiteral("th-TH"), QStringLiteral("en-US")},
                                 QStringLiteral("Loma"),
                                 QStringLiteral("ภาษาไทยเป็นภาษาที่สวยงาม")},
                      ScriptCase{"ThaiPhrases",
                                 {QStringLiteral("th-TH"), QStringLiteral("en-US")},
                                 QStringLiteral("Loma"),
                                 QStringLiteral("กรุณาส่งรายงานโครงการ ขอบคุณมาก เราจะตรวจสอบ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TesseractTextRecognizer, KnowsTheInstalledLanguages) {
    EXPECT_EQ(recognizer().supportedLanguages(),
              (QStringList{QStringLiteral("en-US"), QStringLiteral("zh-Hans"), QStringLiteral("th-TH")}));
}

TEST(TesseractTextRecognizer, MissingLanguageDataIsAClearError) {
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(recognizer().tessdataFolder() + QStringLiteral("/eng.traineddata"),
                            folder.filePath(QStringLiteral("eng.traineddata"))));
    TesseractTextRecognizer partial(folder.path());
    EXPECT_EQ(partial.supportedLanguages(), QStringList{QStringLiteral("en-US")});
    TextRecognitionRequest request;
    request.recognitionLanguages = {QStringLiteral("th-TH")};
    std::atomic<bool> stop = false;
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    try {
        partial.recognize(image, request, stop);
        ADD_FAILURE() << "no error";
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.kind(), TextRecognitionError::Kind::languageDataMissing);
        EXPECT_STREQ(error.what(), "The text recognition data for th-TH is not installed.");
    }
    TesseractTextRecognizer empty(QTemporaryDir().path());
    request.automaticallyDetectsLanguage = true;
    EXPECT_THROW(empty.recognize(image, request, stop), TextRecognitionError);
}

// Images without text give the empty result the window reports as "No text recognized", through both
// passes where the image is small enough for the second.
TEST(TesseractTextRecognizer, BadImagesEndWithoutPartialResults) {
    test::ensureApplication();
    QImage transparent(200, 60, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::black);
    QImage white(800, 240, QImage::Format_Grayscale8);
    white.fill(Qt::white);
    // Past the enhanced copy's 16,000,000 pixels: one reading only.
    QImage huge(10000, 10000, QImage::Format_RGB32);
    huge.fill(Qt::white);
    QImage strip(40000, 10, QImage::Format_RGB32);
    strip.fill(Qt::white);

    for (const QImage& image : {transparent, one, white})
        for (const QStringList& languages : {QStringList{QStringLiteral("en-US")},
                                             QStringList{QStringLiteral("th-TH"), QStringLiteral("en-US")}})
            EXPECT_EQ(recognise(image, languages), OCRRecognitionResult{})
                << image.width() << " x " << image.height() << " " << languages.join(u'+').toStdString();
    EXPECT_EQ(recognise(huge, {QStringLiteral("en-US")}), OCRRecognitionResult{});
    EXPECT_THROW(recognise(QImage(), {QStringLiteral("en-US")}), TextRecognitionError);
    try {
        recognise(strip, {QStringLiteral("en-US")});
        ADD_FAILURE() << "no error";
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.kind(), TextRecognitionError::Kind::imageTooLarge);
    }
}

// One reading of Chinese characters in the greys of a window, 27 and 32 pixels high: at any one fixed
// resolution the strokes of one size or the other are taken for ruled lines, and characters go missing
// or change ("和" for "中").
TEST(TesseractTextRecognizer, OnePassReadsChineseOfEitherSizeWhole) {
    test::ensureApplication();
    const QStringList lines = {QStringLiteral("我们今天在北京学习中文和英文"),
                               QStringLiteral("请在读完以后回复这封信"),
                               QStringLiteral("截图中的文字可以在本地识别并复制")};
    TextRecognitionRequest request;
    request.recognitionLanguages = {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
    const std::atomic<bool> stop = false;
    for (const int pixelSize : {27, 32}) {
        const QImage image = windowPage(lines, QStringLiteral("Noto Sans CJK SC"), pixelSize);
        QStringList read;
        for (const TextObservation& line : recognizer().recognize(image, request, stop))
            read.append(line.topCandidate ? line.topCandidate->string : QString());
        EXPECT_EQ(read.join(u'\n').toStdString(), lines.join(u'\n').toStdString()) << pixelSize << " px";
    }
}

// The resolution a file states says nothing about the size of a screenshot's text: absurd ones read as
// any other, and a single pixel with one reads as nothing.
TEST(TesseractTextRecognizer, ReadsFilesWithAbsurdResolutions) {
    test::ensureApplication();
    struct Case {
        double dotsPerInch;
        QImage image;
        QString text;
    };
    const QString words = QStringLiteral("Resolution stated by the file");
    QImage pixel(1, 1, QImage::Format_Grayscale8);
    pixel.fill(Qt::black);
    const Case cases[] = {
        {1, test::renderedLines({words}, QStringLiteral("DejaVu Sans")), words},
        {100000, test::renderedLines({words}, QStringLiteral("DejaVu Sans")), words},
        {96, pixel, QString()},
    };
    for (const Case& item : cases) {
        QImage stated = item.image;
        stated.setDotsPerMeterX(qRound(item.dotsPerInch / 0.0254));
        stated.setDotsPerMeterY(qRound(item.dotsPerInch / 0.0254));
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(stated.save(&buffer, "png"));
        QImage loaded;
        ASSERT_TRUE(loaded.loadFromData(png, "png"));
        ASSERT_EQ(loaded.dotsPerMeterX(), stated.dotsPerMeterX());
        EXPECT_EQ(recognise(loaded, {QStringLiteral("en-US")}).text, item.text) << item.dotsPerInch << " dpi";
    }
}

// A spreadsheet's grid of one-pixel rules, 7 cells by 12, with a short word or number in 14-pixel text in
// each cell, as a window draws it.
QImage gridPage(const QStringList& words, QImage::Format format) {
    constexpr int columns = 7;
    constexpr int cellWidth = 96;
    constexpr int cellHeight = 24;
    const int rows = static_cast<int>(words.size()) / columns;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    QImage drawn(columns * cellWidth + 21, rows * cellHeight + 21, QImage::Format_RGB32);
    drawn.fill(QColor(250, 250, 250));
    QPainter painter(&drawn);
    painter.setPen(QColor(150, 150, 150));
    for (int column = 0; column <= columns; ++column)
        painter.drawLine(10 + column * cellWidth, 10, 10 + column * cellWidth, 10 + rows * cellHeight);
    for (int row = 0; row <= rows; ++row)
        painter.drawLine(10, 10 + row * cellHeight, 10 + columns * cellWidth, 10 + row * cellHeight);
    painter.setFont(font);
    painter.setPen(QColor(24, 24, 24));
    for (int cell = 0; cell < words.size(); ++cell)
        painter.drawText(QRect(16 + cell % columns * cellWidth, 10 + cell / columns * cellHeight,
                               cellWidth - 10, cellHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, words.at(cell));
    painter.end();
    return drawn.convertToFormat(format);
}

// The rules of a table ink every row they pass, but the page's text is as high as its letters, not as the
// table: it reads at the resolution of its letters, and its words come back.
TEST(TesseractTextRecognizer, MeasuresTheTextOfATableNotItsRules) {
    test::ensureApplication();
    const QStringList names = {QStringLiteral("Apples"), QStringLiteral("Pears"),  QStringLiteral("Plums"),
                               QStringLiteral("Cherry"), QStringLiteral("Melon"),  QStringLiteral("Grapes"),
                               QStringLiteral("Lemon"),  QStringLiteral("Orange"), QStringLiteral("Peach"),
                               QStringLiteral("Mango"),  QStringLiteral("Banana"), QStringLiteral("Figs")};
    const QStringList states = {QStringLiteral("open"), QStringLiteral("sold"), QStringLiteral("kept"),
                                QStringLiteral("late")};
    QStringList words;
    for (int row = 0; row < names.size(); ++row) {
        words << names.at(row) << states.at(row % states.size());
        for (int column = 2; column < 7; ++column)
            words << QString::number(100 + (row * 7 + column) * 37 % 900);
    }
    TextRecognitionRequest request;
    request.recognitionLanguages = {QStringLiteral("en-US")};
    const std::atomic<bool> stop = false;
    for (const auto& [name, format] :
         {std::pair("8-bit grey", QImage::Format_Grayscale8), std::pair("32-bit", QImage::Format_RGB32)}) {
        const QImage page = gridPage(words, format);
        const int height = TesseractTextRecognizer::measuredTextHeight(page);
        EXPECT_GE(height, 10) << name;
        EXPECT_LE(height, 18) << name;

        QStringList read;
        for (const TextObservation& line : recognizer().recognize(page, request, stop))
            if (line.topCandidate)
                read += line.topCandidate->string.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int found = 0;
        for (const QString& word : words)
            found += read.contains(word) ? 1 : 0;
        std::printf("[ figures  ] %s: %d of %lld words read\n", name, found,
                    static_cast<long long>(words.size()));
        EXPECT_GE(found, 70) << name << ": " << read.join(u' ').toStdString();
    }
}

// The rows of `page` that hold ink, in bands one text line each: the marks above and below a Thai line
// lie a pixel or two from its letters, lines many pixels apart.
std::vector<std::pair<int, int>> inkBands(const QImage& page, int gap) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        if (std::none_of(row, row + page.width(), [](uchar level) { return level < 128; }))
            continue;
        if (!bands.empty() && y - bands.back().second < gap)
            bands.back().second = y + 1;
        else
            bands.push_back({y, y + 1});
    }
    return bands;
}

// Vowel and tone marks above or below a Thai line can be found as lines of their own, read as junk
// however sure; they stay with their line, whose box reaches down to the marks below it, and SARA AM
// comes back as one character.
TEST(TesseractTextRecognizer, ThaiMarksStayWithTheirLine) {
    test::ensureApplication();
    struct Case {
        const char* name;
        QStringList lines;
        QImage page;
    };
    const QStringList above = {QStringLiteral("น้ำใจของเพื่อนบ้านทำให้ชุมชนอบอุ่น"),
                               QStringLiteral("จับภาพบางส่วนของหน้าจอแล้วทำเครื่องหมาย")};
    const QStringList below = {QStringLiteral("ครูปู่สอนเด็กในฤดูฝน"), QStringLiteral("ความสุขของทุกคนคือดูแลกัน"),
                               QStringLiteral("ปู่ดูแลครูสุขภาพดีอยู่ตลอด")};
    const Case cases[] = {
        {"marks above, 34 pixels", above,
         test::renderedLines(above, QStringLiteral("Garuda"), 34).convertToFormat(QImage::Format_Grayscale8)},
        {"marks below, 30 pixels", below, windowPage(below, QStringLiteral("Umpush"), 30)},
    };
    for (const Case& c : cases) {
        const OCRRecognitionResult result =
            recognise(c.page, {QStringLiteral("th-TH"), QStringLiteral("en-US")});
        ASSERT_EQ(result.text.split(QLatin1Char('\n')).size(), c.lines.size())
            << c.name << ": " << result.text.toStdString();
        EXPECT_LE(test::characterErrorRate(c.lines.join(QLatin1Char('\n')), result.text), 0.05)
            << c.name << ": " << result.text.toStdString();
        EXPECT_FALSE(result.text.contains(QStringLiteral("\u0E4D\u0E32"))) << c.name;

        const auto bands = inkBands(c.page, 10);
        ASSERT_EQ(bands.size(), static_cast<std::size_t>(c.lines.size())) << c.name;
        for (int line = 0; line < c.lines.size(); ++line) {
            double bottom = 0;
            for (const OCRTextBlock& block : result.blocks)
                if (block.lineIndex == line && block.normalizedBounds)
                    bottom = std::max(bottom, (1 - block.normalizedBounds->minY()) * c.page.height());
            EXPECT_GE(bottom, bands[line].second - 1) << c.name << ", line " << line + 1;
        }
    }
}

// Transparent pixels count as white: black text on a transparent layer still reads.
// A terminal's long listing, drawn as a terminal draws it (one line under the other, no spacing): the
// library's own layout analysis takes its columns for blocks and lists them one word per line, dropping
// the figures; each row must come back as one line, figures and all.
TEST(TesseractTextRecognizer, ReadsTheRowsOfAListingWhole) {
    test::ensureApplication();
    struct Row {
        QString line;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"lrwxrwxrwx   1 root root     7 May 20  2025 bin -> usr/bin", "1 root root 7 May 20 2025 bin"},
        {"drwxr-xr-x   2 root root  4096 May  9  2025 boot", "2 root root 4096 May 9 2025 boot"},
        {"drwxr-xr-x   6 root root  2160 Dec 16 16:04 dev", "6 root root 2160 Dec 16 16:04 dev"},
        {"drwxr-xr-x  78 root root  4096 Dec 16 16:06 etc", "78 root root 4096 Dec 16 16:06 etc"},
        {"drwxr-xr-x   3 root root  4096 Jun 24  2025 home", "3 root root 4096 Jun 24 2025 home"},
        {"drwx------   2 root root 12288 Jan  1  1970 lost+found", "2 root root 12288 Jan 1 1970 lost+found"},
        {"drwxr-xr-x   2 root root  4096 May 20  2025 media", "2 root root 4096 May 20 2025 media"},
        {"-rwxr-xr-x   1 root root  2827 Feb  5  2026 installer", "1 root root 2827 Feb 5 2026 installer"},
    };
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    QImage listing(1000, metrics.height() * static_cast<int>(rows.size() + 2), QImage::Format_RGB32);
    listing.fill(Qt::white);
    QPainter painter(&listing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (std::size_t row = 0; row < rows.size(); ++row)
        painter.drawText(8, metrics.height() * static_cast<int>(row + 1) + metrics.ascent(), rows[row].line);
    painter.end();

    const QStringList lines = recognise(listing, {QStringLiteral("en-US")}).text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(rows.size()))
        << lines.join(QLatin1Char('\n')).toStdString();
    for (std::size_t row = 0; row < rows.size(); ++row)
        EXPECT_TRUE(lines.at(static_cast<qsizetype>(row)).contains(rows[row].expected))
            << lines.at(static_cast<qsizetype>(row)).toStdString();
}

TEST(TesseractTextRecognizer, FlattensTransparencyOntoWhite) {
    test::ensureApplication();
    const QImage opaque =
        test::renderedLines({QStringLiteral("Transparent background")}, QStringLiteral("DejaVu Sans"));
    QImage layer(opaque.size(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            if (qGray(opaque.pixel(x, y)) < 128)
                layer.setPixel(x, y, qRgba(0, 0, 0, 255));
    EXPECT_EQ(recognise(layer, {QStringLiteral("en-US")}).text, QStringLiteral("Transparent background"));
}

// A parallel region as the library's compiled code enters it (`#pragma omp parallel num_threads(4)` is
// a call of the runtime's GOMP_parallel with the region's body), in a job of the image work queue
// right after that job's recognition: the team is the job's own thread alone.
TEST(TesseractTextRecognizer, RunsOneOpenMPThreadInsideAJob) {
    test::ensureApplication();
    recognise(test::renderedLines({QStringLiteral("load")}, QStringLiteral("DejaVu Sans")),
              {QStringLiteral("en-US")});
    void* runtime = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(runtime, nullptr) << "the recogniser did not load its OpenMP runtime";
    using Body = void (*)(void*);
    auto parallel =
        reinterpret_cast<void (*)(Body, void*, unsigned, unsigned)>(dlsym(runtime, "GOMP_parallel"));
    auto teamSize = reinterpret_cast<int (*)()>(dlsym(runtime, "omp_get_num_threads"));
    ASSERT_NE(parallel, nullptr);
    ASSERT_NE(teamSize, nullptr);
    struct Region {
        int (*teamSize)();
        std::atomic<int> entered = 0;
        std::atomic<int> largestTeam = 0;
    };
    test::Awaited<std::pair<int, int>> outcome;
    ImageWorkQueue::shared().perform<std::pair<int, int>>(
        OperationCancellation::make(),
        [parallel, teamSize] {
            recognise(test::renderedLines({QStringLiteral("load")}, QStringLiteral("DejaVu Sans")),
                      {QStringLiteral("en-US")});
            Region region{teamSize};
            parallel(
                [](void* data) {
                    auto* region = static_cast<Region*>(data);
                    region->entered.fetch_add(1);
                    region->largestTeam.store(std::max(region->largestTeam.load(), region->teamSize()));
                },
                &region, 4, 0);
            return std::pair(region.entered.load(), region.largestTeam.load());
        },
        outcome.context(), outcome.completion());
    const auto [entered, largestTeam] = outcome.wait().get();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(largestTeam, 1);
}

TEST(TesseractTextRecognizer, CancelMidPageEndsTheRunEarly) {
    test::ensureApplication();
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(QStringLiteral("Line %1 of a long page that takes a while to read through").arg(i));
    const QImage page = test::renderedLines(lines, QStringLiteral("DejaVu Sans"), 20);
    recognise(test::renderedLines({QStringLiteral("warm")}, QStringLiteral("DejaVu Sans")),
              {QStringLiteral("en-US")});

    // As the program runs it: one job of the image work queue, cancelled from the main thread.
    auto token = OperationCancellation::make();
    std::atomic<bool> ended = false;
    std::chrono::steady_clock::time_point endedAt;
    bool cancelled = false;
    TextRecognitionRequest request;
    const auto startedAt = std::chrono::steady_clock::now();
    ImageWorkQueue::shared().perform<OCRRecognitionResult>(
        token, [&] { return LocalOCRBackend::recognizeBlocks(page, request, recognizer(), token); }, nullptr,
        [&](AsyncResult<OCRRecognitionResult> result) {
            endedAt = std::chrono::steady_clock::now();
            cancelled = result.isCancelled();
            ended = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto cancelledAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(token->cancel()) << "the page was read before the cancel";
    ASSERT_TRUE(test::spinUntil([&] { return ended.load(); }, 60000));
    EXPECT_TRUE(cancelled);
    // The queue lets go of the token just after the reply.
    EXPECT_TRUE(test::spinUntil([&] { return token->observerCount() == 0; }));
    using std::chrono::milliseconds;
    std::printf(
        "[ figures  ] cancelled %lld ms into the page; the run ended %lld ms later\n",
        static_cast<long long>(std::chrono::duration_cast<milliseconds>(cancelledAt - startedAt).count()),
        static_cast<long long>(std::chrono::duration_cast<milliseconds>(endedAt - cancelledAt).count()));
    // The uncancelled page for comparison.
    QElapsedTimer whole;
    whole.start();
    EXPECT_FALSE(recognise(page, {QStringLiteral("en-US")}).blocks.empty());
    std::printf("[ figures  ] the whole page takes %lld ms\n", static_cast<long long>(whole.elapsed()));
}

} // namespace
} // namespace zavo::platform
