#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>
#include <limits>

class QPainter;

namespace zavo {

// The canvas's picture of its base image and scene at the view's scale, kept in tiles of device pixels,
// so that a paint copies what did not change instead of drawing every object again. A new scene is
// painted only where its objects differ from the scene painted before (found by the storage an edit
// leaves shared); a new zoom, pixel ratio or base image starts again. Only tiles the view shows are
// made, so objects far off screen cost nothing until they come into view.
//
// Main thread only.
class CanvasSceneCache {
public:
    struct Painters {
        // Where a visible mark may put ink at the current zoom, in scene coordinates: never less.
        std::function<Rect(const Mark&)> ink;
        // Draws the base image into `area` (view coordinates) of a painter whose origin is the canvas's.
        // Called from several threads at once while tiles are made, so it must only read.
        std::function<void(QPainter&, const QRect& area)> base;
    };
    // The side of a tile in device pixels, and the most tiles kept (the least recently shown go first).
    static constexpr int tileSide = 512;
    static constexpr int tileLimit = 96;

    // Paints `exposed` (view coordinates) of the base and `scene` at `zoom` and the painter's device
    // pixel ratio, with the painter's origin at the canvas's. `baseKey` names the base image's pixels.
    void paint(QPainter& painter, const QRect& exposed, const Scene& scene, double zoom, qint64 baseKey,
               const Painters& painters);
    // Forgets every tile and measure.
    void clear();

private:
    struct Tile {
        QImage image;
        quint64 used = 0;
    };
    // An object of the scene: a mark's index, or -(index + 1) for a sticker's; `missing` for an id of
    // the layer order that no object has.
    static constexpr qsizetype missing = std::numeric_limits<qsizetype>::min();

    void measure(const Scene& scene);
    void indexOrder(const Scene& scene);
    // Brings the measures and tiles from the scene shown to `scene`.
    void follow(const Scene& scene);
    Rect inkOf(qsizetype object) const;
    QRect deviceArea(const Rect& sceneRect) const;
    void repaint(Tile& tile, QPoint index, const QRect& area, const QList<qsizetype>& candidates);
    QList<qsizetype> objectsMeeting(const QRect& area) const;
    QRect tileRect(QPoint index) const;

    Painters painters_;
    double zoom_ = 0;
    double ratio_ = 0;
    qint64 baseKey_ = 0;
    bool measured_ = false;
    Scene shown_;
    // Per mark and per sticker of `shown_`, where it may put ink (null when hidden).
    QList<Rect> markInk_;
    QList<Rect> stickerInk_;
    // The objects of `shown_` back to front, one per id of its layer order.
    QList<qsizetype> order_;
    QHash<QPoint, Tile> tiles_;
    quint64 clock_ = 0;
};

} // namespace zavo
