#include "TextRecognition/TesseractTextRecognizer.h"

#include "TextBlocks/GraphemeClusters.h"
#include "TextRecognition/TextRecognitionError.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(textRecognitionLog, "zavo.text-recognition")

namespace zavo::platform {

namespace {

struct LanguageName {
    const char* code;
    const char* tesseract;
};

// In the order automatic detection lists them: the library treats the first as the page's main language.
constexpr LanguageName languageNames[] = {{"en-US", "eng"}, {"zh-Hans", "chi_sim"}, {"th-TH", "tha"}};

// The library reads larger images only in pieces it does not offer here.
constexpr int largestSide = 32767;
// What a screen shows and a saved capture states; small text is read at it, as the command reads the
// capture's file.
constexpr int screenResolution = 96;
// The highest resolution the library takes as given.
constexpr int highestResolution = 2400;

struct Module {
    ZavoTesseractMakeFunction make = nullptr;
    QString failure;
};

QStringList moduleCandidates() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString folder = QFileInfo(program).absolutePath();
    const QString name = QStringLiteral("libzavo-tesseract.so");
    return {folder + QLatin1Char('/') + name, folder + QStringLiteral("/../PlugIns/") + name,
            folder + QStringLiteral("/../lib/zavo/") + name, QStringLiteral(ZAVO_TESSERACT_MODULE_PATH)};
}

const Module& module() {
    static Module loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        QString lastError = QStringLiteral("the module was not found");
        for (const QString& path : moduleCandidates()) {
            if (!QFileInfo::exists(path))
                continue;
            void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                lastError = QString::fromLocal8Bit(dlerror());
                continue;
            }
            auto version =
                reinterpret_cast<ZavoTesseractVersionFunction>(dlsym(handle, "zavoTesseractModuleVersion"));
            auto make = reinterpret_cast<ZavoTesseractMakeFunction>(dlsym(handle, "zavoTesseractMakeEngine"));
            if (!version || !make || version() != tesseract::moduleInterfaceVersion) {
                lastError = QStringLiteral("%1 is not a matching module").arg(path);
                continue;
            }
            loaded.make = make;
            return;
        }
        loaded.failure = lastError;
    });
    return loaded;
}

// One engine, with its loaded languages, per data folder for the whole process. It is never destroyed:
// the library's own dictionary cache is a static that may go before any static of ours, and an engine
// outliving it would hand dictionaries back to a destroyed cache.
tesseract::Engine& engineFor(const QString& folder) {
    static auto* lock = new std::mutex();
    static auto* engines = new std::map<QString, tesseract::Engine*>();
    std::lock_guard guard(*lock);
    tesseract::Engine*& engine = (*engines)[folder];
    if (!engine) {
        const Module& loaded = module();
        if (!loaded.make)
            throw TextRecognitionError::engineUnavailable(loaded.failure);
        engine = loaded.make(QFile::encodeName(folder).constData());
        if (!engine)
            throw TextRecognitionError::engineUnavailable(QStringLiteral("out of memory"));
    }
    return *engine;
}

