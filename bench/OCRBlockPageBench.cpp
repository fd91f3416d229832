#include "Recognition/OCRBlockButton.h"
#include "Recognition/OCRBlockFlow.h"
#include "Recognition/OCRBlockTextLayout.h"
#include "WidgetTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zavo;

namespace {

// One page of 100 recognised words on a 1200 x 900 image, ten rows of ten boxes; every fifth text is
// too wide for its box and is shrunk.
std::vector<OCRTextBlock> pageOfBlocks() {
    const char* words[] = {"Invoice", "total",  "2026-117", "payment", "received",
                           "with",    "thanks", "for",      "the",     "order"};
    std::vector<OCRTextBlock> blocks;
    for (int i = 0; i < 100; ++i) {
        OCRTextBlock block;
        block.id = QUuid::createUuid();
        block.text = QString::fromLatin1(words[i % 10]);
        if (i % 5 == 4)
            block.text += QStringLiteral(" and a few more words");
        block.readingOrder = i;
        block.lineIndex = i / 10;
        block.normalizedBounds = Rect(0.01 + 0.099 * (i % 10), 0.9 - 0.099 * (i / 10), 0.09, 0.03);
        blocks.push_back(block);
    }
    return blocks;
}

// A sheet 1216 points wide holding a fresh page of chips (no cached text layouts).
struct Page {
    explicit Page(const std::vector<OCRTextBlock>& blocks) {
        test::ensureWidgetApplication();
        flow = std::make_unique<OCRBlockFlow>();
        flow->setAttribute(Qt::WA_DontShowOnScreen);
        flow->resize(1216, 48);
        flow->setSourceSize(Size{1200, 900});
        for (const OCRTextBlock& block : blocks) {
            auto* chip = new OCRBlockButton(block, flow.get());
            chip->show();
            flow->buttons().push_back(chip);
        }
        flow->show();
    }
    std::unique_ptr<OCRBlockFlow> flow;
};

void paint(OCRBlockFlow& flow, QImage& image) {
    flow.render(&image);
}

// Arranging (measuring and fitting every chip) and the first paint of a fresh page.
void BM_ArrangeAndPaintSpatialPage(benchmark::State& state) {
    const auto blocks = pageOfBlocks();
    QImage image(1216, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        Page page(blocks);
        QElapsedTimer timer;
        timer.start();
        page.flow->arrange();
        paint(*page.flow, image);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ArrangeAndPaintSpatialPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arranging alone: every chip measured, fitted and placed.
void BM_ArrangeSpatialPage(benchmark::State& state) {
    const auto blocks = pageOfBlocks();
    for (auto _ : state) {
        Page page(blocks);
        QElapsedTimer timer;
        timer.start();
        page.flow->arrange();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ArrangeSpatialPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// A repaint of the same page with every cache warm.
void BM_RepaintSpatialPage(benchmark::State& state) {
    Page page(pageOfBlocks());
    QImage image(1216, 1000, QImage::Format_ARGB32_Premultiplied);
    page.flow->arrange();
    paint(*page.flow, image);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        paint(*page.flow, image);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_RepaintSpatialPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: the same 100 strings laid out once each as one line with a bare QTextLayout, at the
// chip font of a 27-point box (22 points), not drawn.
void BM_BareTextLayouts(benchmark::State& state) {
    test::ensureWidgetApplication();
    const auto blocks = pageOfBlocks();
    const QFont font = OCRBlockTextLayout::systemFont(22);
    for (auto _ : state) {
        for (const OCRTextBlock& block : blocks) {
            QTextLayout layout(block.text, font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e7);
            layout.endLayout();
            benchmark::DoNotOptimize(line.naturalTextWidth());
        }
    }
}
BENCHMARK(BM_BareTextLayouts)->Unit(benchmark::kMillisecond);

// The same bare layouts drawn into the page's image as well, for comparison with a paint.
void BM_BareTextLayoutsDrawn(benchmark::State& state) {
    test::ensureWidgetApplication();
    const auto blocks = pageOfBlocks();
    const QFont font = OCRBlockTextLayout::systemFont(22);
    QImage image(1216, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        int i = 0;
        for (const OCRTextBlock& block : blocks) {
            QTextLayout layout(block.text, font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e7);
            layout.endLayout();
            layout.draw(&painter, QPointF(8 + 120 * (i % 10), 8 + 90 * (i / 10)));
            ++i;
        }
    }
}
BENCHMARK(BM_BareTextLayoutsDrawn)->Unit(benchmark::kMillisecond);

} // namespace
