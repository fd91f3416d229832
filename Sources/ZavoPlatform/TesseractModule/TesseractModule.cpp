#include "TesseractModule/TesseractPage.h"

#include <map>
#include <memory>
#include <mutex>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace zavo::platform::tesseract {

namespace {

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

PixelBox boxAt(const ::tesseract::ResultIterator& iterator, ::tesseract::PageIteratorLevel level) {
    PixelBox box;
    iterator.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom);
    return box;
}

// Reading a page with `chi_sim` costs less than loading it, so each language string keeps its
// initialised engines. A TessBaseAPI serves one thread at a time: a run takes one out and puts it back,
// and at most as many exist per language string as readings ever ran at once.
class TesseractEngine final : public Engine {
public:
    explicit TesseractEngine(std::string folder) : folder_(std::move(folder)) {}

    Outcome recognize(const PixelImage& image, const std::string& languages,
                      const std::atomic<bool>* stop) noexcept override {
        // The image work queue already runs two recognitions at once, and the library would start a
        // team of OpenMP threads per run on top. With no level of parallel regions active, each of its
        // regions runs on the thread that enters it, whatever team size it asks for. The runtime keeps
        // this setting per thread (a new thread starts from the environment's), hence on every run.
        omp_set_max_active_levels(0);
        Outcome outcome;
        try {
            std::unique_ptr<::tesseract::TessBaseAPI> api = take(languages);
            if (!api) {
                outcome.status = Outcome::Status::initFailed;
                outcome.detail = "could not load the language data \"" + languages + "\"";
                return outcome;
            }
            outcome = read(*api, image, stop);
            api->Clear();
            giveBack(languages, std::move(api));
        } catch (const std::exception& failure) {
            outcome = {};
            outcome.status = Outcome::Status::recognitionFailed;
            outcome.detail = failure.what();
        }
        return outcome;
    }

private:
    std::unique_ptr<::tesseract::TessBaseAPI> take(const std::string& languages) {
        {
            std::lock_guard guard(lock_);
            auto& idle = idle_[languages];
            if (!idle.empty()) {
                auto api = std::move(idle.back());
                idle.pop_back();
                return api;
            }
        }
        auto api = std::make_unique<::tesseract::TessBaseAPI>();
        if (api->Init(folder_.c_str(), languages.c_str(), ::tesseract::OEM_LSTM_ONLY) != 0)
            return nullptr;
        api->SetPageSegMode(::tesseract::PSM_AUTO);
        api->SetVariable("preserve_interword_spaces", "1");
        // Warnings about the page go to the library's debug file, not to the program's error output.
        api->SetVariable("debug_file", "/dev/null");
        return api;
    }

    void giveBack(const std::string& languages, std::unique_ptr<::tesseract::TessBaseAPI> api) {
        std::lock_guard guard(lock_);
        idle_[languages].push_back(std::move(api));
    }

