#include "Canvas/CanvasSceneCache.h"

#include "Canvas/SceneObjectGrid.h"
#include "Rendering/SceneRenderer.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zavo {
namespace {

// Beyond this many changed objects, or this share of the view, the tiles are made again rather than
// mended piece by piece.
constexpr qsizetype mendedObjectLimit = 256;
// The cells of the objects' ink, in scene points, and the most cells an object is held in.
constexpr double gridCellSide = 128;
constexpr qint64 gridMostCellsHeld = 64;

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

// Apart from the shared pool, so that quitting waits for this work alone and not for what the shared
// pool runs for others.
QThreadPool& backgroundPainters() {
    static QThreadPool pool;
    return pool;
}

} // namespace

CanvasSceneCache::CanvasSceneCache()
    : generation_(std::make_shared<std::atomic<quint64>>(0)), jobs_(std::make_unique<QObject>()) {}

// Work still running in the background holds copies of all it reads; its result is dropped with the
// watchers, which go with `jobs_`.
CanvasSceneCache::~CanvasSceneCache() {
    ++*generation_;
}

void CanvasSceneCache::clear() {
    tiles_.clear();
    forgetOtherScenes();
    measured_ = false;
    measuring_ = false;
    ++measureRound_;
    latest_ = Scene();
    firstPicture_ = false;
    firstArea_ = QRect();
    picture_.scene = Scene();
    picture_.markInk.clear();
    picture_.stickerInk.clear();
    picture_.order.clear();
    picture_.grid.reset();
}

void CanvasSceneCache::forgetOtherScenes() {
    levels_.clear();
    pending_.clear();
    ++*generation_;
}

Rect CanvasSceneCache::Picture::padded(const Rect& ink) const {
    const double pad = viewMargin / zoom;
    return ink.insetBy(-pad, -pad);
}

Rect CanvasSceneCache::Picture::inkOf(qsizetype object) const {
    if (object == missing)
        return Rect::null();
    return padded(object >= 0 ? markInk.at(object) : stickerInk.at(-object - 1));
}

void CanvasSceneCache::measure(const Scene& scene) {
    picture_.measure(scene);
    measured_ = true;
    pictured_ = true;
}

void CanvasSceneCache::startMeasuring(const Scene& scene) {
    measuring_ = true;
    const quint64 round = ++measureRound_;
    Picture measures;
    measures.painters.ink = picture_.painters.ink;
    auto* watcher = new QFutureWatcher<Picture>(jobs_.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, jobs_.get(), [this, watcher, round] {
        watcher->deleteLater();
        if (round != measureRound_ || !measuring_)
            return;
        measuring_ = false;
        if (measured_) {
            // Measured on this thread meanwhile, from a later scene: these measures are older.
        } else if (watcher->future().resultCount() == 0) {
            measure(latest_);
        } else {
            Picture made = watcher->result();
            picture_.markInk = std::move(made.markInk);
            picture_.stickerInk = std::move(made.stickerInk);
            picture_.order = std::move(made.order);
            picture_.grid = std::move(made.grid);
            picture_.scene = std::move(made.scene);
            measured_ = true;
            pictured_ = true;
            // Edits made while it was measured.
            follow(latest_);
        }
        latest_ = Scene();
        for (const QPoint index : tilesOf(firstArea_))
            if (!tiles_.contains(index) && !pending_.contains(index))
                startMaking(index);
        if (pending_.isEmpty())
            firstPicture_ = false;
    });
    watcher->setFuture(
        QtConcurrent::run(&backgroundPainters(), [measures = std::move(measures), scene]() mutable {
            measures.measure(scene);
            return measures;
        }));
}

