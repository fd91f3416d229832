#pragma once

#include "Canvas/SceneObjectGrid.h"
#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

class QObject;
class QPainter;
class QThreadPool;

namespace zavo {

// The canvas's picture of its base image and scene at the view's scale, kept in tiles of device pixels,
// so that a paint copies what did not change instead of drawing every object again. A new scene is
// painted only where its objects differ from the scene painted before (found by the storage an edit
// leaves shared); a new pixel ratio or base image starts again. Only tiles the view shows are made, so
// objects far off screen cost nothing until they come into view.
//
// A zoom keeps the measures of the objects and the tiles of the zooms shown just before: a zoom back copies
// them again, painted again where an edit since changed the scene, and a large scene shows a new zoom at
// once from those that show the scene as it is, scaled, while its own tiles are made in the background.
// A large scene's first picture is made in the background too, its measures first and then its tiles:
// the base image stands where they are missing, so that a window opening it answers at once.
//
// Main thread only.
class CanvasSceneCache {
public:
    struct Painters {
        // Where a visible mark may put ink in scene coordinates, leaving out the `viewMargin` the cache
        // adds at each zoom: never less. It must not depend on the zoom.
        std::function<Rect(const Mark&)> ink;
        // Draws the base image into `area` (view coordinates) of a painter whose origin is the canvas's.
        // Called from other threads, also after the paint that handed it ends, so it must only read what
        // it holds itself.
        std::function<void(QPainter&, const QRect& area)> base;
    };
    // The side of a tile in device pixels, and the most tiles kept at the current zoom and at others
    // (the least recently shown go first).
    static constexpr int tileSide = 512;
    static constexpr int tileLimit = 96;
    // View pixels around every object's ink that antialiasing and thin strokes may reach.
    static constexpr double viewMargin = 5;
    // Past this many objects, tiles missing after a zoom are shown scaled from another zoom's at first,
    // and the first picture is made in the background.
    static constexpr qsizetype previewedObjectLimit = 4'000;

    CanvasSceneCache();
    ~CanvasSceneCache();
    CanvasSceneCache(const CanvasSceneCache&) = delete;
    CanvasSceneCache& operator=(const CanvasSceneCache&) = delete;

    // Told, on the main thread, the area (view coordinates) that tiles made in the background now
    // show exactly, or that shows a tile no longer being made: it is to be painted again.
    std::function<void(const QRect& area)> tilesReady;

    // Waits up to `milliseconds` for the work every cache runs in the background, which paints with the
    // toolkit and so must end before the application does; true when none is left.
    static bool waitForBackgroundWork(int milliseconds);
    // The pool of that work, for other work that prepares the showing of a scene.
    static QThreadPool& backgroundPool();

    // Paints `exposed` (view coordinates) of the base and `scene` at `zoom` and the painter's device
    // pixel ratio, with the painter's origin at the canvas's. `baseKey` names the base image's pixels.
    // With `mayPreview`, tiles of a large scene missing after a zoom may be shown scaled from another
    // zoom's until their own are ready, and the cache's first picture shows only the base until it is made;
    // otherwise every pixel is exact when it returns.
    void paint(QPainter& painter, const QRect& exposed, const Scene& scene, double zoom, qint64 baseKey,
               const Painters& painters, bool mayPreview = false);
    // Whether a part of the last paint was a scaled preview, or the base alone, whose exact tiles are
    // still being made.
    bool previewing() const { return measuring_ || firstPicture_ || !pending_.isEmpty(); }
    // Whether the scene's first picture is being made in the background.
    bool makingFirstPicture() const { return measuring_ || firstPicture_; }
    // Forgets every tile and measure.
    void clear();

private:
    struct Tile {
        QImage image;
        quint64 used = 0;
    };
    using Tiles = QHash<QPoint, Tile>;
    // Tiles shown at another zoom. Edits since are mended when the zoom is shown again: until then
    // `changedInk` lists where the objects they changed put ink, before and after, at every zoom.
    struct Level {
        double zoom = 0;
        Tiles tiles;
        QList<Rect> changedInk;
    };
    // What tiles are painted from: the scene shown, its measures and the scale. A copy shares the
    // storage and lets a tile be made on another thread while the canvas goes on.
    struct Picture {
        Painters painters;
        double zoom = 0;
        double ratio = 0;
        Scene scene;
        // Per mark and per sticker of `scene`, where it may put ink (null when hidden), at every zoom.
        QList<Rect> markInk;
        QList<Rect> stickerInk;
        // The objects of `scene` back to front, one per id of its layer order.
        QList<qsizetype> order;
        // The objects by place, so that those meeting an area are found without a pass over all of them.
        // Changed in place as the scene is followed: a copy handed to another thread goes without it.
        std::shared_ptr<SceneObjectGrid> grid;

