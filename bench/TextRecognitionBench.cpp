#include "BenchSupport.h"
#include "TesseractCommand/TesseractCommand.h"
#include "TextImageSamples.h"
#include "TextRecognition/LocalOCRBackend.h"
#include "TextRecognition/TesseractTextRecognizer.h"
#include "TextRecognitionCorpus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dlfcn.h>

using namespace zavo;
using namespace zavo::platform;

namespace {

// Both sides read with one OpenMP thread: the program's module keeps its regions to the calling thread,
// and the command's stand-in loads its runtime only after this is set.
const bool threadsLimited = qputenv("OMP_THREAD_LIMIT", "1");

struct Command {
    ZavoBenchCommandReadFunction read = nullptr;
    ZavoBenchCommandFreeFunction free = nullptr;
};

const Command& command() {
    static const Command loaded = [] {
        Command found;
        void* module = dlopen(ZAVO_BENCH_COMMAND_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::abort();
        }
        found.read = reinterpret_cast<ZavoBenchCommandReadFunction>(dlsym(module, "zavoBenchCommandRead"));
        found.free = reinterpret_cast<ZavoBenchCommandFreeFunction>(dlsym(module, "zavoBenchCommandFree"));
        return found;
    }();
    return loaded;
}

// The program's recogniser, keeping the images it read and the time each reading took, so that a run of
// one or two passes is compared with the command pass for pass, each on the same image.
class CountingRecognizer : public TextRecognizer {
public:
    QStringList supportedLanguages() const override { return inner_.supportedLanguages(); }
    std::vector<TextObservation> recognize(const QImage& image, const TextRecognitionRequest& request,
                                           const std::atomic<bool>& stop) override {
        images.push_back(image);
        QElapsedTimer timer;
        timer.start();
        std::vector<TextObservation> read = inner_.recognize(image, request, stop);
        passSeconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        return read;
    }
    const QString& tessdataFolder() const { return inner_.tessdataFolder(); }
    void clear() {
        images.clear();
        passSeconds.clear();
    }

    std::vector<QImage> images;
    std::vector<double> passSeconds;

private:
    TesseractTextRecognizer inner_;
};

CountingRecognizer& recognizer() {
    static CountingRecognizer shared;
    return shared;
}

struct ReadPage {
    bench::CorpusPage page;
    // The page as a file, as the command is given it.
    QString file;
};

const std::vector<ReadPage>& pages() {
    static QTemporaryDir folder;
    static const std::vector<ReadPage> made = [] {
        bench::ensureApplication();
        std::vector<ReadPage> list;
        int number = 0;
        for (bench::CorpusPage& page : bench::corpus()) {
            const QString file = folder.filePath(QStringLiteral("page-%1.png").arg(number++));
            page.image.save(file, "png");
            list.push_back({std::move(page), file});
        }
        // Pages this code did not draw, given to the command as they were saved.
        for (bench::CorpusPage& page : bench::capturedPages(QStringLiteral(ZAVO_BENCH_CAPTURES_DIR))) {
            const QString file = page.file;
            list.push_back({std::move(page), file});
        }
        return list;
    }();
    return made;
}

// White space does not count: the edit distance over the non-space characters of the true text.
double characters(const QString& text) {
    double count = 0;
    for (char32_t c : text.toStdU32String())
        count += QChar::isSpace(c) ? 0 : 1;
    return count;
}

// Passes are counted by their place in a run: the page itself, then its enhanced copy.
constexpr std::size_t passKinds = 2;

struct Tally {
    double characters = 0;
    double programEdits = 0;
    double commandEdits = 0;
    // The command given only the page's own language ("tha" for "tha+eng"), as a user would run it.
    double mainLanguageCommandEdits = 0;
    // The whole run: the engine's passes, the enhanced copy, the merge and the blocks.
    double programSeconds = 0;
    // The engine alone, per kind of pass, and the command over the same image as each of those passes.
    std::array<double, passKinds> passSeconds{};
    std::array<double, passKinds> commandPassSeconds{};
    int passes = 0;
    // Pages the program read with more errors than the command.
    int worsePages = 0;

    double commandSeconds() const { return commandPassSeconds[0] + commandPassSeconds[1]; }

