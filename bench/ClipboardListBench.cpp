/*
 * Times how long one screen of the clipboard list takes to paint when its texts are short and when
 * they are a mebibyte long. Both runs differ only in text length, so a gap between the two figures
 * is the cost that grows with the text. One lookup function feeds the model and the delegate from
 * the same vector of records, and building the records and the table stays outside the timed loop.
 */
#include "Clipboard/ClipboardRecordTable.h"
#include "WidgetTestSupport.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace zavo;

namespace {

// Twelve untitled text records of `characters` characters over several lines, so that the title and the
// summary are both made from the text.
std::vector<ClipboardHistoryEntry> recordsOf(std::size_t characters) {
    std::vector<ClipboardHistoryEntry> records;
    for (int i = 0; i < 12; ++i) {
        std::string text;
        text.reserve(characters);
        while (text.size() < characters)
            text += "A line of copied text with words, numbers 12345 and punctuation.\n";
        // The loop appends whole lines of 65 characters and overshoots, so the text is cut back.
        // For 200 characters it stops at 260, leaving three full lines and 5 characters of the
        // fourth.
        text.resize(characters);
        ClipboardHistoryEntry record;
        record.id = QUuid::createUuid();
        record.kind = ClipboardContentKind::text;
        record.text = std::move(text);
        record.byteCount = std::int64_t(characters);
        record.updatedAt = Date::fromUnixSeconds(1'800'000'000 + i);
        records.push_back(std::move(record));
    }
    return records;
}

// One screen of the list (about ten rows) painted into an image, as an expose of the window does.
void paintScreen(benchmark::State& state, std::size_t characters) {
    test::ensureWidgetApplication();
    const std::vector<ClipboardHistoryEntry> records = recordsOf(characters);
    // Hands out pointers into `records`, which must therefore outlive the table and keep its size.
    // A row out of range gets a row state whose record is left unset.
    auto lookup = [&records](int row) {
        ClipboardRecordRowState rowState;
        if (row >= 0 && std::size_t(row) < records.size())
            rowState.record = &records[std::size_t(row)];
        return rowState;
    };
    ClipboardRecordTable table;
    ClipboardRecordModel model([&records] { return int(records.size()); }, lookup);
    ClipboardRecordDelegate delegate(lookup);
    table.setModel(&model);
    table.setItemDelegate(&delegate);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(640, 800);
    table.show();
    QImage image(640, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        // Rendering the viewport instead of the table leaves headers and scroll bars out of the
        // figure.
        table.viewport()->render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ClipboardListScreenShortTexts(benchmark::State& state) {
    paintScreen(state, 200);
}
void BM_ClipboardListScreenMebibyteTexts(benchmark::State& state) {
    paintScreen(state, 1 << 20);
}

BENCHMARK(BM_ClipboardListScreenShortTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardListScreenMebibyteTexts)->Unit(benchmark::kMillisecond);

} // namespace