bool isHanSide(char32_t c) {
    // Full-width punctuation sits between Chinese words without spaces, like the characters themselves.
    return QChar::script(c) == QChar::Script_Han || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Thai puts spaces between phrases, not between words, and the library cuts a Thai line into its words
// either way. A space of the page is wider than three quarters of the line's usual letter, a gap between
// letters of a word narrower (it does not grow with the font as a space does): a cut where the page shows
// the wider gap is a space, any other cut is none.
constexpr double thaiSpaceShareOfLetter = 0.75;

bool joinsWithoutSpace(char32_t before, char32_t after, int gap, double spaceGap) {
    if (isHanSide(before) && isHanSide(after))
        return true;
    if (QChar::script(before) != QChar::Script_Thai || QChar::script(after) != QChar::Script_Thai)
        return false;
    // A vowel written before its consonant (U+0E40...U+0E44) keeps a wider gap before it inside a word.
    const double needed = after >= 0x0E40 && after <= 0x0E44 ? spaceGap / thaiSpaceShareOfLetter : spaceGap;
    return !(spaceGap > 0 && gap > needed);
}

// The least gap that reads as a space in a line: a share of the median width of its symbols.
double spaceGapOf(const tesseract::Line& line) {
    std::vector<int> widths;
    for (const tesseract::Word& word : line.words)
        for (const tesseract::Symbol& symbol : word.symbols)
            if (symbol.box.right > symbol.box.left)
                widths.push_back(symbol.box.right - symbol.box.left);
    if (widths.empty())
        return 0;
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    return thaiSpaceShareOfLetter * *middle;
}

// The ink of a word: its symbols' boxes united, or none for a word without symbols.
std::optional<tesseract::PixelBox> inkOf(const tesseract::Word& word) {
    std::optional<tesseract::PixelBox> ink;
    for (const tesseract::Symbol& symbol : word.symbols) {
        if (symbol.box.right <= symbol.box.left)
            continue;
        if (!ink) {
            ink = symbol.box;
            continue;
        }
        ink->left = std::min(ink->left, symbol.box.left);
        ink->right = std::max(ink->right, symbol.box.right);
    }
    return ink;
}

char32_t lastScalar(const QString& text) {
    if (text.isEmpty())
        return 0;
    const qsizetype last = text.size() - 1;
    if (last > 0 && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(last - 1), text.at(last));
    return text.at(last).unicode();
}

Rect normalized(const tesseract::PixelBox& box, int width, int height) {
    const double w = width;
    const double h = height;
    return {box.left / w, (h - box.bottom) / h, (box.right - box.left) / w, (box.bottom - box.top) / h};
}

// The pixels the library reads: grey as it is, anything else as RGB with transparency flattened onto
// white, since a transparent pixel's colour is meaningless.
QImage readablePixels(const QImage& image) {
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

// In strips of the page, the bands of rows that hold an edge of ink, through gaps of one row so that the
// marks of a Thai line join their letters. The upper quarter of the bands counts, since the bands of short
// words and of the marks alone are lower than the text. A rule beside or between lines (a table's grid, a
// window's border) inks every row it passes, joining the lines of a strip into one band as high as the
// table: the columns inked through nearly all of a band are left out of it when the lines it then falls
// into are at most half its height, so that the tall letters of a single line still count.
int TesseractTextRecognizer::measuredTextHeight(const QImage& image) {
    constexpr int strip = 96;
    constexpr int edgeSpan = 2;
    constexpr int edgeContrast = 48;
    constexpr int shortestBand = 4;
    const QImage pixels = readablePixels(image);
    const int width = pixels.width();
    const int height = pixels.height();
    const bool grey = pixels.format() == QImage::Format_Grayscale8;
    std::vector<uchar> levels(static_cast<std::size_t>(std::min(width, strip)));
    // Per column of a strip: the rows of a band with an edge there, and whether it is a rule's.
    std::vector<int> inkedRows(levels.size());
    std::vector<char> ruled(levels.size());
    std::vector<int> bands;
    // Calls `edge` with each column of row `y` in [left, right) that holds an edge, until it returns true.
    const auto forEdges = [&](int y, int left, int right, const auto& edge) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = left; x < right; ++x) {
            const uchar* pixel = row + (grey ? x : 3 * x);
            levels[x - left] =
                grey ? pixel[0] : static_cast<uchar>((11 * pixel[0] + 16 * pixel[1] + 5 * pixel[2]) / 32);
            if (x - left >= edgeSpan &&
                std::abs(levels[x - left] - levels[x - left - edgeSpan]) >= edgeContrast && edge(x - left))
                return;
        }
    };
    // The bands [first, last] of rows top..bottom - 1 inked outside the ruled columns, when `ruling`.
    const auto bandsOf = [&](int left, int right, int top, int bottom, bool ruling, const auto& band) {
        int first = -1;
        int last = -1;
        for (int y = top; y <= bottom; ++y) {
            bool ink = false;
            if (y < bottom)
                forEdges(y, left, right, [&](int column) { return ink = !ruling || !ruled[column]; });
            if (ink) {
                if (first < 0)
                    first = y;
                last = y;
            } else if (first >= 0 && (y == bottom || y - last >= 2)) {
                if (last - first + 1 >= shortestBand)
                    band(first, last);
                first = -1;
            }
        }
    };
    for (int left = 0; left < width; left += strip) {
        const int right = std::min(width, left + strip);
        bandsOf(left, right, 0, height, false, [&](int first, int last) {
            const int rows = last - first + 1;
            std::vector<int> lines;
            if (rows >= 2 * shortestBand) {
                std::fill(inkedRows.begin(), inkedRows.end(), 0);
                for (int y = first; y <= last; ++y)
                    forEdges(y, left, right, [&](int column) {
                        ++inkedRows[column];
                        return false;
                    });
                bool anyRule = false;
                for (std::size_t column = 0; column < ruled.size(); ++column) {
                    ruled[column] = 8 * inkedRows[column] >= 7 * rows;
                    anyRule = anyRule || ruled[column];
                }
                if (anyRule)
                    bandsOf(left, right, first, last + 1, true,
                            [&](int top, int bottom) { lines.push_back(bottom - top + 1); });
            }
            if (!lines.empty() && 2 * *std::max_element(lines.begin(), lines.end()) <= rows)
                bands.insert(bands.end(), lines.begin(), lines.end());
            else
                bands.push_back(rows);
        });
    }
    if (bands.empty())
        return 0;
    const auto upperQuarter = bands.begin() + static_cast<std::ptrdiff_t>(bands.size() * 3 / 4);
    std::nth_element(bands.begin(), upperQuarter, bands.end());
    return *upperQuarter;
}

