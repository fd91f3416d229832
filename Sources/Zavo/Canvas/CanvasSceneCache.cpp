#include "Canvas/CanvasSceneCache.h"

#include "Rendering/SceneRenderer.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zavo {
namespace {

// Beyond this many changed objects, or this share of the view, the tiles are made again rather than
// mended piece by piece.
constexpr qsizetype mendedObjectLimit = 256;

bool sameStickers(const QList<Sticker>& a, const QList<Sticker>& b) {
    if (a.size() != b.size())
        return false;
    if (a.isSharedWith(b))
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Sticker &x = a[i], &y = b[i];
        // The same picture data is the same picture; other equal data is compared only when it is not.
        if (x.id != y.id || !(x.frame == y.frame) || x.opacity != y.opacity || x.visible != y.visible ||
            (x.png.constData() != y.png.constData() && x.png != y.png))
            return false;
    }
    return true;
}

} // namespace

void CanvasSceneCache::clear() {
    tiles_.clear();
    measured_ = false;
    shown_ = Scene();
    markInk_.clear();
    stickerInk_.clear();
    order_.clear();
}

Rect CanvasSceneCache::inkOf(qsizetype object) const {
    if (object == missing)
        return Rect::null();
    return object >= 0 ? markInk_.at(object) : stickerInk_.at(-object - 1);
}

void CanvasSceneCache::measure(const Scene& scene) {
    markInk_.clear();
    markInk_.reserve(scene.marks().size());
    for (const Mark& mark : scene.marks())
        markInk_.append(mark.visible ? painters_.ink(mark) : Rect::null());
    stickerInk_.clear();
    for (const Sticker& sticker : scene.stickers())
        stickerInk_.append(sticker.visible ? sticker.frame.insetBy(-2 / zoom_, -2 / zoom_) : Rect::null());
    indexOrder(scene);
    shown_ = scene;
    measured_ = true;
}

void CanvasSceneCache::indexOrder(const Scene& scene) {
    // As the renderer reads it: a sticker takes the place of a mark with the same id.
    QHash<QUuid, qsizetype> lookup;
    lookup.reserve(scene.marks().size() + scene.stickers().size());
    qsizetype i = 0;
    for (const Mark& mark : scene.marks())
        lookup.insert(mark.id, i++);
    for (qsizetype j = 0; j < scene.stickers().size(); ++j)
        lookup.insert(scene.stickers()[j].id, -(j + 1));
    order_.clear();
    order_.reserve(scene.layerOrder().size());
    for (const QUuid& id : scene.layerOrder())
        order_.append(lookup.value(id, missing));
}