    void report(benchmark::State& state) const {
        state.counters["cer_pct"] = 100 * programEdits / characters;
        state.counters["command_cer_pct"] = 100 * commandEdits / characters;
        state.counters["command_main_language_cer_pct"] = 100 * mainLanguageCommandEdits / characters;
        state.counters["ms_per_pass"] = 1000 * (passSeconds[0] + passSeconds[1]) / passes;
        state.counters["command_ms_per_pass"] = 1000 * commandSeconds() / passes;
        state.counters["first_pass_ratio"] = passSeconds[0] / commandPassSeconds[0];
        if (commandPassSeconds[1] > 0)
            state.counters["enhanced_pass_ratio"] = passSeconds[1] / commandPassSeconds[1];
        state.counters["run_ratio"] = programSeconds / commandSeconds();
        state.counters["passes"] = passes;
        state.counters["pages_worse"] = worsePages;
    }
};

QString programReading(const bench::CorpusPage& page, bool automatic) {
    TextRecognitionRequest request;
    request.recognitionLanguages = page.codes;
    request.automaticallyDetectsLanguage = automatic;
    return LocalOCRBackend::recognizeBlocks(page.image, request, recognizer(), OperationCancellation::make())
        .text;
}

QString commandReading(const QString& file, const QString& languages) {
    char* text = command().read(QFile::encodeName(recognizer().tessdataFolder()).constData(),
                                languages.toUtf8().constData(), QFile::encodeName(file).constData());
    const QString reading = QString::fromUtf8(text);
    command().free(text);
    return reading;
}

// What the program reads with when it detects the language: every installed language, in its order.
QString automaticLanguages() {
    QStringList names;
    for (const QString& code : recognizer().supportedLanguages())
        names.append(TesseractTextRecognizer::tesseractLanguage(code));
    return names.join(QLatin1Char('+'));
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Every page of one language read by the program (with the language pair the window's pop-up sets, or
// with automatic detection) and by the command with the same languages, alternately, so both meet the
// same load on the machine.
void readLanguage(benchmark::State& state, const QString& language, bool automatic) {
    std::vector<const ReadPage*> selected;
    for (const ReadPage& sample : pages())
        if (sample.page.language == language)
            selected.push_back(&sample);
    // Load the language data of both sides outside the timing.
    programReading(selected.front()->page, automatic);
    commandReading(selected.front()->file,
                   automatic ? automaticLanguages() : selected.front()->page.engineLanguages);

    static QTemporaryDir folder;
    const QString enhancedFile = folder.filePath(QStringLiteral("enhanced.png"));
    Tally tally;
    std::vector<QString> lines;
    std::vector<QString> worse;
    bool firstRound = true;
    for (auto _ : state) {
        double iterationSeconds = 0;
        for (const ReadPage* sample : selected) {
            const QString languages = automatic ? automaticLanguages() : sample->page.engineLanguages;
            recognizer().clear();
            QElapsedTimer timer;
            timer.start();
            const QString ours = programReading(sample->page, automatic);
            const double programSeconds = seconds(timer);
            timer.restart();
            const QString theirs = commandReading(sample->file, languages);
            std::vector<double> commandSeconds = {seconds(timer)};
            // The command over the enhanced copy as well, when the program read one.
            for (std::size_t pass = 1; pass < recognizer().images.size(); ++pass) {
                recognizer().images[pass].save(enhancedFile, "png");
                timer.restart();
                commandReading(enhancedFile, languages);
                commandSeconds.push_back(seconds(timer));
            }
            QStringList passTimes;
            for (std::size_t pass = 0; pass < commandSeconds.size(); ++pass) {
                const std::size_t kind = std::min(pass, passKinds - 1);
                tally.passSeconds[kind] += recognizer().passSeconds[pass];
                tally.commandPassSeconds[kind] += commandSeconds[pass];
                passTimes.append(QStringLiteral("%1 ms against %2 ms")
                                     .arg(recognizer().passSeconds[pass] * 1000, 0, 'f', 0)
                                     .arg(commandSeconds[pass] * 1000, 0, 'f', 0));
            }

            const double count = characters(sample->page.text);
            const double programRate = test::characterErrorRate(sample->page.text, ours);
            const double commandRate = test::characterErrorRate(sample->page.text, theirs);
            const double mainLanguageRate = test::characterErrorRate(
                sample->page.text,
                commandReading(sample->file, sample->page.engineLanguages.section(QLatin1Char('+'), 0, 0)));
            tally.mainLanguageCommandEdits += mainLanguageRate * count;
            const int passes = static_cast<int>(recognizer().images.size());
            tally.characters += count;
            tally.programEdits += programRate * count;
            tally.commandEdits += commandRate * count;
            tally.programSeconds += programSeconds;
            tally.passes += passes;
            iterationSeconds += programSeconds;
            // Only the mean of a language is not enough: no page may read worse than with the command.
            if (programRate > commandRate + 1e-9) {
                ++tally.worsePages;
                if (firstRound)
                    worse.push_back(
                        QStringLiteral("  WORSE THAN THE COMMAND: %1 | %2: program %3, command %4")
                            .arg(language, sample->page.name)
                            .arg(programRate, 0, 'f', 3)
                            .arg(commandRate, 0, 'f', 3));
            }
            if (firstRound) {
                lines.push_back(QStringLiteral("  %1 | %2: program %3, command %4 (its main language alone "
                                               "%5); passes %6; whole run %7 ms")
                                    .arg(language, sample->page.name)
                                    .arg(programRate, 0, 'f', 3)
                                    .arg(commandRate, 0, 'f', 3)
                                    .arg(mainLanguageRate, 0, 'f', 3)
                                    .arg(passTimes.join(QStringLiteral(", ")))
                                    .arg(programSeconds * 1000, 0, 'f', 0));
                if (!qEnvironmentVariableIsEmpty("ZAVO_BENCH_READINGS"))
                    lines.push_back(
                        QStringLiteral("    program:\n%1\n    command:\n%2").arg(ours, theirs.trimmed()));
            }
        }
        state.SetIterationTime(iterationSeconds);
        firstRound = false;
    }
    tally.report(state);
    state.SetLabel(QStringLiteral("%1%2, %3 pages")
                       .arg(language, automatic ? QStringLiteral(" (automatic)") : QString())
                       .arg(selected.size())
                       .toStdString());
    // Where the errors are, page by page.
    for (const QString& line : lines)
        std::printf("%s\n", qPrintable(line));
    for (const QString& line : worse)
        std::printf("%s\n", qPrintable(line));
}

const QStringList languages = {QStringLiteral("English"), QStringLiteral("Chinese"), QStringLiteral("Thai"),
                               QStringLiteral("Mixed"), QStringLiteral("Interface")};

// The program with the language pair of the page against the command with the same language string.
void PairAgainstCommand(benchmark::State& state) {
    readLanguage(state, languages.at(static_cast<int>(state.range(0))), false);
}
BENCHMARK(PairAgainstCommand)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The program with automatic language detection against the command with the same language string: all
// installed languages.
void AutomaticAgainstCommand(benchmark::State& state) {
    readLanguage(state, languages.at(static_cast<int>(state.range(0))), true);
}
BENCHMARK(AutomaticAgainstCommand)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
