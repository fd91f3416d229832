/*
 * Reads text from an image file through Tesseract, keeping one loaded engine per pair of data
 * folder and languages. Calls share these engines without a lock, so they must not overlap.
 */
#include "TesseractCommand.h"

#include <leptonica/allheaders.h>
#include <map>
#include <memory>
#include <string>
#include <tesseract/baseapi.h>

namespace {

std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>>& engines() {
    static std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> loaded;
    return loaded;
}

} // namespace

extern "C" __attribute__((visibility("default"))) char*
zavoBenchCommandRead(const char* tessdataFolder, const char* languages, const char* path) {
    std::unique_ptr<tesseract::TessBaseAPI>& engine =
        engines()[std::string(tessdataFolder) + '|' + languages];
    if (!engine) {
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        // What the command does without options: the default engine mode and page segmentation mode 3.
        if (made->Init(tessdataFolder, languages, tesseract::OEM_DEFAULT) != 0)
            return nullptr;
        made->SetPageSegMode(tesseract::PSM_AUTO);
        made->SetVariable("debug_file", "/dev/null");
        // Stored only after Init succeeds, so a failed load leaves the slot empty and the next
        // call tries again.
        engine = std::move(made);
    }
    Pix* image = pixRead(path);
    if (!image)
        return nullptr;
    engine->SetImage(image);
    char* text = engine->GetUTF8Text();
    // Drops the recognition results but keeps the language data; the returned text is a separate
    // allocation and stays valid.
    engine->Clear();
    pixDestroy(&image);
    return text;
}

extern "C" __attribute__((visibility("default"))) void zavoBenchCommandFree(char* text) {
    // Matches the new[] behind GetUTF8Text; null is accepted.
    delete[] text;
}
