/*
 * Converts a detached canvas history to its stored form and extends it without a live canvas.
 * Operations other than the recovery comparison start from merged, so actions known only to undo
 * states are carried along. appending rebuilds the navigation around one new action, and recovered
 * uses it when the live scene differs from what the journal replays to. Results are new values,
 * and those that merged the undo journals leave navigationJournals empty.
 */
#include "History/CanvasHistoryPersistence.h"

#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace zavo {

namespace {

HistoryNavigationRevision revisionOf(const ActionHistoryJournal& journal,
                                     QUuid revision = QUuid::createUuid()) {
    return HistoryNavigationRevision{journal.versions(), journal.currentVersionID(), revision};
}

} // namespace

// ---- the value

ActionHistoryJournal CanvasHistoryPersistence::merged() const {
    return journal.includingActions(navigationJournals.value_or(QList<ActionHistoryJournal>{}));
}

ActionHistoryArchive CanvasHistoryPersistence::encode(const std::function<QByteArray(const QImage&)>& png,
                                                      Validation validation) const {
    ActionHistoryJournal all = merged();
    if (static_cast<qsizetype>(images.size()) > ActionHistoryArchive::maximumImages)
        throw CoreError::tooLarge();
    QHash<qint64, QByteArray> encoded;
    std::int64_t total = 0;
    QList<HistoryImageResource> resources;
    for (const auto& [id, image] : images) {
        // Ids that share one image reuse its bytes, yet each id adds the full size to the total,
        // since each gets its own resource in the archive.
        auto data = encoded.constFind(image.cacheKey());
        if (data == encoded.constEnd())
            data = encoded.insert(image.cacheKey(), png ? png(image) : SceneRenderer::encode(image));
        if (total + data->size() > ActionHistoryArchive::maximumPngBytes)
            throw CoreError::tooLarge();
        total += data->size();
        resources.append(HistoryImageResource{id, *data});
    }
    ActionHistoryArchive archive(std::move(all), std::move(resources), navigation);
    if (validation == Validation::now)
        archive.validate();
    return archive;
}

// Cuts the history back to the point shown, records the scene there and makes it the newest
// revision. The order matters: the cut comes first, then the replay of the cut journal, then the
// append.
CanvasHistoryPersistence CanvasHistoryPersistence::appending(const Scene& scene, const std::string& name,
                                                             const std::optional<HistoryImageEdit>& imageEdit,
                                                             const std::optional<Size>& inputSize,
                                                             Date date) const {
    const ActionHistoryJournal all = merged();
    ActionHistoryJournal base = all;
    QList<HistoryNavigationRevision> revisions;
    bool keepFuture = false;
    if (!navigation) {
        revisions.append(revisionOf(base));
    } else {
        const HistoryNavigationArchive& stored = *navigation;
        if (stored.cursor < 0 || stored.cursor >= stored.revisions.size())
            throw CoreError::invalidProject("invalid history navigation cursor");
        const auto cursor = static_cast<qsizetype>(stored.cursor);
        // Redo states are dropped: with 5 revisions and the cursor at 2, the first three stay.
        revisions = stored.revisions.mid(0, cursor + 1);
        if (stored.previewIndex) {
            // What follows the previewed point is cut from the version the new action goes into.
            QList<HistoryVersion> versions = base.versions();
            for (HistoryVersion& version : versions) {
                if (version.id != base.currentVersionID())
                    continue;
                // A preview at 2 in a version of 5 actions keeps the first two; the clamp covers
                // an index outside the list.
                const qsizetype kept =
                    std::clamp<std::int64_t>(*stored.previewIndex, 0, version.actionIDs.size());
                version.actionIDs = version.actionIDs.mid(0, kept);
                std::erase_if(version.disabled,
                              [&](const QUuid& id) { return !version.actionIDs.contains(id); });
            }
            base = base.withNavigation(versions, base.currentVersionID());
            // The last kept revision must describe the shortened version, so it is rebuilt and
            // gets a new id.
            revisions.back() = revisionOf(base);
        }
        // Something lies ahead if redo states follow the cursor or a preview was open.
        keepFuture = cursor + 1 < stored.revisions.size() || stored.previewIndex.has_value();
    }
    ActionHistoryJournal output = base;
    if (keepFuture) {
        // The newest stored revision, not the one at the cursor, reaches furthest ahead, so its
        // versions are what output is asked to preserve.
        const HistoryNavigationRevision& newest = navigation->revisions.back();
        output.preserveFuture(all.withNavigation(newest.versions, newest.currentVersionID));
    }

    // The replay of the cut journal gives the scene to compare against and the input size used
    // when the caller passes none.
    const HistoryReplay replay = base.replay(std::nullopt, false);
    const auto recorded = output.append(scene, name, date, imageEdit, inputSize ? inputSize : replay.size,
                                        std::nullopt, replay.scene);
    // Nothing was recorded, so the cut is discarded too: the merged journal goes back with its old
    // navigation, preview included.
    if (!recorded)
        return CanvasHistoryPersistence{all, images, navigation, std::nullopt};

    revisions.append(revisionOf(output));
    // One revision was added, so dropping the oldest one restores the limit. The cursor below is
    // taken from the size after this.
    if (revisions.size() > static_cast<qsizetype>(HistoryNavigationArchive::maximumRevisions))
        revisions.removeFirst();
    HistoryNavigationArchive appended{revisions, revisions.size() - 1, std::nullopt};
    return CanvasHistoryPersistence{std::move(output), images, std::move(appended), std::nullopt};
}

CanvasHistoryPersistence CanvasHistoryPersistence::pixelScaled(double factor) const {
    // Scaling the merged journal also covers actions that only the undo states' journals hold.
    return CanvasHistoryPersistence{merged().pixelScaled(factor), images, navigation, std::nullopt};
}

CanvasHistoryPersistence CanvasHistoryPersistence::recovering(const Scene& live, Date date) const {
    return recovered(live, date).persistence;
}

CanvasHistoryPersistence::Recovered CanvasHistoryPersistence::recovered(const Scene& live, Date date) const {
    const std::optional<std::int64_t> limit = navigation ? navigation->previewIndex : std::nullopt;
    // The live scene is compared with what the canvas showed, so an open preview limits the
    // replay.
    const HistoryReplay replay = journal.replay(limit, false);
    if (replay.scene == live)
        return {*this, live};
    CanvasHistoryPersistence completed = appending(live, "Recovered text", std::nullopt, replay.size, date);
    // Read from the completed value, not from limit: a recorded action clears the preview, while
    // an append that recorded nothing keeps it.
    const std::optional<std::int64_t> completedLimit =
        completed.navigation ? completed.navigation->previewIndex : std::nullopt;
    Scene scene = completed.journal.replay(completedLimit, false).scene;
    return {std::move(completed), std::move(scene)};
}

} // namespace zavo
