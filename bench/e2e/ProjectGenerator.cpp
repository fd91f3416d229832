// Writes the projects the edit latency script opens, through the program's own project writer, so the
// program reads them exactly as it reads a user's.
//
//   zavo-bench-project MARKS STICKERS PATH.zavo
//
// A 3840 x 2160 picture (a gradient with a grid, so that every part of the window shows something that
// moves when the view does) under MARKS marks of `bench::annotatedMarks` and STICKERS stickers.
#include "../BenchSupport.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QPainter>
#include <cstdio>
#include <exception>

using namespace zavo;

namespace {

QImage picture(Size size) {
    QImage image(int(size.width), int(size.height), QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ramp(0, 0, size.width, size.height);
    ramp.setColorAt(0, QColor(226, 232, 240));
    ramp.setColorAt(1, QColor(180, 196, 214));
    painter.fillRect(image.rect(), ramp);
    painter.setPen(QColor(150, 160, 175));
    for (int x = 0; x < image.width(); x += 120)
        painter.drawLine(x, 0, x, image.height());
    for (int y = 0; y < image.height(); y += 120)
        painter.drawLine(0, y, image.width(), y);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MARKS STICKERS PATH.zavo\n", argv[0]);
        return 2;
    }
    bench::ensureApplication();
    constexpr Size uhd{3840, 2160};
    try {
        Scene scene = bench::annotatedMarks(std::atoll(argv[1]), uhd);
        bench::addStickers(scene, std::atoll(argv[2]), uhd,
                           [](const QImage& image) { return SceneRenderer::encode(image); });
        ProjectSnapshot project;
        project.scene = scene;
        project.base = SceneRenderer::encode(picture(uhd));
        project.size = uhd;
        project.revision = QUuid::createUuid();
        ProjectStore::save(project, argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
