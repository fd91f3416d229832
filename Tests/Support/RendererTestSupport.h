#pragma once

#include "Document/InkStyle.h"
#include "Document/Mark.h"

#include <QImage>

// Small marks and canvases for the renderer's tests.
namespace zavo::test {

inline InkStyle ink(InkColor color, double width = 3) {
    return InkStyle(color, width, 20, false, QString());
}

inline Mark markOf(Tool tool, QList<Point> points, InkStyle style) {
    return Mark(tool, std::move(points), QString(), std::move(style), 1);
}

inline QImage transparentCanvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace zavo::test
