#pragma once

// What the Tesseract module and the program exchange. The module is a shared object opened at run time
// (its OpenMP runtime must not load before `main` has limited its threads), so this header stays free
// of the program's own types: only the standard library crosses, and no exception does.

#include <atomic>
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
