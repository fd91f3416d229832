#pragma once

#include "Document/InkStyle.h"
#include "Document/Mark.h"
#include "Document/Scene.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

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

// A picture with detail in every pixel, so that marks which read what lies beneath them show it.
inline QImage noisyPicture(int w, int h, QImage::Format format) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF));
    return image.convertToFormat(format);
}

// Every kind of object over a w x h scene, many of them across several rows of the picture: strokes,
// arrows, a numbered arrow, shapes, rotated and boxed text, numbers, covers, a translucent scaled
// sticker, and mosaics (blocks and blur, opaque and mixed in) that read the pixels around them, one of
// them under later marks.
inline Scene everyKindOfObject(double w, double h) {
    QList<Mark> marks;
    const InkColor red(0.9, 0.2, 0.1, 1);
    const InkColor blue(0.1, 0.3, 0.9, 0.8);
    auto add = [&](Tool tool, QList<Point> points, InkStyle style, QString text = {}) {
        marks.append(Mark(tool, std::move(points), std::move(text), std::move(style), marks.size() + 1));
    };
    InkStyle mosaic = ink(red);
    mosaic.mosaicBlockSize = 9;
    add(Tool::mosaic, {{w * 0.05, h * 0.1}, {w * 0.45, h * 0.7}}, mosaic);
    for (int i = 0; i < 12; ++i) {
        const double x = w * (0.05 + 0.075 * i);
        add(Tool::pen, {{x, h * 0.05}, {x + 9, h * 0.4}, {x - 4, h * 0.75}, {x + 13, h * 0.97}},
            ink(red, 1 + i));
    }
    add(Tool::highlight, {{w * 0.1, h * 0.3}, {w * 0.9, h * 0.35}, {w * 0.5, h * 0.9}}, ink(blue, 6));
    InkStyle outlined = ink(blue, 5);
    outlined.outline = true;
    outlined.outlineColor = InkColor::white();
    for (ArrowKind kind : {ArrowKind::filled, ArrowKind::outline, ArrowKind::double_, ArrowKind::numbered}) {
        outlined.arrowKind = kind;
        const double y = h * (0.1 + 0.2 * static_cast<int>(kind));
        add(Tool::arrow, {{w * 0.9, y}, {w * 0.2, y + h * 0.25}}, outlined);
    }
    add(Tool::line, {{0, 0}, {w, h}}, ink(red, 2.5));
    InkStyle filled = ink(blue, 4);
    filled.filled = true;
    add(Tool::ellipse, {{w * 0.3, h * 0.2}, {w * 0.7, h * 0.8}}, filled);
    add(Tool::rectangle, {{w * 0.55, h * 0.15}, {w * 0.95, h * 0.6}}, outlined);
    InkStyle text = ink(InkColor::black(), 2);
    text.fontSize = 28;
    text.textBackgroundEnabled = true;
    add(Tool::text, {{w * 0.1, h * 0.45}}, text, QStringLiteral("Across the bands\nand back"));
    Mark rotated(Tool::text, {{w * 0.6, h * 0.2}}, QStringLiteral("Turned"), text, 0);
    rotated.textRotation = 0.7;
    marks.append(rotated);
    for (NumberKind kind : {NumberKind::filled, NumberKind::outline, NumberKind::square}) {
        InkStyle number = ink(red, 3);
        number.numberKind = kind;
        add(Tool::number, {{w * (0.2 + 0.25 * static_cast<int>(kind)), h * 0.5}}, number);
    }
    InkStyle cover = ink(InkColor(0.2, 0.8, 0.3, 1));
    cover.opacity = 0.6;
    add(Tool::cover, {{w * 0.7, h * 0.65}, {w * 0.85, h * 0.95}}, cover);
    mosaic.mosaicMode = MosaicMode::blur;
    add(Tool::mosaic, {{w * 0.5, h * 0.3}, {w * 0.98, h * 0.62}}, mosaic);
    mosaic.mosaicMode = MosaicMode::pixelate;
    mosaic.opacity = 0.5;
    add(Tool::mosaic, {{w * 0.15, h * 0.55}, {w * 0.6, h * 0.92}}, mosaic);
    add(Tool::pen, {{w * 0.02, h * 0.6}, {w * 0.98, h * 0.62}}, ink(InkColor(0.5, 0.1, 0.7, 0.7), 7));

    QImage art(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            art.setPixel(x, y, qRgba(x * 6, 255 - y * 10, 90, 80 + x * 4));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    art.save(&buffer, "png");
    const Sticker sticker(png, Rect(w * 0.35, h * 0.25, w * 0.3, h * 0.5), 0.7, false, true, true);
    return Scene(marks, {sticker});
}

} // namespace zavo::test
