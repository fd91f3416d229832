#pragma once

// What several benchmarks set up the same way.

#include "Document/Scene.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QString>
#include <random>

namespace zavo::bench {

// The application object the benchmark's Qt calls need, made once; offscreen unless the environment
// names a platform.
template <class Application = QGuiApplication> void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    new Application(argc, argv);
}

// `count` marks of eight tools spread over a 3840 x 2160 capture, in logical points = pixels.
inline Scene mixedMarksOver4K(int count) {
    const Tool tools[] = {Tool::pen,     Tool::line, Tool::arrow,  Tool::rectangle,
                          Tool::ellipse, Tool::text, Tool::number, Tool::highlight};
    QList<Mark> marks;
    for (int i = 0; i < count; ++i) {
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
}

// `count` rectangles, lines, pen strokes and ellipses spread over a `size` image, the same for every run.
inline Scene scatteredMarks(qsizetype count, Size size) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, size.width - 60), y(0, size.height - 60), d(5, 60);
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    const Tool tools[] = {Tool::rectangle, Tool::line, Tool::pen, Tool::ellipse};
    QList<Mark> marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Point a{x(random), y(random)};
        const Point b{a.x + d(random), a.y + d(random)};
        const Tool tool = tools[i % 4];
        QList<Point> points{a, b};
        if (tool == Tool::pen)
            points = {a, {a.x + 3, b.y}, {b.x, a.y + 2}, b};
        marks.append(Mark(tool, points, QString(), style, 1));
    }
    return Scene(marks, {});
}

// `count` marks over a `size` image as a user's project holds them, the same for every run: rectangles,
// arrows and lines, and every eighth a text mark in one of several fonts (stored names of other systems,
// installed families, the system face) and sizes. Text is what costs most to measure and draw.
inline Scene annotatedMarks(qsizetype count, Size size) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, size.width - 160), y(0, size.height - 60), d(8, 90);
    const char* fonts[] = {"Helvetica", "Menlo", "DejaVu Serif", "", "Arial", "PingFang SC"};
    const double sizes[] = {12, 18, 24, 36, 48};
    const Tool shapes[] = {Tool::rectangle, Tool::arrow, Tool::line};
    QList<Mark> marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Point a{x(random), y(random)};
        const Point b{a.x + d(random), a.y + d(random)};
        const InkColor color(0.1 + 0.1 * double(i % 8), 0.2, 0.9 - 0.1 * double(i % 8), 1);
        if (i % 8 == 3) {
            const InkStyle style(color, 3, sizes[i % 5], i % 3 == 0, QString::fromLatin1(fonts[i % 6]));
            marks.append(Mark(Tool::text, {a, b}, QStringLiteral("Note %1").arg(i), style, 1));
        } else {
            const InkStyle style(color, 2 + double(i % 4), 18, false, QString());
            marks.append(Mark(shapes[i % 3], {a, b}, QString(), style, 1));
        }
    }
    return Scene(marks, {});
}

// `count` stickers, each a small picture of its own, spread over a `size` image; `encode` turns an image
// into the PNG data a sticker keeps.
template <class Encode> void addStickers(Scene& scene, qsizetype count, Size size, Encode encode) {
    scene.updateStickers([&](QList<Sticker>& stickers) {
        for (qsizetype i = 0; i < count; ++i) {
            QImage image(48, 32, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv(int(i * 7 % 360), 200, 230, 220));
            const double x = double(i * 379 % qsizetype(size.width - 100));
            const double y = double(i * 211 % qsizetype(size.height - 80));
            stickers.append(Sticker(encode(image), Rect(x, y, 96, 64), 1, false, true, true));
        }
    });
}

} // namespace zavo::bench
