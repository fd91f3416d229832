/*
 * Converts the live history to a value that can be kept and takes such a value, a bare journal or
 * a decoded archive back. Each takeover snapshots the members with remember(), replaces them,
 * replays through refresh() and hands the snapshot to putBack() if anything throws, so the history
 * ends up either fully replaced or as it was. Images must be in place before the replay, and the
 * undo stack is rebuilt last, by restoreNavigation(), on top of the journal just taken over.
 */
#include "Foundation/CoreError.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Rendering/SceneRenderer.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace zavo {

namespace {

HistoryNavigationRevision revisionOf(const ActionHistoryJournal& journal, const QUuid& revision) {
    return HistoryNavigationRevision{journal.versions(), journal.currentVersionID(), revision};
}

} // namespace

// ---- producing and taking over a value

CanvasHistoryPersistence CanvasHistory::persistence() const {
    // A revision stores a version list and a current version ID, not the journal's actions.
    // restoreNavigation() rebuilds each undo state from these and the one full journal.
    HistoryNavigationArchive navigation;
    const qsizetype count = std::min(controlUndo_.size(), undoRevisions_.size());
    for (qsizetype i = 0; i < count; ++i)
        navigation.revisions.append(revisionOf(controlUndo_[i], undoRevisions_[i]));
    navigation.cursor = undoCursor_;
    navigation.previewIndex = previewIndex_;
    return CanvasHistoryPersistence{journal_, resources_, std::move(navigation), controlUndo_};
}

CanvasHistory::Remembered CanvasHistory::remember() const {
    return Remembered{resources_,  journal_,      cached_,        controlUndo_,  undoRevisions_,
                      undoCursor_, previewIndex_, editingAction_, editingDraft_, editingActionSelection_};
}

// The image cache is not in the snapshot, so it is dropped instead of restored; it may hold images
// of the state being abandoned.
void CanvasHistory::putBack(Remembered remembered) {
    resources_ = std::move(remembered.resources);
    setJournal(std::move(remembered.journal));
    cached_ = std::move(remembered.cached);
    controlUndo_ = std::move(remembered.controlUndo);
    undoRevisions_ = std::move(remembered.undoRevisions);
    undoCursor_ = remembered.undoCursor;
    previewIndex_ = remembered.previewIndex;
    editingAction_ = std::move(remembered.editingAction);
    editingDraft_ = std::move(remembered.editingDraft);
    editingActionSelection_ = std::move(remembered.editingActionSelection);
    imageCache_.clear();
}

// The images the journal refers to must already be in resources_, as the replay runs here. The
// undo stack is replaced only after that replay succeeded, and then holds this one state.
void CanvasHistory::adoptJournal(const ActionHistoryJournal& journal) {
    Remembered remembered = remember();
    setJournal(journal);
    previewIndex_.reset();
    editingAction_.reset();
    editingDraft_.reset();
    editingActionSelection_.clear();
    try {
        refresh();
    } catch (...) {
        putBack(std::move(remembered));
        throw;
    }
    controlUndo_ = {journal_};
    undoRevisions_ = {cached_.revision};
    undoCursor_ = 0;
}

void CanvasHistory::adoptPersistence(const CanvasHistoryPersistence& value) {
    // Merging comes before the snapshot: if it throws, nothing has been changed yet.
    const ActionHistoryJournal all = value.merged();
    // adoptJournal() takes its own snapshot, but only after resources_ was replaced, so its
    // rollback would keep the new images. This outer one brings the old images back too.
    Remembered remembered = remember();
    try {
        resources_ = value.images;
        adoptJournal(all);
        restoreNavigation(value.navigation);
    } catch (...) {
        putBack(std::move(remembered));
        throw;
    }
}

bool CanvasHistory::restore(const ActionHistoryArchive& archive) {
    // Every image is held decoded at the same time, so the whole set must fit the budget. The estimates
    // come from the image headers, before anything is decoded: a crafted archive of many large images is
    // refused without allocating their bitmaps.
    {
        QSet<QByteArray> distinct;
        std::int64_t estimated = 0;
        for (const HistoryImageResource& image : archive.images) {
            if (distinct.contains(image.png))
                continue;
            distinct.insert(image.png);
            // Equal PNG data counts once: three IDs with the same bytes add one estimate, matching
            // the decoding below, which gives them one shared bitmap.
            estimated += SceneRenderer::estimatedDecodedBytes(image.png);
            if (estimated > memoryBudget)
                throw CoreError::tooLarge();
        }
    }
    archive.validate();

    std::map<QUuid, QImage> decoded;
    QHash<QByteArray, QImage> byData;
    for (const HistoryImageResource& image : archive.images) {
        auto found = byData.constFind(image.png);
        if (found == byData.constEnd())
            found = byData.insert(image.png, SceneRenderer::decodeImage(image.png, memoryBudget));
        decoded[image.id] = *found;
    }

    // Validation and decoding are done by now, so a failure there leaves the history untouched and
    // needs no rollback.
    Remembered remembered = remember();
    try {
        setJournal(archive.journal);
        resources_ = std::move(decoded);
        imageCache_.clear();
        previewIndex_.reset();
        editingAction_.reset();
        editingDraft_.reset();
        editingActionSelection_.clear();
        refresh();
        // This single state is what remains when the archive has no navigation, since
        // restoreNavigation() then returns at once.
        controlUndo_ = {journal_};
        undoRevisions_ = {cached_.revision};
        undoCursor_ = 0;
        restoreNavigation(archive.navigation);
    } catch (...) {
        putBack(std::move(remembered));
        throw;
    }
    return true;
}

// Throws when the stored navigation does not fit journal_; the callers roll back. The journal must
// already be set, because the state at the cursor has to match its versions and current version.
void CanvasHistory::restoreNavigation(const std::optional<HistoryNavigationArchive>& navigation) {
    if (!navigation)
        return;
    const HistoryNavigationArchive& stored = *navigation;
    const qsizetype count = stored.revisions.size();
    // An empty list is refused as well: with a count of 0 no cursor satisfies both bounds. The
    // cursor must be checked before it is used as an index below.
    bool fits = count <= static_cast<qsizetype>(HistoryNavigationArchive::maximumRevisions) &&
                stored.cursor >= 0 && stored.cursor < count;
    if (fits) {
        const HistoryNavigationRevision& current = stored.revisions[static_cast<qsizetype>(stored.cursor)];
        fits = current.versions == journal_.versions() &&
               current.currentVersionID == journal_.currentVersionID();
    }
    // The position counts applied actions, so the size itself is valid: three actions allow 0 to
    // 3, where 0 is before the first.
    if (fits && stored.previewIndex)
        fits = *stored.previewIndex >= 0 && *stored.previewIndex <= journal_.currentActions().size();
    if (!fits)
        throw CoreError::invalidProject("invalid history navigation cursor");

    // Built in locals so that a throw halfway does not leave the two lists with different lengths.
    QList<ActionHistoryJournal> journals;
    QList<QUuid> revisions;
    for (const HistoryNavigationRevision& revision : stored.revisions) {
        journals.append(journal_.withNavigation(revision.versions, revision.currentVersionID));
        revisions.append(revision.revision);
    }
    const auto cursor = static_cast<qsizetype>(stored.cursor);
    controlUndo_ = std::move(journals);
    undoRevisions_ = std::move(revisions);
    undoCursor_ = cursor;
    previewIndex_ = stored.previewIndex;
    setJournal(controlUndo_[cursor]);
    refresh();
    cached_.revision = selectedRevision();
}

} // namespace zavo