namespace {

// The library lays out the page in inches, and the resolution tells it how large the text is: at 96 dpi,
// the strokes of Chinese characters 32 pixels high are longer than a quarter inch and thin enough to be
// taken for ruled lines and removed ("中" reads as "和"), while at its default of 70 dpi those of
// characters 24 pixels high are. A screen shows text at any size whatever resolution its file states, so
// the resolution follows the text: at five times its height, text of any size is about 14 points high,
// its strokes well short of a quarter inch. Small text keeps the screen's resolution: around 80 dpi the
// library misreads lines 14 pixels high that it reads well at 70 and at 96.
int sourceResolution(const QImage& pixels) {
    return std::clamp(5 * TesseractTextRecognizer::measuredTextHeight(pixels), screenResolution,
                      highestResolution);
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString tessdataFolder)
    : folder_(tessdataFolder.isEmpty() ? systemTessdataFolder() : std::move(tessdataFolder)) {}

QString TesseractTextRecognizer::systemTessdataFolder() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    const QStringList usual = {QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
                               QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
                               QStringLiteral("/usr/share/tessdata"),
                               QStringLiteral("/usr/local/share/tessdata")};
    for (const QString& folder : usual)
        if (QFileInfo(folder).isDir())
            return folder;
    return usual.first();
}

QString TesseractTextRecognizer::tesseractLanguage(const QString& code) {
    for (const LanguageName& name : languageNames)
        if (code == QLatin1String(name.code))
            return QLatin1String(name.tesseract);
    return {};
}

QStringList TesseractTextRecognizer::knownLanguages() {
    QStringList codes;
    for (const LanguageName& name : languageNames)
        codes.append(QLatin1String(name.code));
    return codes;
}

QStringList TesseractTextRecognizer::supportedLanguages() const {
    QStringList codes;
    for (const LanguageName& name : languageNames)
        if (QFileInfo(QDir(folder_).filePath(QLatin1String(name.tesseract) + QStringLiteral(".traineddata")))
                .isFile())
            codes.append(QLatin1String(name.code));
    return codes;
}