        // Measures every object of `scene`, which becomes the one shown, and indexes them.
        void measure(const Scene& scene);
        void indexOrder(const Scene& scene);
        Rect inkOf(qsizetype object) const;
        // Ink measured at any zoom, with the margin of this one.
        Rect padded(const Rect& ink) const;
        QRect deviceArea(const Rect& ink) const;
        QList<qsizetype> objectsMeeting(const QRect& area) const;
        void repaint(QImage& image, QPoint index, const QRect& area,
                     const QList<qsizetype>& candidates) const;
        QImage make(QPoint index) const;
    };
    // An object of the scene: a mark's index, or -(index + 1) for a sticker's; `missing` for an id of
    // the layer order that no object has.
    static constexpr qsizetype missing = sceneObjects::missing;
    static constexpr int keptLevels = 4;

    void measure(const Scene& scene);
    // Measures `scene` in the background and then makes the tiles of `firstArea_`.
    void startMeasuring(const Scene& scene);
    // Brings the measures and tiles from the scene shown to `scene`.
    void follow(const Scene& scene);
    void changeZoom(double zoom);
    // Drops what was shown of an earlier scene: other zooms' tiles and the tiles being made.
    void forgetOtherScenes();
    // Paints `tiles` again, at the current zoom, where `changedInk` lies.
    void mend(Tiles& tiles, const QList<Rect>& changedInk);
    static QRect tileRect(QPoint index);
    // The device pixels of `exposed` (view coordinates) at `ratio`.
    static QRect deviceRect(const QRect& exposed, double ratio);
    // The tiles `area` (device pixels) reaches.
    static QList<QPoint> tilesOf(const QRect& area);
    // The kept level of the scene shown whose tiles cover `area` (device pixels at the current zoom), or
    // none.
    const Level* coveringLevel(const QRect& area) const;
    void drawPreview(QPainter& painter, const Level& level, const QRect& area);
    void startMaking(QPoint index);
    // Asks for the tile at `index` to be painted again.
    void repaintTile(QPoint index) const;

    Picture picture_;
    qint64 baseKey_ = 0;
    bool measured_ = false;
    Tiles tiles_;
    // Most recent first.
    QList<Level> levels_;
    // Tiles being made in the background for the current zoom. Edits do not stop them: each shows the
    // scene it began with and is mended with `changedInk`, where the scene changed since, as it comes.
    struct Pending {
        quint64 job = 0;
        QList<Rect> changedInk;
    };
    QHash<QPoint, Pending> pending_;
    quint64 lastJob_ = 0;
    // Counts the scenes and zooms shown: work begun for an earlier one is not used.
    std::shared_ptr<std::atomic<quint64>> generation_;
    std::unique_ptr<QObject> jobs_;
    quint64 clock_ = 0;
    // A large scene's first measures being made in the background, and the scene last asked for meanwhile;
    // `measureRound_` counts the measures begun, so that those of a scene dropped since are not used.
    bool measuring_ = false;
    quint64 measureRound_ = 0;
    Scene latest_;
    // Until its first tiles are made, the missing ones are made in the background, the base in their
    // place; `firstArea_` is the area (device pixels) the paints at this zoom showed meanwhile.
    bool firstPicture_ = false;
    QRect firstArea_;
    // Whether a scene was ever measured. Only the first picture is made in the background: afterwards (a
    // new base image after a crop, a mosaic gone) the marks stay on screen rather than vanish a moment.
    bool pictured_ = false;
};

} // namespace zavo
