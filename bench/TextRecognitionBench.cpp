#include "BenchSupport.h"
#include "TextImageSamples.h"
#include "TextRecognition/LocalOCRBackend.h"
#include "TextRecognition/TesseractTextRecognizer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zavo;
using namespace zavo::platform;

namespace {

// The library reads with one OpenMP thread (its module sees to that); the command line gets the same.
const bool threadsLimited = qputenv("OMP_THREAD_LIMIT", "1");

struct Page {
    QString name;
    QStringList languages;
    QString tesseractLanguages;
    QString text;
    QImage image;
    QString file;
};

Page makePage(const QString& name, QStringList languages, const QString& family, const QStringList& lines) {
    bench::ensureApplication();
    static QTemporaryDir folder;
    Page page;
    page.name = name;
    page.languages = languages;
    QStringList names;
    for (const QString& code : languages)
        names.append(TesseractTextRecognizer::tesseractLanguage(code));
    page.tesseractLanguages = names.join(QLatin1Char('+'));
    page.text = lines.join(QLatin1Char('\n'));
    page.image = test::renderedLines(lines, family, 24);
    // 96 dots per inch, the resolution the recogniser sets, so the command line reads the same page.
    page.image.setDotsPerMeterX(3780);
    page.image.setDotsPerMeterY(3780);
    page.file = folder.filePath(name + QStringLiteral(".png"));
    page.image.save(page.file, "png");
    return page;
}

const Page& page(int index) {
    static const std::vector<Page> pages = {
        makePage(QStringLiteral("English"), {QStringLiteral("en-US")}, QStringLiteral("DejaVu Sans"),
                 {QStringLiteral("Capture a region of the screen and mark it up with arrows,"),
                  QStringLiteral("rectangles, numbered steps and short notes before you share it."),
                  QStringLiteral("Every change is kept in the history, so an earlier version can"),
                  QStringLiteral("be restored at any time, even after the project was saved."),
                  QStringLiteral("Text in a capture can be recognised locally and copied.")}),
        makePage(QStringLiteral("Chinese"), {QStringLiteral("zh-Hans"), QStringLiteral("en-US")},
                 QStringLiteral("Noto Sans CJK SC"),
                 {QStringLiteral("截取屏幕上的一个区域并用箭头标注"),
                  QStringLiteral("矩形编号步骤和简短说明都可以添加"),
                  QStringLiteral("每一次修改都会保存在历史记录中"),
                  QStringLiteral("随时可以恢复到以前的任何版本"),
                  QStringLiteral("截图中的文字可以在本地识别并复制")}),
        makePage(QStringLiteral("Thai"), {QStringLiteral("th-TH"), QStringLiteral("en-US")},
                 QStringLiteral("Loma"),
                 {QStringLiteral("จับภาพบางส่วนของหน้าจอแล้วทำเครื่องหมาย"),
                  QStringLiteral("ด้วยลูกศรและกรอบสี่เหลี่ยมก่อนแบ่งปัน"),
                  QStringLiteral("ทุกการเปลี่ยนแปลงจะถูกเก็บไว้ในประวัติ"),
                  QStringLiteral("ข้อความในภาพสามารถจดจำได้ในเครื่อง")}),
    };
    return pages.at(static_cast<std::size_t>(index));
}

TesseractTextRecognizer& recognizer() {
    static TesseractTextRecognizer shared;
    return shared;
}

QString readPage(const Page& page) {
    TextRecognitionRequest request;
    request.recognitionLanguages = page.languages;
    const std::atomic<bool> stop = false;
    QStringList lines;
    for (const TextObservation& observation : recognizer().recognize(page.image, request, stop))
        lines.append(observation.topCandidate->string);
    return lines.join(QLatin1Char('\n'));
}

QString runCommandLine(const QString& file, const QString& languages) {
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"),
                    {file, QStringLiteral("stdout"), QStringLiteral("-l"), languages, QStringLiteral("--oem"),
                     QStringLiteral("1"), QStringLiteral("--psm"), QStringLiteral("3")});
    if (!tesseract.waitForFinished(600000) || tesseract.exitCode() != 0)
        return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

// Each iteration reads the page with the library (timed) and with the `tesseract` command (timed apart):
// both figures come from the same run on the same image.
template <class Read> void againstCommandLine(benchmark::State& state, const Page& sample, Read read) {
    QString ours = read(sample); // warm: the language data is loaded once per process
    double commandSeconds = 0;
    double ourSeconds = 0;
    QString theirs;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ours = read(sample);
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        ourSeconds += elapsed;
        timer.restart();
        theirs = runCommandLine(sample.file, sample.tesseractLanguages);
        commandSeconds += static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["command_s"] = commandSeconds / iterations;
    state.counters["ratio"] = ourSeconds / commandSeconds;
    state.counters["cer_pct"] = 100 * test::characterErrorRate(sample.text, ours);
    state.counters["command_cer_pct"] = 100 * test::characterErrorRate(sample.text, theirs);
    state.SetLabel(sample.name.toStdString());
}

void WarmPassAgainstCommandLine(benchmark::State& state) {
    againstCommandLine(state, page(static_cast<int>(state.range(0))), readPage);
}
BENCHMARK(WarmPassAgainstCommandLine)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void TwoPassRunAgainstCommandLine(benchmark::State& state) {
    againstCommandLine(state, page(static_cast<int>(state.range(0))), [](const Page& sample) {
        TextRecognitionRequest request;
        request.recognitionLanguages = sample.languages;
        return LocalOCRBackend::recognizeBlocks(sample.image, request, recognizer(),
                                                OperationCancellation::make())
            .text;
    });
}
BENCHMARK(TwoPassRunAgainstCommandLine)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The command line's own start: loading its language data for a blank page.
void CommandLineStart(benchmark::State& state) {
    const Page& sample = page(static_cast<int>(state.range(0)));
    static QTemporaryDir folder;
    const QString blank = folder.filePath(QStringLiteral("blank.png"));
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(blank, "png");
    for (auto _ : state)
        benchmark::DoNotOptimize(runCommandLine(blank, sample.tesseractLanguages));
    state.SetLabel(sample.name.toStdString());
}
BENCHMARK(CommandLineStart)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
