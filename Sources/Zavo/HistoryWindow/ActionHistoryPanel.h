#pragma once

#include "HistoryWindow/ActionHistoryPanelBinding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QLabel;

class QHBoxLayout;

namespace zavo {

class NotificationCenter;
class SceneModel;
class ActionHistoryPanel;

// The window of an editing history. It hands its close to its controller before anything else runs, so
// an edit this window started never outlives it.
class ActionHistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit ActionHistoryWindow(ActionHistoryPanel& panel);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ActionHistoryPanel& panel_;
};

// The editing-history window of one history owner: versions, the action list, enabling and disabling
// past actions, previews, past-action edits, undo, redo, restoring and clearing. It works only through
// its binding. The window owns its controller (a child object); closing the window releases both.
// Main thread only.
class ActionHistoryPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 8;

    // Creates, builds and shows the window. `model`, when given, is the owner whose scene-change notices
    // refresh the window and whose notice the window posts after changing the history.
    ActionHistoryPanel(ActionHistoryPanelBinding binding, QString scope, SceneModel* model,
                       NotificationCenter& notifications);
    ~ActionHistoryPanel() override;

    // The controller of a history window, or null.
    static ActionHistoryPanel* controller(QWidget* window);

    ActionHistoryWindow* window() const { return window_; }
    const QString& scope() const { return scope_; }
    const std::set<QUuid>& selection() const { return selection_; }
    int page() const { return page_; }
    bool isClosed() const { return isClosed_; }
    bool ownsEdit() const { return ownsEdit_; }

    // Set by the opener; run once when the window closes.
    std::function<void()> closed;

    // Rebinds the open window to another binding and header (a second request for the same owner).
    void reuse(ActionHistoryPanelBinding binding, QString scope, SceneModel* model);
    void rebuild();
    // Starts a past-action edit owned by this window.
    bool beginEditingAction(const QUuid& actionID);
    // Guarded enable or disable.
    void set(const std::set<QUuid>& ids, bool enabled);
    // Coalesces a burst of owner notices into one rebuild on the main loop.
    void ownerChanged();
    // A field of this window ended editing; a refresh put off for an input-method composition runs now.
    void fieldEditingEnded(QObject* field);

    // How many rebuilds ran; lets a check see that notices are coalesced.
    int rebuildCount() const { return rebuildCount_; }

    // The version pop-up's item text for the version at zero-based `position`.
    static QString versionTitle(const HistoryVersion& version, qsizetype position);
    // The second line of a record's description and its colour role.
    enum class StateTone { secondary, warning, normal };
    static std::pair<QString, StateTone> stateText(const HistoryRecord& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ActionHistoryWindow;
    void windowWillClose();
    void reconcileEditOwnership();
    // Runs a command that changes the owner's history: refused with the alert sound when the owner is not
    // valid or an input-method composition is open in this window.
    void guarded(const std::function<void()>& operation);
    bool composing() const;
    void observeModel(SceneModel* model);
    QString tr(const QString& key) const;
    QWidget* buildRecordRow(const HistoryRecord& record, qsizetype position, std::int64_t currentIndex,
                            bool valid, bool editing);
    // The rows of the panel, top to bottom.
    QHBoxLayout* versionHeader(const QList<HistoryVersion>& versions, bool ready);
    QHBoxLayout* wholeHistoryCommands(const QList<HistoryRecord>& records,
                                      const QList<HistoryVersion>& versions, bool ready);
    QHBoxLayout* selectionCommands(const std::set<QUuid>& all, bool ready);
    QHBoxLayout* recordCommands(const std::set<QUuid>& all, bool ready, bool hasRecords);
    QWidget* recordList(const QList<HistoryRecord>& records, std::int64_t currentIndex, bool valid,
                        bool editing);
    QHBoxLayout* pageFooter(qsizetype count, bool valid, bool editing);

    ActionHistoryWindow* window_ = nullptr;
    QPointer<QWidget> content_;
    ActionHistoryPanelBinding binding_;
    QString scope_;
    std::set<QUuid> selection_;
    int page_ = 0;
    NotificationCenter& notifications_;
    SceneModel* observedModel_ = nullptr;
    QUuid modelObserver_;
    QUuid languageObserver_;
    bool refreshScheduled_ = false;
    bool deferredRefresh_ = false;
    bool isClosed_ = false;
    bool ownsEdit_ = false;
    std::optional<QUuid> ownedEditingGeneration_;
    // Widgets of this window with an open input-method composition.
    std::set<QObject*> composingFields_;
    int rebuildCount_ = 0;
};

} // namespace zavo