void CanvasSceneCache::follow(const Scene& scene) {
    const MarkList &before = shown_.marks(), &after = scene.marks();
    const bool sameMarks = before.sharesStorageWith(after);
    const bool sameOrder = shown_.layerOrder().sharesStorageWith(scene.layerOrder());
    const bool stickersAlike = sameStickers(shown_.stickers(), scene.stickers());
    if (sameMarks && sameOrder && stickersAlike) {
        shown_ = scene;
        return;
    }
    // What changed, found from both ends of each list; what lies between is measured and painted again.
    QList<Rect> changed;
    bool wholly = false;
    const auto note = [&](const Rect& ink) {
        if (wholly || ink.isNull())
            return;
        changed.append(ink);
        if (changed.size() > mendedObjectLimit)
            wholly = true;
    };
    const QList<Rect> inkBefore = markInk_;
    const QList<Rect> stickerInkBefore = stickerInk_;
    const QList<qsizetype> orderBefore = order_;
    const auto [head, tail] = before.sharedEnds(after);
    const qsizetype removed = before.size() - head - tail, added = after.size() - head - tail;
    if (removed > mendedObjectLimit || added > mendedObjectLimit)
        wholly = true;
    if (!wholly) {
        for (qsizetype i = head; i < head + removed; ++i)
            note(markInk_.at(i));
        markInk_.remove(head, removed);
        QList<Rect> fresh;
        fresh.reserve(added);
        for (qsizetype i = head; i < head + added; ++i)
            fresh.append(after[i].visible ? painters_.ink(after[i]) : Rect::null());
        for (qsizetype i = 0; i < added; ++i) {
            markInk_.insert(head + i, fresh[i]);
            note(fresh[i]);
        }
    }
    if (!wholly && !stickersAlike) {
        for (const Rect& ink : std::as_const(stickerInk_))
            note(ink);
        stickerInk_.clear();
        for (const Sticker& sticker : scene.stickers()) {
            stickerInk_.append(sticker.visible ? sticker.frame.insetBy(-2 / zoom_, -2 / zoom_)
                                               : Rect::null());
            note(stickerInk_.last());
        }
    }
    if (!wholly && !(sameOrder && removed == added && stickersAlike)) {
        // Objects whose place in the layer order changed are painted again where they lie, before and
        // after; a mark stored anew in its old place keeps its place and is found above.
        indexOrder(scene);
        const auto [orderHead, orderTail] = shown_.layerOrder().sharedEnds(
            scene.layerOrder(), [](const QUuid& a, const QUuid& b) { return a == b; });
        const qsizetype oldMiddle = orderBefore.size() - orderHead - orderTail;
        const qsizetype newMiddle = order_.size() - orderHead - orderTail;
        if (oldMiddle > mendedObjectLimit || newMiddle > mendedObjectLimit) {
            wholly = true;
        } else {
            for (qsizetype k = orderHead; k < orderHead + oldMiddle; ++k) {
                const qsizetype object = orderBefore.at(k);
                if (object == missing)
                    continue;
                note(object >= 0 ? inkBefore.at(object) : stickerInkBefore.at(-object - 1));
            }
            for (qsizetype k = orderHead; k < orderHead + newMiddle; ++k)
                note(inkOf(order_.at(k)));
        }
    }
    if (wholly) {
        tiles_.clear();
        measure(scene);
        return;
    }
    shown_ = scene;
    for (const Rect& ink : std::as_const(changed)) {
        const QRect area = deviceArea(ink);
        if (area.isEmpty())
            continue;
        QList<qsizetype> candidates;
        bool gathered = false;
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
            const QRect part = tileRect(it.key()).intersected(area);
            if (part.isEmpty())
                continue;
            if (!gathered) {
                candidates = objectsMeeting(area);
                gathered = true;
            }
            repaint(it.value(), it.key(), part, candidates);
        }
    }
}

QRect CanvasSceneCache::deviceArea(const Rect& ink) const {
    const double scale = zoom_ * ratio_;
    if (!std::isfinite(ink.minX()) || !std::isfinite(ink.minY()) || !std::isfinite(ink.maxX()) ||
        !std::isfinite(ink.maxY()))
        return QRect();
    // Clamped before the conversion to whole pixels, so that a far-off object cannot overflow it.
    constexpr double reach = 1 << 28;
    const auto pixel = [&](double v) {
        return std::clamp(v * scale, -reach, reach);
    };
    const double left = std::floor(pixel(ink.minX())) - 1, top = std::floor(pixel(ink.minY())) - 1;
    const double right = std::ceil(pixel(ink.maxX())) + 1, bottom = std::ceil(pixel(ink.maxY())) + 1;
    return QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
}

QRect CanvasSceneCache::tileRect(QPoint index) const {
    return QRect(index.x() * tileSide, index.y() * tileSide, tileSide, tileSide);
}

QList<qsizetype> CanvasSceneCache::objectsMeeting(const QRect& area) const {
    const double scale = zoom_ * ratio_;
    const Rect region(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale);
    QList<qsizetype> found;
    for (const qsizetype object : order_)
        if (object != missing && inkOf(object).intersects(region))
            found.append(object);
    return found;
}