std::optional<TextObservation> TesseractTextRecognizer::observation(const tesseract::Line& line,
                                                                    int imageWidth, int imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0)
        return std::nullopt;
    QString text;
    std::vector<std::pair<Utf16Range, tesseract::PixelBox>> symbols;
    const double spaceGap = spaceGapOf(line);
    std::optional<tesseract::PixelBox> previousInk;
    for (const tesseract::Word& word : line.words) {
        QString wordText;
        std::vector<std::pair<Utf16Range, tesseract::PixelBox>> wordSymbols;
        for (const tesseract::Symbol& symbol : word.symbols) {
            const QString piece = QString::fromStdString(symbol.utf8);
            wordSymbols.push_back({{wordText.size(), piece.size()}, symbol.box});
            wordText += piece;
        }
        if (wordText.trimmed().isEmpty())
            continue;
        const std::optional<tesseract::PixelBox> ink = inkOf(word);
        const int gap = previousInk && ink ? ink->left - previousInk->right : 0;
        if (!text.isEmpty() && !joinsWithoutSpace(lastScalar(text), firstScalar(wordText, 0), gap, spaceGap))
            text += QLatin1Char(' ');
        if (ink)
            previousInk = ink;
        const std::int64_t offset = text.size();
        for (auto& [range, box] : wordSymbols)
            symbols.push_back({{offset + range.location, range.length}, box});
        text += wordText;
    }
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The library spells SARA AM as NIKHAHIT followed by SARA AA, within a symbol or across symbols and
    // words: it looks the same, but it is not how Thai is written, so the text would not match when
    // searched or pasted. The symbols of the pair both cover the one character.
    const QString spelt = QStringLiteral("\u0E4D\u0E32");
    for (qsizetype at = text.indexOf(spelt); at >= 0; at = text.indexOf(spelt, at + 1)) {
        text.replace(at, 2, QChar(0x0E33));
        for (auto& [range, box] : symbols) {
            if (range.location >= at + 2) {
                range.location -= 1;
            } else if (range.end() > at) {
                const std::int64_t start = std::min<std::int64_t>(range.location, at);
                const std::int64_t end = std::max<std::int64_t>(range.end() - 1, at + 1);
                range = {start, end - start};
            }
        }
    }

    TextCandidate candidate;
    candidate.string = text;
    candidate.confidence = std::clamp(line.confidence / 100.0f, 0.0f, 1.0f);
    for (const Utf16Range& character : graphemeClusters(text)) {
        if (isWhitespaceCharacter(firstScalar(text, character.location)))
            continue;
        std::optional<Rect> box;
        for (const auto& [range, pixels] : symbols) {
            if (range.location >= character.end() || range.end() <= character.location)
                continue;
            const Rect piece = normalized(pixels, imageWidth, imageHeight);
            box = box ? box->united(piece) : piece;
        }
        candidate.characterBoxes.push_back({character, box});
    }
    return TextObservation{normalized(line.box, imageWidth, imageHeight), std::move(candidate)};
}

std::vector<TextObservation> TesseractTextRecognizer::recognize(const QImage& image,
                                                                const TextRecognitionRequest& request,
                                                                const std::atomic<bool>& stop) {
    QStringList codes =
        request.automaticallyDetectsLanguage ? supportedLanguages() : request.recognitionLanguages;
    if (request.automaticallyDetectsLanguage && codes.isEmpty())
        throw TextRecognitionError::languageDataMissing(knownLanguages().first());
    if (codes.isEmpty())
        codes.append(knownLanguages().first());
    QStringList names;
    for (const QString& code : codes) {
        const QString name = tesseractLanguage(code);
        if (name.isEmpty())
            throw TextRecognitionError::unsupportedLanguage(code);
        if (!QFileInfo(QDir(folder_).filePath(name + QStringLiteral(".traineddata"))).isFile())
            throw TextRecognitionError::languageDataMissing(code);
        if (!names.contains(name))
            names.append(name);
    }

    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw TextRecognitionError::invalidImage();
    if (image.width() > largestSide || image.height() > largestSide)
        throw TextRecognitionError::imageTooLarge();
    const QImage pixels = readablePixels(image);
    if (pixels.isNull())
        throw TextRecognitionError::failed(QStringLiteral("out of memory"));

    tesseract::Engine& engine = engineFor(folder_);
    tesseract::PixelImage page;
    page.bits = pixels.constBits();
    page.width = pixels.width();
    page.height = pixels.height();
    page.bytesPerPixel = pixels.format() == QImage::Format_Grayscale8 ? 1 : 3;
    page.bytesPerLine = static_cast<int>(pixels.bytesPerLine());
    page.resolution = sourceResolution(pixels);
    tesseract::Outcome outcome = engine.recognize(page, names.join(QLatin1Char('+')).toStdString(), &stop);
    switch (outcome.status) {
    case tesseract::Outcome::Status::ok:
        break;
    case tesseract::Outcome::Status::stopped:
        throw CancellationError();
    case tesseract::Outcome::Status::initFailed:
        throw TextRecognitionError::languageDataMissing(codes.join(QStringLiteral(", ")));
    case tesseract::Outcome::Status::recognitionFailed:
        throw TextRecognitionError::failed(QString::fromStdString(outcome.detail));
    }
    std::vector<TextObservation> observations;
    observations.reserve(outcome.lines.size());
    for (const tesseract::Line& line : outcome.lines)
        if (auto read = observation(line, pixels.width(), pixels.height()))
            observations.push_back(std::move(*read));
    return observations;
}

std::shared_ptr<TextRecognizer> TextRecognizer::makeDefault() {
    return std::make_shared<TesseractTextRecognizer>();
}

} // namespace zavo::platform
