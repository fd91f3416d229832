#pragma once

// What several benchmarks set up the same way.

#include "Document/Scene.h"

#include <QCoreApplication>
#include <QGuiApplication>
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

} // namespace zavo::bench