void CanvasSceneCache::repaint(Tile& tile, QPoint index, const QRect& area,
                               const QList<qsizetype>& candidates) {
    const double scale = zoom_ * ratio_;
    const Rect region(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale);
    MarkList marks;
    QList<Sticker> stickers;
    LayerOrder ids;
    for (const qsizetype object : candidates) {
        if (!inkOf(object).intersects(region))
            continue;
        if (object >= 0) {
            marks.append(shown_.marks()[object]);
            ids.append(shown_.marks()[object].id);
        } else {
            stickers.append(shown_.stickers()[-object - 1]);
            ids.append(shown_.stickers()[-object - 1].id);
        }
    }
    Scene part(std::move(marks), std::move(stickers));
    part.setOrderedIDs(std::move(ids));

    QPainter painter(&tile.image);
    const QPoint origin = tileRect(index).topLeft();
    // In view coordinates, as the canvas paints: the tile's device pixels lie at whole view pixels times
    // the ratio from the canvas's origin.
    painter.translate(-origin.x() / ratio_, -origin.y() / ratio_);
    const QRectF viewArea(area.x() / ratio_, area.y() / ratio_, area.width() / ratio_,
                          area.height() / ratio_);
    painter.setClipRect(viewArea);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(viewArea, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painters_.base(painter, viewArea.toAlignedRect());
    painter.scale(zoom_, zoom_);
    SceneRenderer::draw(part, painter, false);
}

void CanvasSceneCache::paint(QPainter& painter, const QRect& exposed, const Scene& scene, double zoom,
                             qint64 baseKey, const Painters& painters) {
    const double ratio = painter.device()->devicePixelRatioF();
    painters_ = painters;
    if (zoom != zoom_ || ratio != ratio_ || baseKey != baseKey_) {
        clear();
        zoom_ = zoom;
        ratio_ = ratio;
        baseKey_ = baseKey;
    }
    if (!measured_)
        measure(scene);
    else
        follow(scene);

    const QRect area(QPoint(int(std::floor(exposed.left() * ratio)), int(std::floor(exposed.top() * ratio))),
                     QPoint(int(std::ceil((exposed.right() + 1) * ratio)) - 1,
                            int(std::ceil((exposed.bottom() + 1) * ratio)) - 1));
    if (area.isEmpty())
        return;
    const int firstColumn = int(std::floor(double(area.left()) / tileSide));
    const int lastColumn = int(std::floor(double(area.right()) / tileSide));
    const int firstRow = int(std::floor(double(area.top()) / tileSide));
    const int lastRow = int(std::floor(double(area.bottom()) / tileSide));
    QList<QPoint> wanted;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            wanted.append(QPoint(column, row));
    ++clock_;
    // Tiles the view did not show lately make room for the ones it shows now.
    const qsizetype room = std::max<qsizetype>(tileLimit, wanted.size());
    while (tiles_.size() + wanted.size() > room && !tiles_.isEmpty()) {
        auto oldest = tiles_.end();
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
            if (!wanted.contains(it.key()) && (oldest == tiles_.end() || it->used < oldest->used))
                oldest = it;
        if (oldest == tiles_.end())
            break;
        tiles_.erase(oldest);
    }
    // The missing tiles are made side by side: after a zoom that is every tile in view.
    struct Made {
        QPoint index;
        Tile tile;
    };
    std::vector<Made> made;
    for (const QPoint index : std::as_const(wanted))
        if (!tiles_.contains(index))
            made.push_back({index, Tile()});
    const auto make = [this](Made& missing) {
        missing.tile.image = QImage(tileSide, tileSide, QImage::Format_ARGB32_Premultiplied);
        missing.tile.image.setDevicePixelRatio(ratio_);
        missing.tile.image.fill(Qt::transparent);
        const QRect whole = tileRect(missing.index);
        repaint(missing.tile, missing.index, whole, objectsMeeting(whole));
    };
    if (made.size() > 1)
        QtConcurrent::blockingMap(made, make);
    else if (!made.empty())
        make(made.front());
    for (Made& tile : made)
        tiles_.insert(tile.index, std::move(tile.tile));
    painter.save();
    for (const QPoint index : std::as_const(wanted)) {
        const auto found = tiles_.find(index);
        found->used = clock_;
        const QRect part = tileRect(index).intersected(area);
        const QRectF target(part.x() / ratio, part.y() / ratio, part.width() / ratio, part.height() / ratio);
        painter.drawImage(target, found->image, part.translated(-tileRect(index).topLeft()));
    }
    painter.restore();
}

} // namespace zavo