void CanvasSceneCache::Picture::measure(const Scene& shown) {
    markInk.clear();
    markInk.reserve(shown.marks().size());
    for (const Mark& mark : shown.marks())
        markInk.append(mark.visible ? painters.ink(mark) : Rect::null());
    stickerInk.clear();
    for (const Sticker& sticker : shown.stickers())
        stickerInk.append(sticker.visible ? sticker.frame : Rect::null());
    indexOrder(shown);
    auto index = std::make_shared<SceneObjectGrid>(gridCellSide, gridMostCellsHeld);
    for (qsizetype i = 0; i < markInk.size(); ++i)
        index->add(i, markInk.at(i));
    for (qsizetype j = 0; j < stickerInk.size(); ++j)
        index->add(-(j + 1), stickerInk.at(j));
    index->rank(order, markInk.size(), stickerInk.size());
    grid = std::move(index);
    scene = shown;
}

void CanvasSceneCache::Picture::indexOrder(const Scene& shown) {
    order = sceneObjects::order(shown);
}

void CanvasSceneCache::follow(const Scene& scene) {
    const MarkList &before = picture_.scene.marks(), &after = scene.marks();
    const bool sameMarks = before.sharesStorageWith(after);
    const bool sameOrder = picture_.scene.layerOrder().sharesStorageWith(scene.layerOrder());
    const bool stickersAlike = sameStickers(picture_.scene.stickers(), scene.stickers());
    if (sameMarks && sameOrder && stickersAlike) {
        picture_.scene = scene;
        return;
    }
    QList<Rect>& markInk = picture_.markInk;
    QList<Rect>& stickerInk = picture_.stickerInk;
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
    const auto [head, tail] = before.sharedEnds(after);
    const qsizetype removed = before.size() - head - tail, added = after.size() - head - tail;
    const bool reordered = !(sameOrder && removed == added && stickersAlike);
    const QList<qsizetype> orderBefore = reordered ? picture_.order : QList<qsizetype>();
    if (removed > mendedObjectLimit || added > mendedObjectLimit)
        wholly = true;
    // Where the objects between the layer orders' shared ends lay, read before the measures change: a
    // copy of the measures kept for them would be a copy of every mark's once they change below.
    qsizetype orderHead = 0, orderTail = 0;
    QList<Rect> middleInkBefore;
    if (!wholly && reordered) {
        std::tie(orderHead, orderTail) = picture_.scene.layerOrder().sharedEnds(
            scene.layerOrder(), [](const QUuid& a, const QUuid& b) { return a == b; });
        const qsizetype oldMiddle = orderBefore.size() - orderHead - orderTail;
        if (oldMiddle > mendedObjectLimit)
            wholly = true;
        for (qsizetype k = orderHead; !wholly && k < orderHead + oldMiddle; ++k)
            if (const qsizetype object = orderBefore.at(k); object != missing)
                middleInkBefore.append(object >= 0 ? markInk.at(object) : stickerInk.at(-object - 1));
    }
    SceneObjectGrid& grid = *picture_.grid;
    if (!wholly) {
        for (qsizetype i = head; i < head + removed; ++i) {
            note(markInk.at(i));
            grid.remove(i, markInk.at(i));
        }
        markInk.remove(head, removed);
        if (removed != added)
            grid.shiftMarks(head + removed, added - removed);
        QList<Rect> fresh;
        fresh.reserve(added);
        for (qsizetype i = head; i < head + added; ++i)
            fresh.append(after[i].visible ? picture_.painters.ink(after[i]) : Rect::null());
        for (qsizetype i = 0; i < added; ++i) {
            markInk.insert(head + i, fresh[i]);
            note(fresh[i]);
            grid.add(head + i, fresh[i]);
        }
    }
    if (!wholly && !stickersAlike) {
        for (qsizetype j = 0; j < stickerInk.size(); ++j) {
            note(stickerInk.at(j));
            grid.remove(-(j + 1), stickerInk.at(j));
        }
        stickerInk.clear();
        for (const Sticker& sticker : scene.stickers()) {
            stickerInk.append(sticker.visible ? sticker.frame : Rect::null());
            note(stickerInk.last());
            grid.add(-stickerInk.size(), stickerInk.last());
        }
    }
    if (!wholly && reordered) {
        // Objects whose place in the layer order changed are painted again where they lie, before and
        // after; a mark stored anew in its old place keeps its place and is found above.
        std::optional<QList<qsizetype>> followed;
        if (stickersAlike && picture_.scene.hasValidLayerOrder())
            followed = sceneObjects::followedOrder(scene, {head, removed, added}, orderHead, orderTail,
                                                   orderBefore, mendedObjectLimit);
        if (followed)
            picture_.order = std::move(*followed);
        else
            picture_.indexOrder(scene);
        const QList<qsizetype>& order = picture_.order;
        grid.rank(order, markInk.size(), stickerInk.size());
        const qsizetype oldMiddle = orderBefore.size() - orderHead - orderTail;
        const qsizetype newMiddle = order.size() - orderHead - orderTail;
        if (oldMiddle > mendedObjectLimit || newMiddle > mendedObjectLimit) {
            wholly = true;
        } else {
            for (const Rect& ink : std::as_const(middleInkBefore))
                note(ink);
            for (qsizetype k = orderHead; k < orderHead + newMiddle; ++k) {
                const qsizetype object = order.at(k);
                if (object != missing)
                    note(object >= 0 ? markInk.at(object) : stickerInk.at(-object - 1));
            }
        }
    }
    if (wholly) {
        forgetOtherScenes();
        tiles_.clear();
        measure(scene);
        return;
    }
    picture_.scene = scene;
    mend(tiles_, changed);
    // A steady stream of edits would otherwise keep a large scene's tiles from ever being made. One that
    // would need more mending than making is begun again by the next paint that wants it; where the view
    // shows another zoom's picture scaled in its place, that paint is asked for, or the scaled picture
    // would stay beside the edit.
    for (auto it = pending_.begin(); it != pending_.end();) {
        it->changedInk += changed;
        if (it->changedInk.size() > mendedObjectLimit) {
            repaintTile(it.key());
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Other zooms' tiles are mended when shown again; those that would need too much are dropped.
    for (Level& level : levels_)
        level.changedInk += changed;
    levels_.removeIf([](const Level& level) { return level.changedInk.size() > mendedObjectLimit; });
}

void CanvasSceneCache::mend(Tiles& tiles, const QList<Rect>& changedInk) {
    // Areas that overlap are painted once, as one: an object nudged or dragged lies mostly where it lay,
    // and everything under it would be drawn twice.
    QList<QRect> areas;
    for (const Rect& ink : changedInk) {
        QRect area = picture_.deviceArea(picture_.padded(ink));
        if (area.isEmpty())
            continue;
        const auto size = [](const QRect& r) {
            return qint64(r.width()) * r.height();
        };
        for (qsizetype i = 0; i < areas.size();) {
            // Joined only where the one area is no larger than the two: a chain of objects touching
            // along a diagonal stays apart rather than growing into its whole bounding box.
            if (areas[i].intersects(area) && size(areas[i] | area) <= size(areas[i]) + size(area)) {
                area |= areas[i];
                areas.removeAt(i);
                i = 0;
            } else {
                ++i;
            }
        }
        areas.append(area);
    }
    for (const QRect& area : std::as_const(areas)) {
        QList<qsizetype> candidates;
        bool gathered = false;
        for (auto it = tiles.begin(); it != tiles.end(); ++it) {
            const QRect part = tileRect(it.key()).intersected(area);
            if (part.isEmpty())
                continue;
            if (!gathered) {
                candidates = picture_.objectsMeeting(area);
                gathered = true;
            }
            picture_.repaint(it.value().image, it.key(), part, candidates);
        }
    }
}

void CanvasSceneCache::changeZoom(double zoom) {
    // Tiles being made are for the zoom left; the tiles shown there are kept for a zoom back.
    pending_.clear();
    ++*generation_;
    if (!tiles_.isEmpty())
        levels_.prepend({picture_.zoom, std::move(tiles_), {}});
    tiles_.clear();
    QList<Rect> changedInk;
    for (qsizetype i = 0; i < levels_.size(); ++i) {
        if (levels_[i].zoom == zoom) {
            tiles_ = std::move(levels_[i].tiles);
            changedInk = std::move(levels_[i].changedInk);
            levels_.removeAt(i);
            break;
        }
    }
    qsizetype kept = 0, count = 0;
    for (; count < levels_.size() && count < keptLevels; ++count) {
        kept += levels_[count].tiles.size();
        if (kept > tileLimit)
            break;
    }
    levels_.resize(count);
    picture_.zoom = zoom;
    // The areas shown at the zoom left lie elsewhere at this one.
    firstArea_ = QRect();
    if (measured_)
        mend(tiles_, changedInk);
}

QRect CanvasSceneCache::Picture::deviceArea(const Rect& ink) const {
    const double scale = zoom * ratio;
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

QRect CanvasSceneCache::tileRect(QPoint index) {
    return QRect(index.x() * tileSide, index.y() * tileSide, tileSide, tileSide);
}

QRect CanvasSceneCache::deviceRect(const QRect& exposed, double ratio) {
    return QRect(QPoint(int(std::floor(exposed.left() * ratio)), int(std::floor(exposed.top() * ratio))),
                 QPoint(int(std::ceil((exposed.right() + 1) * ratio)) - 1,
                        int(std::ceil((exposed.bottom() + 1) * ratio)) - 1));
}

QList<QPoint> CanvasSceneCache::tilesOf(const QRect& area) {
    QList<QPoint> tiles;
    const int firstColumn = int(std::floor(double(area.left()) / tileSide));
    const int lastColumn = int(std::floor(double(area.right()) / tileSide));
    const int firstRow = int(std::floor(double(area.top()) / tileSide));
    const int lastRow = int(std::floor(double(area.bottom()) / tileSide));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            tiles.append(QPoint(column, row));
    return tiles;
}

QList<qsizetype> CanvasSceneCache::Picture::objectsMeeting(const QRect& area) const {
    const double scale = zoom * ratio;
    const Rect region(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale);
    // The region grown by the margin meets what the ink grown by it meets; an edge that only touches
    // counts, which at most paints one object more, clipped.
    const Rect reach = padded(region);
    const double left = reach.minX(), top = reach.minY(), right = reach.maxX(), bottom = reach.maxY();
    const auto meets = [&](const Rect& ink) {
        return !ink.isNull() && ink.minX() <= right && ink.maxX() >= left && ink.minY() <= bottom &&
               ink.maxY() >= top;
    };
    const auto inkAt = [&](qsizetype object) -> const Rect& {
        return object >= 0 ? markInk.at(object) : stickerInk.at(-object - 1);
    };
    QList<qsizetype> found;
    const std::optional<SceneObjectGrid::Span> span = grid ? grid->spanOf(reach) : std::nullopt;
    // An area over more cells than hold objects, as a view zoomed far out asks for, is no quicker found by
    // them than by the pass.
    if (!span || !grid->single || span->count() > qint64(grid->cells.size())) {
        for (const qsizetype object : order)
            if (object != missing && meets(inkAt(object)))
                found.append(object);
        return found;
    }
    // A bit per place in the order: an object reaching over several cells is found once, and the places
    // are read back to front without sorting them.
    std::vector<quint64> places(size_t(order.size() + 63) / 64);
    const auto take = [&](qsizetype object) {
        const qsizetype place = grid->rankOf(object);
        if (place >= 0 && meets(inkAt(object)))
            places[size_t(place) / 64] |= quint64(1) << (place % 64);
    };
    for (const qsizetype object : grid->aside)
        take(object);
    for (qint64 row = span->top; row <= span->bottom; ++row)
        for (qint64 column = span->left; column <= span->right; ++column)
            if (const auto cell = grid->cells.find(SceneObjectGrid::key(column, row));
                cell != grid->cells.end())
                for (const qsizetype object : cell->second)
                    take(object);
    for (size_t word = 0; word < places.size(); ++word)
        for (quint64 bits = places[word]; bits != 0; bits &= bits - 1)
            found.append(order.at(qsizetype(word * 64 + size_t(std::countr_zero(bits)))));
    return found;
}

void CanvasSceneCache::Picture::repaint(QImage& image, QPoint index, const QRect& area,
                                        const QList<qsizetype>& candidates) const {
    const double scale = zoom * ratio;
    const Rect region(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale);
    QPainter painter(&image);
    const QPoint origin = tileRect(index).topLeft();
    // In view coordinates, as the canvas paints: the tile's device pixels lie at whole view pixels times
    // the ratio from the canvas's origin.
    painter.translate(-origin.x() / ratio, -origin.y() / ratio);
    const QRectF viewArea(area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio);
    painter.setClipRect(viewArea);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(viewArea, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painters.base(painter, viewArea.toAlignedRect());
    painter.scale(zoom, zoom);
    // As the renderer draws a scene, object by object, without copying the objects into one.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const qsizetype object : candidates) {
        if (!inkOf(object).intersects(region))
            continue;
        if (object >= 0) {
            try {
                SceneRenderer::drawMark(scene.marks()[object], painter);
            } catch (...) {
            }
        } else {
            const Sticker& sticker = scene.stickers()[-object - 1];
            Scene alone(MarkList(), {sticker});
            alone.setOrderedIDs({sticker.id});
            SceneRenderer::draw(alone, painter, false);
        }
    }
}

QImage CanvasSceneCache::Picture::make(QPoint index) const {
    QImage image(tileSide, tileSide, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QRect whole = tileRect(index);
    repaint(image, index, whole, objectsMeeting(whole));
    return image;
}

const CanvasSceneCache::Level* CanvasSceneCache::coveringLevel(const QRect& area) const {
    for (const Level& level : levels_) {
        if (!level.changedInk.isEmpty())
            continue;
        const double factor = level.zoom / picture_.zoom;
        const QRect there =
            QRectF(area.x() * factor, area.y() * factor, area.width() * factor, area.height() * factor)
                .toAlignedRect();
        bool covered = !there.isEmpty();
        for (int row = int(std::floor(double(there.top()) / tileSide));
             covered && row <= int(std::floor(double(there.bottom()) / tileSide)); ++row)
            for (int column = int(std::floor(double(there.left()) / tileSide));
                 covered && column <= int(std::floor(double(there.right()) / tileSide)); ++column)
                covered = level.tiles.contains(QPoint(column, row));
        if (covered)
            return &level;
    }
    return nullptr;
}

void CanvasSceneCache::drawPreview(QPainter& painter, const Level& level, const QRect& area) {
    const double factor = level.zoom / picture_.zoom, ratio = picture_.ratio;
    const QRectF there(area.x() * factor, area.y() * factor, area.width() * factor, area.height() * factor);
    for (auto it = level.tiles.begin(); it != level.tiles.end(); ++it) {
        const QRectF source = QRectF(tileRect(it.key())).intersected(there);
        if (source.isEmpty())
            continue;
        const QRectF target(source.x() / factor / ratio, source.y() / factor / ratio,
                            source.width() / factor / ratio, source.height() / factor / ratio);
        painter.drawImage(target, it->image, source.translated(-QPointF(tileRect(it.key()).topLeft())));
    }
}

void CanvasSceneCache::startMaking(QPoint index) {
    const quint64 job = ++lastJob_;
    pending_.insert(index, {job, {}});
    Picture copy = picture_;
    copy.painters.ink = nullptr;
    // The grid changes with the next edit while the tile is made: the copy passes over the order instead.
    copy.grid.reset();
    const std::shared_ptr<std::atomic<quint64>> generation = generation_;
    const quint64 now = *generation;
    auto* watcher = new QFutureWatcher<QImage>(jobs_.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, jobs_.get(), [this, watcher, index, now, job] {
        watcher->deleteLater();
        if (*generation_ != now)
            return;
        // Not taken when a paint made it meanwhile, or when it was begun again.
        const auto found = pending_.constFind(index);
        if (found == pending_.constEnd() || found->job != job)
            return;
        const QList<Rect> changedInk = found->changedInk;
        pending_.erase(found);
        if (watcher->future().resultCount() == 0) {
            // A tile that failed is made by the paint that needs it.
            firstPicture_ = false;
        } else {
            Tiles made{{index, {watcher->result(), clock_}}};
            mend(made, changedInk);
            tiles_.insert(index, std::move(made[index]));
            if (pending_.isEmpty())
                firstPicture_ = false;
        }
        repaintTile(index);
    });
    watcher->setFuture(
        QtConcurrent::run(&backgroundPainters(), [copy = std::move(copy), index, generation, now] {
            // Made for a zoom or scene already left: not worth the time.
            if (*generation != now)
                return QImage();
            return copy.make(index);
        }));
}

void CanvasSceneCache::repaintTile(QPoint index) const {
    if (!tilesReady)
        return;
    const QRect device = tileRect(index);
    const double ratio = picture_.ratio;
    tilesReady(QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio)
                   .toAlignedRect());
}

bool CanvasSceneCache::waitForBackgroundWork(int milliseconds) {
    return backgroundPainters().waitForDone(milliseconds);
}

QThreadPool& CanvasSceneCache::backgroundPool() {
    return backgroundPainters();
}

void CanvasSceneCache::paint(QPainter& painter, const QRect& exposed, const Scene& scene, double zoom,
                             qint64 baseKey, const Painters& painters, bool mayPreview) {
    const double ratio = painter.device()->devicePixelRatioF();
    picture_.painters = painters;
    if (ratio != picture_.ratio || baseKey != baseKey_) {
        clear();
        picture_.zoom = zoom;
        picture_.ratio = ratio;
        baseKey_ = baseKey;
    } else if (zoom != picture_.zoom) {
        changeZoom(zoom);
    }
    const QRect area = deviceRect(exposed, ratio);
    if (!measured_) {
        // Measuring a large scene and painting it takes the window's thread longer than a frame: its first
        // picture is made in the background, and the base alone shows meanwhile.
        if (mayPreview && !pictured_ &&
            scene.marks().size() + scene.stickers().size() > previewedObjectLimit) {
            firstPicture_ = true;
            firstArea_ = firstArea_.united(area);
            latest_ = scene;
            if (!measuring_)
                startMeasuring(scene);
            painter.save();
            painters.base(painter, exposed);
            painter.restore();
            return;
        }
        measure(scene);
    } else {
        follow(scene);
    }
    if (area.isEmpty())
        return;
    const QList<QPoint> wanted = tilesOf(area);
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
    // A large scene shown at a new zoom is drawn at once from the tiles of another, where they cover
    // the view, and its own tiles are made in the background; the rest is made here, side by side.
    const bool previews = mayPreview && picture_.order.size() > previewedObjectLimit;
    struct Made {
        QPoint index;
        QImage image;
    };
    std::vector<Made> made;
    for (const QPoint index : std::as_const(wanted)) {
        if (tiles_.contains(index))
            continue;
        if (previews && (firstPicture_ || coveringLevel(tileRect(index).intersected(area)))) {
            if (!pending_.contains(index))
                startMaking(index);
            continue;
        }
        pending_.remove(index);
        made.push_back({index, QImage()});
    }
    const auto make = [this](Made& missing) {
        missing.image = picture_.make(missing.index);
    };
    if (made.size() > 1)
        QtConcurrent::blockingMap(made, make);
    else if (!made.empty())
        make(made.front());
    for (Made& tile : made)
        tiles_.insert(tile.index, {std::move(tile.image), clock_});
    painter.save();
    bool whole = true;
    for (const QPoint index : std::as_const(wanted)) {
        const QRect part = tileRect(index).intersected(area);
        const QRectF target(part.x() / ratio, part.y() / ratio, part.width() / ratio, part.height() / ratio);
        const auto found = tiles_.find(index);
        if (found == tiles_.end()) {
            whole = false;
            if (const Level* level = coveringLevel(part)) {
                drawPreview(painter, *level, part);
            } else if (firstPicture_) {
                painter.save();
                painter.setClipRect(target, Qt::IntersectClip);
                painters.base(painter, target.toAlignedRect());
                painter.restore();
            }
            continue;
        }
        found->used = clock_;
        painter.drawImage(target, found->image, part.translated(-tileRect(index).topLeft()));
    }
    painter.restore();
    if (whole && pending_.isEmpty())
        firstPicture_ = false;
}

} // namespace zavo
