#pragma once

#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "HistoryWindow/ActionHistoryPanelBinding.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace zavo {

class ImageDocument;

// A stored desktop reopened in an image document: the whole multi-display history of the session, shown
// one display at a time on the document's ordinary canvas. Every canvas edit goes back into the shared
// history as a change of the shown display's journal; undo, redo and the numbering of numbered marks act
// on all displays at once; saving produces the archive again.
//
// The document's canvas history, base image and the display the base was rendered for are written by the
// projection alone, so the canvas always holds exactly the shown display's journal of the current history
// version, previewed at the step the history shows.
//
// Owned by its document; refers back to it weakly, and everything it installs elsewhere holds it weakly.
// Main thread only.
class ArchivedDesktopHistoryContext : public std::enable_shared_from_this<ArchivedDesktopHistoryContext> {
public:
    static inline const QString imageEditRefused =
        QStringLiteral("Crop and Rotate are unavailable in archived desktop history.");
    static inline const QString noEditableObject =
        QStringLiteral("This history action has no editable object in an archived display.");
    static constexpr const char* editOpenReason = "Apply or cancel the history edit before saving.";
    static inline const QString pickerIdentifier = QStringLiteral("archived-display-picker");

    // Rebuilds the history, merges the document's own content into it and shows the chosen display.
    // Throws when any of that fails; the document then goes on without a context.
    static std::shared_ptr<ArchivedDesktopHistoryContext> attach(ImageDocument& document,
                                                                 const DesktopHistoryArchive& archive);
    ArchivedDesktopHistoryContext(const ArchivedDesktopHistoryContext&) = delete;
    ArchivedDesktopHistoryContext& operator=(const ArchivedDesktopHistoryContext&) = delete;

    // Records the document's last edit into the history; the document's change handler calls it first.
    void recordChange();
    // The archive to store with the document; the chosen display is the shown one unless given. Throws
    // while a past action is edited, or the archive's own error.
    DesktopHistoryArchive archive(std::optional<DisplayID> currentDisplay = std::nullopt) const;
    // True when `id` is shown afterwards.
    bool selectDisplay(DisplayID id);
    // The window-modal "Choose an archived display" dialog on the document's window.
    void showDisplayPicker();
    // What the picker's "Open display" does with the chosen row; a row outside the list does nothing.
    void pickDisplay(int index);
    // The picker's row for a display: its name, then its size in points rounded up.
    static QString pickerTitle(const DesktopHistoryDisplay& display);

    // ---- history commands and the history window (ArchivedDesktopHistoryCommands.cpp)
    ActionHistoryPanelBinding binding(std::function<bool()> valid);
    bool isEditing() const { return editingGroup_.has_value(); }
    bool setEnabled(const std::set<QUuid>& ids, bool enabled);
    bool selectVersion(const QUuid& id);
    void jump(std::int64_t index);
    void returnToLatest();
    bool keepVersion();
    bool restoreInitial();
    bool clearAllToInitial();
    bool beginEditing(const QUuid& group);
    bool applyEditing();
    void cancelEditing();
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    const DesktopSceneHistory& history() const { return history_; }
    const QList<DesktopHistoryDisplay>& displays() const { return displays_; }
    DisplayID currentDisplayID() const { return currentDisplayID_; }
    const DesktopHistoryDisplay& currentDisplay() const;
    const std::optional<DisplayID>& blankDisplayID() const { return blankDisplayID_; }
    const std::optional<QUuid>& editingGroup() const { return editingGroup_; }
    const std::optional<QUuid>& editingAction() const { return editingAction_; }
    // The picker while it is open.
    QDialog* picker() const { return picker_; }

private:
    ArchivedDesktopHistoryContext(ImageDocument& document, const DesktopHistoryArchive& archive);

    // Writes the shown display's projected journal and blank base into the document. All or nothing.
    void restoreProjection(bool clearSelection, bool notify);
    // Projects, reporting a failure; false when it failed.
    bool project(bool clearSelection, bool notify);
    // Ends pending input before a command; false refuses the command.
    bool finishInputs();
    bool commandAllowed() { return !editingGroup_ && finishInputs(); }
    // Makes the history show, on the chosen display, exactly the scene the document shows.
    void mergeRecoveredDocument(ImageDocument& document);
    bool rollingBack(const std::function<bool(DesktopSceneHistory&)>& command);
    void report(std::exception_ptr error) const;
    // Puts the projection back as far as it goes, then reports `failure`: the canvas drops the refused
    // change before the user reads why.
    void restoreAndReport(std::exception_ptr failure);
    void toast(const QString& message) const;
    const DesktopHistoryDisplay* display(DisplayID id) const;

    QPointer<ImageDocument> document_;
    DesktopSceneHistory history_;
    QList<DesktopHistoryDisplay> displays_;
    bool restoring_ = false;
    std::optional<QUuid> editingGroup_;
    std::optional<QUuid> editingAction_;
    std::optional<DisplayID> blankDisplayID_;
    DisplayID currentDisplayID_ = 0;
    QPointer<QDialog> picker_;
};

} // namespace zavo
