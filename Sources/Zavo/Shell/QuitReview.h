#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace zavo {

// The program's floating windows that the review puts away while it asks its questions.
struct ManagedWindow {
    enum class Role { desktopOverlay, desktopToolbar, selectionPanel, resultPanel, longScreenshot };
    QPointer<QWidget> window;
    Role role = Role::resultPanel;
};

// Everything the quit review asks of the rest of the program. The application object answers from its
// sessions; tests answer with fakes.
class QuitHost {
public:
    enum class Answer { first, cancel, quitWithoutSaving };

    virtual ~QuitHost() = default;
    virtual bool hasFinishedLaunching() const = 0;
    virtual bool clipboardHistoryBusy() const = 0;
    virtual bool editingDesktopHistory() const = 0;
    virtual bool finishWorkflowInputs() = 0;
    // Background operations run, or the long screenshot is active without a window on screen.
    virtual bool backgroundWorkRuns() const = 0;
    virtual void showOperations() = 0;
    virtual bool documentSaving() const = 0;
    virtual void toast(const QString& message) = 0;
    // In the review's order: desktop overlays, the desktop toolbar, the selection panel, the result
    // panel, the long screenshot's windows.
    virtual std::vector<ManagedWindow> managedWindows() const = 0;
    virtual bool anyDocumentDirty() const = 0;
    virtual void showFirstDirtyDocument() = 0;
    // "Review documents", "Cancel", "Quit without saving".
    virtual Answer askAboutUnsavedProjects() = 0;
    // Drafts are written unless a privacy session runs or draft recovery is off.
    virtual bool draftsEnabled() const = 0;
    virtual bool desktopHasUnsavedProject() const = 0;
    // "Save desktop project…", "Cancel", "Quit without saving".
    virtual Answer askAboutUnsavedDesktop() = 0;
    // Starts saving the desktop project on a later turn of the event loop.
    virtual void queueSaveDesktop() = 0;
    virtual bool saveDraftsSynchronously() = 0;
    // The program-wide flag that stops delayed draft writes while the program ends.
    virtual void setQuitting(bool quitting) { (void)quitting; }
    // The teardown: every registered session ends, in the registry's order.
    virtual void teardownSessions() = 0;
};

// Decides whether the program may end now. Refusals come before anything is hidden; every answer
// other than "terminate" puts the hidden windows back as they were.
class QuitReview {
public:
    explicit QuitReview(QuitHost& host) : host_(host) {}

    // True: terminate now. False: the quit was refused or cancelled.
    bool shouldTerminate();

    bool isReviewingTermination() const { return reviewing_; }
    bool quitting() const { return quitting_; }

private:
    // The first refusal of refusals from `from` on that holds, shown as its toast.
    bool refuse(int from);
    bool cancelAfterHiding();
    void restore();

    QuitHost& host_;
    bool reviewing_ = false;
    bool quitting_ = false;
    std::vector<ManagedWindow> hidden_;
    QPointer<QWidget> keyWindow_;
    QPointer<QWidget> firstResponder_;
    bool reviewChosen_ = false;
};

} // namespace zavo