    static Outcome read(::tesseract::TessBaseAPI& api, const PixelImage& image,
                        const std::atomic<bool>* stop) {
        Outcome outcome;
        api.SetImage(image.bits, image.width, image.height, image.bytesPerPixel, image.bytesPerLine);
        api.SetSourceResolution(image.resolution);
        ::tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void* flag, int) {
            return flag && static_cast<const std::atomic<bool>*>(flag)->load();
        };
        monitor.cancel_this = const_cast<std::atomic<bool>*>(stop);
        const int status = api.Recognize(&monitor);
        if (stop && stop->load()) {
            outcome.status = Outcome::Status::stopped;
            return outcome;
        }
        if (status != 0) {
            outcome.status = Outcome::Status::recognitionFailed;
            outcome.detail = "the page could not be read";
            return outcome;
        }
        outcome.lines = readLines(api);
        if (!attachStrayMarks(api, image, outcome.lines, monitor) ||
            !readTablesByRow(api, image, outcome.lines, monitor) || (stop && stop->load()))
            outcome.status = Outcome::Status::stopped;
        return outcome;
    }

    static bool stopped(::tesseract::ETEXT_DESC& monitor) {
        return monitor.cancel && monitor.cancel(monitor.cancel_this, 0);
    }

    // The lines of `area` read again as `mode` lays it out (none when that reading fails), after which
    // the page is laid out as a whole again; nothing when stopped.
    static std::optional<std::vector<Line>> readAgain(::tesseract::TessBaseAPI& api, const PixelBox& area,
                                                      ::tesseract::PageSegMode mode,
                                                      ::tesseract::ETEXT_DESC& monitor) {
        api.SetPageSegMode(mode);
        api.SetRectangle(area.left, area.top, area.right - area.left, area.bottom - area.top);
        const int status = api.Recognize(&monitor);
        api.SetPageSegMode(::tesseract::PSM_AUTO);
        if (stopped(monitor))
            return std::nullopt;
        return status == 0 ? readLines(api) : std::vector<Line>();
    }

    // A listing read column by column is read again as one block of rows: the area of its rows, which
    // then come back whole, figures included, in place of its columns' lines. False when stopped.
    static bool readTablesByRow(::tesseract::TessBaseAPI& api, const PixelImage& image,
                                std::vector<Line>& lines, ::tesseract::ETEXT_DESC& monitor) {
        const std::vector<std::vector<std::size_t>> rows = tableRows(lines);
        // One row of two pieces is a label beside its value, not a table.
        if (rows.size() < 2)
            return true;
        PixelBox area = lines[rows.front().front()].box;
        int highest = 0;
        for (const std::vector<std::size_t>& row : rows)
            for (std::size_t piece : row) {
                const PixelBox& box = lines[piece].box;
                area = {std::min(area.left, box.left), std::min(area.top, box.top),
                        std::max(area.right, box.right), std::max(area.bottom, box.bottom)};
                highest = std::max(highest, box.bottom - box.top);
            }
        const int pad = highest / 2;
        area = {std::max(0, area.left - pad), std::max(0, area.top - pad),
                std::min(image.width, area.right + pad), std::min(image.height, area.bottom + pad)};
        std::optional<std::vector<Line>> rowLines =
            readAgain(api, area, ::tesseract::PSM_SINGLE_BLOCK, monitor);
        if (!rowLines)
            return false;
        if (rowLines->empty() || !attachStrayMarks(api, image, *rowLines, monitor))
            return !stopped(monitor);
        const auto inside = [&](const PixelBox& box) {
            const int x = (box.left + box.right) / 2;
            const int y = (box.top + box.bottom) / 2;
            return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        };
        std::vector<Line> kept;
        bool placed = false;
        for (Line& line : lines) {
            if (!inside(line.box)) {
                kept.push_back(std::move(line));
                continue;
            }
            if (!placed)
                for (Line& row : *rowLines)
                    kept.push_back(std::move(row));
            placed = true;
        }
        lines = std::move(kept);
        return true;
    }

    // The lines of the last recognition, in the library's order.
    static std::vector<Line> readLines(::tesseract::TessBaseAPI& api) {
        std::vector<Line> found;
        std::unique_ptr<::tesseract::ResultIterator> iterator(api.GetIterator());
        if (!iterator || iterator->Empty(::tesseract::RIL_SYMBOL))
            return found;
        do {
            if (iterator->Empty(::tesseract::RIL_SYMBOL))
                continue;
            if (found.empty() || iterator->IsAtBeginningOf(::tesseract::RIL_TEXTLINE)) {
                Line line;
                line.box = boxAt(*iterator, ::tesseract::RIL_TEXTLINE);
                line.confidence = iterator->Confidence(::tesseract::RIL_TEXTLINE);
                found.push_back(std::move(line));
            }
            Line& line = found.back();
            if (line.words.empty() || iterator->IsAtBeginningOf(::tesseract::RIL_WORD))
                line.words.emplace_back();
            std::unique_ptr<char, TextDeleter> text(iterator->GetUTF8Text(::tesseract::RIL_SYMBOL));
            if (text)
                line.words.back().symbols.push_back({text.get(), boxAt(*iterator, ::tesseract::RIL_SYMBOL)});
        } while (iterator->Next(::tesseract::RIL_SYMBOL));
        return found;
    }

    // Marks of a Thai line found as a line of their own go back to their line: the line of marks is
    // dropped, and when its marks lay mostly outside the nearest Thai line they belong to, that line is
    // read again as one line over both boxes, which gives its letters their marks. False when stopped.
    static bool attachStrayMarks(::tesseract::TessBaseAPI& api, const PixelImage& image,
                                 std::vector<Line>& lines, ::tesseract::ETEXT_DESC& monitor) {
        // The library lists the lines of a block in order, so the line marks belong to is next to them.
        constexpr std::size_t reach = 2;
        std::vector<bool> dropped(lines.size(), false);
        bool found = false;
        for (std::size_t index = 0; index < lines.size(); ++index) {
            std::optional<std::size_t> owner;
            int nearest = 0;
            for (std::size_t other = index > reach ? index - reach : 0;
                 other <= index + reach && other < lines.size(); ++other) {
                if (other == index || dropped[other])
                    continue;
                const std::optional<int> distance = strayMarksDistance(lines[index], lines[other]);
                if (distance && (!owner || *distance < nearest)) {
                    owner = other;
                    nearest = *distance;
                }
            }
            if (!owner)
                continue;
            found = true;
            dropped[index] = true;
            // Marks lying at least half inside the line's box were read with it already; reading the
            // line again would cost as much as reading it the first time.
            if (-2 * nearest >= lines[index].box.bottom - lines[index].box.top)
                continue;
            Line& line = lines[*owner];
            const int pad = (line.box.bottom - line.box.top) / 4;
            const int left = std::max(0, std::min(line.box.left, lines[index].box.left) - pad);
            const int top = std::max(0, std::min(line.box.top, lines[index].box.top) - pad);
            const int right = std::min(image.width, std::max(line.box.right, lines[index].box.right) + pad);
            const int bottom =
                std::min(image.height, std::max(line.box.bottom, lines[index].box.bottom) + pad);
            const std::optional<std::vector<Line>> reread =
                readAgain(api, {left, top, right, bottom}, ::tesseract::PSM_SINGLE_LINE, monitor);
            if (!reread)
                return false;
            if (reread->size() == 1)
                line = reread->front();
        }
        if (found) {
            std::vector<Line> kept;
            for (std::size_t index = 0; index < lines.size(); ++index)
                if (!dropped[index])
                    kept.push_back(std::move(lines[index]));
            lines = std::move(kept);
        }
        return true;
    }

    const std::string folder_;
    std::mutex lock_;
    std::map<std::string, std::vector<std::unique_ptr<::tesseract::TessBaseAPI>>> idle_;
};

} // namespace

} // namespace zavo::platform::tesseract

extern "C" __attribute__((visibility("default"))) int zavoTesseractModuleVersion() {
    return zavo::platform::tesseract::moduleInterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) zavo::platform::tesseract::Engine*
zavoTesseractMakeEngine(const char* tessdataFolder) {
    try {
        return new zavo::platform::tesseract::TesseractEngine(tessdataFolder ? tessdataFolder : "");
    } catch (...) {
        return nullptr;
    }
}
