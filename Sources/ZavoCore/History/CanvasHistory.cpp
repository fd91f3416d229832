/*
 * Turns the journal into the state the canvas shows and keeps its memory within budget. refresh
 * replays the journal, folds the image edits over the initial image and swaps the result into
 * cached_, reusing crop and turn results from imageCache_. Images are counted by cache key, so ids
 * that share one image cost it once, and cached results are dropped before a change is refused.
 * The undo journals and undoRevisions_ run in parallel, with undoCursor_ indexing both.
 */
#include "History/CanvasHistory.h"

#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "History/ActionHistoryError.h"
#include "Rendering/SceneRenderer.h"

#include <cctype>

namespace zavo {

namespace {

const char* const generalCoreMessage =
    "History is full or this action cannot be applied. Existing history was "
    "preserved. Save the project and start a new document.";

// The name the tools' menu shows; the selection tool edits.
std::string toolTitle(Tool tool) {
    if (tool == Tool::select)
        return "Edit";
    std::string name(toString(tool));
    // toupper is undefined for negative values, hence the cast through unsigned char.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

std::int64_t decodedBytes(const QImage& image) {
    return static_cast<std::int64_t>(image.sizeInBytes());
}

} // namespace

// journal_ copies the scene here because the body still moves it into cached_. Both undo lists
// start with one entry, which matches the cursor's initial 0.
CanvasHistory::CanvasHistory(Scene scene, Clock clock) : clock_(std::move(clock)), journal_(scene) {
    controlUndo_.append(journal_);
    cached_ = CanvasState{std::move(scene), std::nullopt, std::nullopt, QUuid::createUuid(),
                          "Edit",           clock_(),     std::nullopt};
    undoRevisions_.append(cached_.revision);
}

void CanvasHistory::setJournal(ActionHistoryJournal journal) {
    journal_ = std::move(journal);
    // Both caches were derived from the old journal and would describe the wrong actions if they
    // outlived it.
    recordCache_.reset();
    captureUndoCache_.reset();
}

QUuid CanvasHistory::selectedRevision() const {
    if (previewIndex_) {
        // A preview index counts applied actions: index 3 shows the state after ids[2]. Index 0,
        // or one past the list, falls back to the oldest revision.
        const auto& ids = journal_.currentVersion().actionIDs;
        if (*previewIndex_ > 0 && *previewIndex_ <= ids.size())
            return ids[static_cast<qsizetype>(*previewIndex_ - 1)];
        return undoRevisions_.front();
    }
    return undoRevisions_[undoCursor_];
}

std::string CanvasHistory::actionName(const Scene& from, const Scene& to) {
    // The first match wins, so the order of the tests sets the name: a change of both image frame
    // and marks is called "Image frame".
    if (from.captureRegion != to.captureRegion || from.captureAspectRatio != to.captureAspectRatio)
        return "Selection";
    if (from.imageFrame != to.imageFrame)
        return "Image frame";
    if (from.outputOptions != to.outputOptions)
        return "Image output";
    // Counters that change together with marks or stickers fall through, so that adding a mark is
    // named after its tool.
    if ((from.nextArrowNumber != to.nextArrowNumber || from.nextNumber != to.nextNumber) &&
        from.marks() == to.marks() && from.stickers() == to.stickers())
        return "Numbering";
    if (to.marks().size() > from.marks().size())
        return toolTitle(to.marks().back().tool);
    if (to.stickers().size() > from.stickers().size())
        return "Add sticker\u2026";
    if (to.layerOrder().size() < from.layerOrder().size())
        return "Delete";
    return "Edit";
}

// ---- notice

std::string CanvasHistory::noticeMessage(const std::exception& error) {
    // An ActionHistoryError brings its own text, a CoreError gets the general one, and any other
    // exception the shortest.
    if (const auto* history = dynamic_cast<const ActionHistoryError*>(&error))
        return history->message();
    if (dynamic_cast<const CoreError*>(&error))
        return generalCoreMessage;
    return "Unable to complete";
}

void CanvasHistory::notice(const std::exception& error) {
    if (!noticePoster_)
        return;
    QVariantMap userInfo;
    userInfo.insert(noticeMessageKey, QString::fromStdString(noticeMessage(error)));
    noticePoster_(sceneBudgetNotice, *this, userInfo);
}

// ---- replay and budget

std::int64_t CanvasHistory::countImages(std::set<qint64>& counted, const std::optional<QImage>& extra) const {
    std::int64_t total = 0;
    const auto add = [&](const QImage& image) {
        // Copies of a QImage that share pixels have the same cache key, so insert succeeds once
        // per image. The filled set goes on to trimImageCache, which then skips what is already
        // counted here.
        if (counted.insert(image.cacheKey()).second)
            total += decodedBytes(image);
    };
    for (const auto& entry : resources_)
        add(entry.second);
    if (extra)
        add(*extra);
    return total;
}

// Cached results can be recomputed, so they yield first. With 500,000,000 bytes in use, another
// 40,000,000 in the cache passes the 536,870,912 limit and the whole cache is cleared.
void CanvasHistory::trimImageCache(std::int64_t total, const std::set<qint64>& counted) {
    std::set<qint64> seen = counted;
    std::int64_t cachedBytes = 0;
    for (const auto& entry : imageCache_) {
        if (seen.insert(entry.second.image.cacheKey()).second)
            cachedBytes += decodedBytes(entry.second.image);
    }
    if (total + cachedBytes > memoryBudget)
        imageCache_.clear();
}

void CanvasHistory::checkBudget(const Scene& scene, const std::optional<QImage>& image) {
    std::set<qint64> counted;
    // The image cache is left out of this total, because it can be dropped and must not cause a
    // refusal.
    const std::int64_t total =
        journal_.estimatedEditingBytes() + scene.estimatedEditingBytes() + countImages(counted, image);
    if (total > memoryBudget)
        throw CoreError::tooLarge();
    trimImageCache(total, counted);
}

// Throws when validation, an image step or the budget fails. cached_ and recordCache_ are assigned
// last, so a failure leaves the shown state as it was, though imageCache_ may have gained entries.
void CanvasHistory::refresh() {
    HistoryReplay replay = journal_.replay(previewIndex_, false);
    validator_.validate(replay.scene, replay.size.value_or(Size{1, 1}));

    const auto resource = [&](const QUuid& id) -> std::optional<QImage> {
        const auto it = resources_.find(id);
        if (it == resources_.end())
            return std::nullopt;
        return it->second;
    };
    std::optional<QImage> image;
    if (journal_.initialImageID())
        image = resource(*journal_.initialImageID());
    // Only scales crops: a crop rectangle is in logical units of the image that enters it.
    std::optional<Size> logical = journal_.initialSize();
    const auto turned = [](std::optional<Size> size) -> std::optional<Size> {
        if (!size)
            return std::nullopt;
        return Size{size->height, size->width};
    };
    for (const HistoryAction& action : replay.imageActions) {
        if (!action.imageEdit)
            continue;
        const HistoryImageEdit& edit = *action.imageEdit;
        // A replacement starts over from a stored resource. If that resource is absent the image
        // becomes empty, and a later crop or turn throws.
        if (edit.isReplace()) {
            image = resource(edit.resource);
            logical = edit.size;
            continue;
        }
        if (!image)
            throw CoreError::invalidProject("missing source history image");
        const auto hit = imageCache_.find(action.id);
        // The input key ties a result to the image it was made from. When an earlier edit yields a
        // new image, its key differs and the later steps are recomputed as well.
        if (hit != imageCache_.end() && hit->second.input == image->cacheKey() && hit->second.edit == edit) {
            image = hit->second.image;
            // A hit must advance the logical size just as a miss does, or the next crop would be
            // scaled wrongly.
            logical = edit.isCrop() ? std::optional<Size>(edit.rect.size) : turned(logical);
            continue;
        }
        QImage output;
        if (edit.isRotateClockwise()) {
            output = SceneRenderer::rotateClockwise(*image);
            logical = turned(logical);
        } else {
            // Pixels per logical unit: an image 2000 pixels wide with a logical width of 1000
            // gives 2, so a crop at x 100 and 300 wide reads from pixel 200 and takes 600. Without
            // a usable logical size the rectangle is taken as pixels.
            double scaleX = 1;
            double scaleY = 1;
            if (logical && logical->width != 0 && logical->height != 0) {
                scaleX = image->width() / logical->width;
                scaleY = image->height() / logical->height;
            }
            const Rect& r = edit.rect;
            output = SceneRenderer::crop(*image, Rect{r.origin.x * scaleX, r.origin.y * scaleY,
                                                      r.size.width * scaleX, r.size.height * scaleY});
            logical = r.size;
        }
        imageCache_[action.id] = CachedImage{image->cacheKey(), edit, output};
        image = std::move(output);
    }

    std::set<qint64> counted;
    const std::int64_t total =
        countImages(counted, image) + journal_.estimatedEditingBytes() + replay.scene.estimatedEditingBytes();
    // Checked before cached_ changes, with the final image counted beside the resources;
    // intermediate results count as cache.
    if (total > memoryBudget)
        throw CoreError::tooLarge();
    trimImageCache(total, counted);

    CanvasState state{std::move(replay.scene),
                      std::move(image),
                      replay.size,
                      QUuid::createUuid(),
                      "Original",
                      Date{},
                      std::nullopt};
    if (!replay.records.isEmpty()) {
        state.actionName = replay.records.back().action.name;
        state.date = replay.records.back().action.date;
    } else {
        // The distant past of the platform clock: year 1 of the common era.
        state.date = Date{-63'114'076'800.0};
    }
    cached_ = std::move(state);
    // A preview replays up to its index, so its records must not stand in for those of the full
    // version.
    if (!previewIndex_)
        recordCache_ = std::move(replay.records);
}

void CanvasHistory::refreshQuietly() {
    try {
        refresh();
    } catch (const std::exception&) {
        // The callers show what they had; the next successful change brings the state up to date.
    }
}

} // namespace zavo
