#pragma once

#include "Document/ProjectValidation.h"
#include "Document/Scene.h"
#include "Document/ToolKinds.h"
#include "History/ActionHistoryJournal.h"
#include "History/CanvasState.h"
#include "History/HistoryImageEdit.h"
#include "History/HistoryNavigation.h"
#include "History/HistoryRecord.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace zavo {

struct ActionHistoryArchive;
struct CanvasHistoryPersistence;

// The history controller of one annotation canvas. It records every scene the model hands it as one
// action of the journal, keeps whole journal states for undo and redo, replays the journal into the
// state the canvas shows, and keeps the images the journal names.
//
// Every change of the journal runs through `mutate`, which either completes or puts everything back.
// History failures never reach callers as errors: they get false and the user gets a notice.
//
// Main thread only; one instance is shared by the model, its canvas and the host windows.
class CanvasHistory {
public:
    // Decoded images, the journal and the shown scene together.
    static constexpr std::int64_t memoryBudget = 536'870'912;
    // 100 undo steps.
    static constexpr qsizetype maximumUndoStates = 101;
    static inline const QString sceneBudgetNotice = QStringLiteral("zavo.scene-budget-notice");
    static inline const QString noticeMessageKey = QStringLiteral("message");

    // Delivers a notice (name, sender, user info) to whoever shows it; the application wires it to its
    // notification center.
    using NoticePoster =
        std::function<void(const QString& name, const CanvasHistory& sender, const QVariantMap& userInfo)>;
    using Clock = std::function<Date()>;
    // Badge numbers of a tool held outside this canvas, leaving out the given objects.
    using NumberReservations = std::function<std::set<std::int64_t>(Tool, const std::set<QUuid>&)>;

    struct CaptureUndoMemo {
        qsizetype cursor = 0;
        std::optional<std::int64_t> preview;
        bool allowed = false;
    };

    // A result of a crop or turn, valid while the same source image object and an equal edit come in.
    struct CachedImage {
        qint64 input = 0;
        HistoryImageEdit edit;
        QImage image;
    };

    // A new history over `scene`: no actions, one undo state, no image.
    explicit CanvasHistory(Scene scene, Clock clock = &Date::now);
    CanvasHistory(const CanvasHistory&) = delete;
    CanvasHistory& operator=(const CanvasHistory&) = delete;

    void setNoticePoster(NoticePoster poster) { noticePoster_ = std::move(poster); }
    // Set by hosts; read by the numbering of the model.
    NumberReservations externalNumberReservations;

    // ---- state

    const ActionHistoryJournal& journal() const { return journal_; }
    const CanvasState& state() const { return cached_; }
    // The scene being edited: the past action's draft while one is edited, else the scene shown.
    const Scene& currentScene() const { return editingDraft_ ? *editingDraft_ : cached_.scene; }
    const std::map<QUuid, QImage>& resources() const { return resources_; }
    const std::map<QUuid, CachedImage>& imageCache() const { return imageCache_; }
    const QList<ActionHistoryJournal>& undoJournals() const { return controlUndo_; }
    const QList<QUuid>& undoRevisions() const { return undoRevisions_; }
    qsizetype undoCursor() const { return undoCursor_; }
    const std::optional<std::int64_t>& previewIndex() const { return previewIndex_; }
    const std::optional<QList<HistoryRecord>>& cachedRecords() const { return recordCache_; }
    const std::optional<CaptureUndoMemo>& captureUndoMemo() const { return captureUndoCache_; }
    const std::optional<QUuid>& editingAction() const { return editingAction_; }
    const std::optional<Scene>& editingDraft() const { return editingDraft_; }
    const std::set<QUuid>& editingActionSelection() const { return editingActionSelection_; }

    // The id of the state shown: the previewed action's, else the revision recorded for the undo state.
    QUuid selectedRevision() const;

    // ---- recording (true also when nothing had to change; false when refused or failed)

    bool commit(const Scene& scene);
    bool append(const CanvasState& state);
    bool updateImageAction(const QUuid& actionID, const HistoryImageEdit& edit);
    bool keepVersion();
    bool renumberArrowsFromOne();

    // The name of the action that records a change from `from` to `to`.
    static std::string actionName(const Scene& from, const Scene& to);

