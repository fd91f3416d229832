#pragma once

// What the Tesseract module and the program exchange. The module is a shared object opened at run time
// (its OpenMP runtime must not load before `main` has limited its threads), so this header stays free
// of the program's own types: only the standard library crosses, and no exception does.

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace zavo::platform::tesseract {

// Pixel boxes, top-left origin, right and bottom edges excluded.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Symbol {
    std::string utf8;
    PixelBox box;
};

struct Word {
    std::vector<Symbol> symbols;
};

struct Line {
    std::vector<Word> words;
    PixelBox box;
    // 0...100.
    float confidence = 0;
};

// Whether the line holds a letter of the Thai script (U+0E00...U+0E7F, E0 B8 xx or E0 B9 xx in UTF-8).
inline bool hasThai(const Line& line) {
    for (const Word& word : line.words)
        for (const Symbol& symbol : word.symbols)
            for (std::size_t at = 0; at + 1 < symbol.utf8.size(); ++at)
                if (static_cast<unsigned char>(symbol.utf8[at]) == 0xE0 &&
                    (static_cast<unsigned char>(symbol.utf8[at + 1]) & 0xFE) == 0xB8)
                    return true;
    return false;
}

// How far `marks` lies from `line` vertically, in pixels, when it holds only the vowel and tone marks
// above or below that Thai line: the library can find such marks as a line of their own, read as junk,
// and leave the line without them. Such a line is thinner than the Thai line and either unsure of its
// reading (below 80 % and 10 points below the line) or at most two fifths of the line's height, as
// marks alone are (the marks below a line, read as letters, can be as sure as the line itself),
// touches or overlaps the line (a gap of at most an eighth of its height, much less than the space
// between two lines) and does not reach past its ends. Negative when they overlap; none when `marks` is
// a line of its own.
inline std::optional<int> strayMarksDistance(const Line& marks, const Line& line) {
    const int marksHeight = marks.box.bottom - marks.box.top;
    const int lineHeight = line.box.bottom - line.box.top;
    const int gap = std::max(marks.box.top, line.box.top) - std::min(marks.box.bottom, line.box.bottom);
    const int slack = lineHeight / 2;
    const bool unsure = marks.confidence < 80 && marks.confidence + 10 < line.confidence;
    const bool thinAsMarks = 5 * marksHeight <= 2 * lineHeight;
    if ((unsure || thinAsMarks) && marksHeight < lineHeight && 8 * gap <= lineHeight &&
        marks.box.left >= line.box.left - slack && marks.box.right <= line.box.right + slack && hasThai(line))
        return gap;
    return std::nullopt;
}

// The pieces of one row of a table: the library's layout analysis takes the columns of a listing (a
// terminal's `ls -l`, a spreadsheet's cells) for blocks of their own and lists them column by column, one
// word per line, and drops the narrow columns of figures. A piece joins a row when the two share at least
// half of the lower one's height, neither is less than two fifths as high as the other (a dash beside a
// word is no row of its own), they do not overlap sideways and the gap between them is at most five times
// the higher one's height: a dropped column of figures leaves four, two windows side by side are farther
// apart. The rows with at least two pieces, each as the lines' indices from left to right.
inline std::vector<std::vector<std::size_t>> tableRows(const std::vector<Line>& lines) {
    const auto height = [](const PixelBox& box) {
        return box.bottom - box.top;
    };
    const auto sameRow = [&](const PixelBox& a, const PixelBox& b) {
        const int lower = std::min(height(a), height(b));
        const int higher = std::max(height(a), height(b));
        const int shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        const int gap = std::max(a.left, b.left) - std::min(a.right, b.right);
        return lower > 0 && 2 * shared >= lower && 5 * lower >= 2 * higher && gap >= 0 && gap <= 5 * higher;
    };
    std::vector<std::vector<std::size_t>> rows;
    std::vector<bool> placed(lines.size(), false);
    for (std::size_t first = 0; first < lines.size(); ++first) {
        if (placed[first])
            continue;
        std::vector<std::size_t> row{first};
        placed[first] = true;
        // Pieces join from left and right as long as one lies next to a piece of the row.
        for (bool grown = true; grown;) {
            grown = false;
            for (std::size_t other = 0; other < lines.size(); ++other) {
                if (placed[other])
                    continue;
                bool beside = false;
                bool overlaps = false;
                for (std::size_t piece : row) {
                    const PixelBox& a = lines[piece].box;
                    const PixelBox& b = lines[other].box;
                    overlaps = overlaps || (std::max(a.left, b.left) < std::min(a.right, b.right) &&
                                            std::max(a.top, b.top) < std::min(a.bottom, b.bottom));
                    beside = beside || sameRow(a, b);
                }
                if (beside && !overlaps) {
                    row.push_back(other);
                    placed[other] = true;
                    grown = true;
                }
            }
        }
        if (row.size() < 2)
            continue;
        std::sort(row.begin(), row.end(),
                  [&](std::size_t a, std::size_t b) { return lines[a].box.left < lines[b].box.left; });
        rows.push_back(std::move(row));
    }
    return rows;
}

// 1 (grey) or 3 (RGB) bytes per pixel.
struct PixelImage {
    const unsigned char* bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int bytesPerLine = 0;
    int resolution = 0;
};

struct Outcome {
    enum class Status { ok, initFailed, recognitionFailed, stopped };
    Status status = Status::ok;
    std::string detail;
    std::vector<Line> lines;
};

class Engine {
public:
    virtual ~Engine() = default;
    // `languages` is Tesseract's language string ("chi_sim+eng"). Safe to call from several threads.
    virtual Outcome recognize(const PixelImage& image, const std::string& languages,
                              const std::atomic<bool>* stop) noexcept = 0;
};

inline constexpr int moduleInterfaceVersion = 1;

} // namespace zavo::platform::tesseract

extern "C" {
// The version of this header the module was built with.
using ZavoTesseractVersionFunction = int (*)();
// A new engine reading its language data from `tessdataFolder`; owned by the caller, never deleted
// after the module is unloaded (it never is).
using ZavoTesseractMakeFunction = zavo::platform::tesseract::Engine* (*)(const char* tessdataFolder);
}
