#include "Document/Scene.h"
#include "Rendering/SceneRenderer.h"
#include "Settings/CaptureSettingsPreview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace zavo;

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)application;
}

const QImage& fourKCapture() {
    static const QImage image = [] {
        QImage capture(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < capture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(capture.scanLine(y));
            for (int x = 0; x < capture.width(); ++x)
                row[x] = qRgb(x / 15, y / 9, (x ^ y) & 0xFF);
        }
        return capture;
    }();
    return image;
}

// 1,000 mixed marks over the capture, in logical points = pixels.
const Scene& thousandMarks() {
    static const Scene scene = [] {
        const Tool tools[] = {Tool::pen,     Tool::line, Tool::arrow,  Tool::rectangle,
                              Tool::ellipse, Tool::text, Tool::number, Tool::highlight};
        QList<Mark> marks;
        for (int i = 0; i < 1000; ++i) {
            const Tool tool = tools[i % 8];
            const double x = (i * 173) % 3600 + 20;
            const double y = (i * 97) % 2000 + 20;
            QList<Point> points{{x, y}, {x + 120, y + 60}};
            if (tool == Tool::pen || tool == Tool::highlight)
                for (int k = 2; k < 40; ++k)
                    points.append({x + k * 4, y + (k % 7) * 5});
            const InkStyle style(InkColor(0.9, 0.2, 0.1, 1), 4, 24, false, "Helvetica");
            marks.append(Mark(tool, points, tool == Tool::text ? QString("Note %1").arg(i) : QString(), style,
                              tool == Tool::number ? i + 1 : 0));
        }
        return Scene(marks, {});
    }();
    return scene;
}

// The preview's render job: a 3840 x 2160 capture fitted into 512 x 288.
void PreviewOf4KWith1000Marks(benchmark::State& state) {
    ensureApplication();
    const CaptureSettingsPreview::RenderInput input{fourKCapture(),  Size{3840, 2160},     std::nullopt,
                                                    thousandMarks(), ImageOutputOptions{}, std::nullopt};
    for (auto _ : state)
        benchmark::DoNotOptimize(CaptureSettingsPreview::render(input, Size{3840, 2160}, Size{3840, 2160}));
}
BENCHMARK(PreviewOf4KWith1000Marks)->Unit(benchmark::kMillisecond);

// The bare composite at the same preview pixel size, for comparison in the same run.
void BareCompositeAtPreviewSize(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneRenderer::compositeContent(
            fourKCapture(), thousandMarks(), Size{3840, 2160}, 1, InkColor::white(), false, QSize(512, 288)));
}
BENCHMARK(BareCompositeAtPreviewSize)->Unit(benchmark::kMillisecond);

} // namespace