    // ---- undo stack

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Undo is available and leads to a state with a usable capture region. Memoised per undo position.
    bool canUndoKeepingCaptureRegion();
    // The journal, or a redo state, holds annotation work (not only scene-wide settings).
    bool hasAnnotationHistory() const;

    // ---- initial image and reset

    // Starts a brand-new history on `image`; the scene shown becomes the initial scene.
    void setInitialImage(const QImage& image, std::optional<Size> logicalSize = std::nullopt);
    bool restoreInitial();
    // Drops every action, version and undo state; not undoable.
    bool clearAllToInitial(bool preservingCurrentGlobals);

    // ---- versions, past-action editing and preview

    // The current version's records; rebuilt on demand.
    const QList<HistoryRecord>& records();
    bool setActionsEnabled(const std::set<QUuid>& ids, bool enabled);
    bool selectVersion(const QUuid& versionID);
    void jump(std::int64_t position);
    void returnToLatest();
    bool beginEditingAction(const QUuid& actionID);
    bool finishEditingAction();
    void cancelEditingAction();
    bool isEditingHistoryAction() const { return editingAction_.has_value(); }
    // The image size the action received.
    std::optional<Size> inputSize(const QUuid& actionID) const;

    // ---- persistence (CanvasHistoryPersistence.cpp)

    CanvasHistoryPersistence persistence() const;
    // All or nothing: on failure the history is as before and the error is thrown.
    void adoptPersistence(const CanvasHistoryPersistence& value);
    void adoptJournal(const ActionHistoryJournal& journal);
    bool restore(const ActionHistoryArchive& archive);

    // ---- the journal-change path and its helpers

    using ChangeStep = std::function<void(ActionHistoryJournal&)>;
    bool mutate(bool allowEditing, const std::optional<CanvasState>& prepared, const ChangeStep& change);
    // Announces a failure to the user; never throws.
    void notice(const std::exception& error);
    // The message a notice shows for `error`.
    static std::string noticeMessage(const std::exception& error);
    // Recomputes the shown state (and the records when not previewing) from the journal.
    void refresh();
    void checkBudget(const Scene& scene, const std::optional<QImage>& image);

private:
    // What an adoption puts back when it fails.
    struct Remembered {
        std::map<QUuid, QImage> resources;
        ActionHistoryJournal journal;
        CanvasState cached;
        QList<ActionHistoryJournal> controlUndo;
        QList<QUuid> undoRevisions;
        qsizetype undoCursor;
        std::optional<std::int64_t> previewIndex;
        std::optional<QUuid> editingAction;
        std::optional<Scene> editingDraft;
        std::set<QUuid> editingActionSelection;
    };

    void setJournal(ActionHistoryJournal journal);
    // The single-state history of a reset or an adoption.
    void resetUndoStack();
    void restoreNavigation(const std::optional<HistoryNavigationArchive>& navigation);
    Remembered remember() const;
    void putBack(Remembered remembered);
    void trimImageCache(std::int64_t total, const std::set<qint64>& counted);
    std::int64_t countImages(std::set<qint64>& counted, const std::optional<QImage>& extra) const;
    void stepUndo(int direction);
    void refreshQuietly();

    Clock clock_;
    NoticePoster noticePoster_;

    ActionHistoryJournal journal_;
    std::optional<CaptureUndoMemo> captureUndoCache_;
    std::optional<QList<HistoryRecord>> recordCache_ = QList<HistoryRecord>{};
    QList<ActionHistoryJournal> controlUndo_;
    qsizetype undoCursor_ = 0;
    QList<QUuid> undoRevisions_;
    std::optional<std::int64_t> previewIndex_;
    std::map<QUuid, QImage> resources_;
    std::map<QUuid, CachedImage> imageCache_;
    // An undo or a redo mostly lands on a scene that shares its marks with the one shown before: the
    // validator checks the marks it stores anew. One per history, so that it never holds the scene of a
    // closed document, nor checks a step of this one against another's.
    ProjectStore::SceneValidator validator_;
    CanvasState cached_;
    std::optional<QUuid> editingAction_;
    std::optional<Scene> editingDraft_;
    std::set<QUuid> editingActionSelection_;
};

} // namespace zavo
