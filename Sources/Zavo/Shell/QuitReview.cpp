/*
 * Runs the quit decision as one pass: check for blocking work, hide the visible managed windows,
 * check again, ask about unsaved work, save drafts, then tear the sessions down. Each exit after
 * the hiding goes through restore(), which reads quitting_ to tell a cancelled quit from a real
 * one. The hidden windows, the focus and the review choice are kept in members between the two
 * steps.
 */
#include "Shell/QuitReview.h"

#include "Desktop/WindowLevel.h"

#include <QApplication>

namespace zavo {

namespace {

bool contains(const std::vector<ManagedWindow>& windows, const QWidget* window) {
    for (const ManagedWindow& managed : windows)
        if (managed.window == window)
            return true;
    return false;
}

} // namespace

// `from` skips the earlier checks: refuse(1) runs all five, while refuse(4) runs only the last
// two, which have no guard. The order matters, since finishWorkflowInputs() acts on the inputs and
// is reached only when the checks before it pass.
bool QuitReview::refuse(int from) {
    if (from <= 1 && host_.clipboardHistoryBusy()) {
        host_.toast(QStringLiteral("Clipboard history is updating. Please try quitting again in a moment."));
        return true;
    }
    if (from <= 2 && host_.editingDesktopHistory()) {
        host_.toast(QStringLiteral("Apply or cancel the history edit first"));
        return true;
    }
    if (from <= 3 && !host_.finishWorkflowInputs()) {
        host_.toast(QStringLiteral("Finish composing text first"));
        return true;
    }
    if (host_.backgroundWorkRuns()) {
        host_.showOperations();
        host_.toast(QStringLiteral("Wait for background tasks or cancel them before quitting."));
        return true;
    }
    if (host_.documentSaving()) {
        host_.toast(QStringLiteral("Saving in progress"));
        return true;
    }
    return false;
}

bool QuitReview::shouldTerminate() {
    // Before launch has finished there is nothing to review or save.
    if (!host_.hasFinishedLaunching())
        return true;
    // A second quit request that arrives while a question is still open is refused, so it cannot
    // overwrite hidden_ or the saved focus.
    if (reviewing_)
        return false;
    if (refuse(1))
        return false;

    hidden_.clear();
    // Only visible windows are noted, so restore() does not show one that was already hidden.
    for (const ManagedWindow& managed : host_.managedWindows())
        if (managed.window && managed.window->isVisible())
            hidden_.push_back(managed);
    // Read before the hiding, which can move activation and focus elsewhere.
    keyWindow_ = QApplication::activeWindow();
    firstResponder_ = keyWindow_ ? keyWindow_->focusWidget() : nullptr;
    reviewChosen_ = false;
    reviewing_ = true;
    for (const ManagedWindow& managed : hidden_)
        managed.window->hide();

    // Work may have started while the windows were being put away.
    if (refuse(4))
        return cancelAfterHiding();

    if (host_.anyDocumentDirty()) {
        const QuitHost::Answer answer = host_.askAboutUnsavedProjects();
        if (answer == QuitHost::Answer::first) {
            reviewChosen_ = true;
            return cancelAfterHiding();
        }
        if (answer == QuitHost::Answer::cancel)
            return cancelAfterHiding();
    }
    // With drafts enabled this question is skipped, because the draft save below runs instead.
    if (!host_.draftsEnabled() && host_.desktopHasUnsavedProject()) {
        const QuitHost::Answer answer = host_.askAboutUnsavedDesktop();
        if (answer == QuitHost::Answer::first) {
            host_.queueSaveDesktop();
            return cancelAfterHiding();
        }
        if (answer == QuitHost::Answer::cancel)
            return cancelAfterHiding();
    }

    quitting_ = true;
    host_.setQuitting(true);
    if (host_.draftsEnabled() && !host_.saveDraftsSynchronously()) {
        // The documents stay open; the draft store has reported what failed.
        quitting_ = false;
        // Both flags are cleared before restoring, since restore() leaves the windows hidden while
        // quitting_ is set.
        host_.setQuitting(false);
        return cancelAfterHiding();
    }
    host_.teardownSessions();
    // With quitting_ still true this only clears the list and ends the review; no window comes
    // back.
    restore();
    return true;
}

bool QuitReview::cancelAfterHiding() {
    restore();
    return false;
}

void QuitReview::restore() {
    if (!quitting_) {
        const std::vector<ManagedWindow> current = host_.managedWindows();
        for (const ManagedWindow& managed : hidden_) {
            // The window may have been destroyed or dropped from the managed set while a question
            // was open.
            if (!managed.window || !contains(current, managed.window))
                continue;
            // The document under review must not sit below a capture panel.
            if (reviewChosen_ && (managed.role == ManagedWindow::Role::selectionPanel ||
                                  managed.role == ManagedWindow::Role::longScreenshot))
                platform::WindowLevel::set(managed.window, platform::WindowLevel::normal);
            managed.window->show();
            // Raising in list order leaves the last window of the list on top.
            managed.window->raise();
        }
        if (reviewChosen_) {
            // Cleared early so that code run by showFirstDirtyDocument() no longer sees a review
            // in progress.
            reviewing_ = false;
            host_.showFirstDirtyDocument();
        } else if (keyWindow_ && keyWindow_->isVisible()) {
            keyWindow_->activateWindow();
            if (firstResponder_)
                firstResponder_->setFocus();
        }
    }
    hidden_.clear();
    reviewing_ = false;
}

} // namespace zavo
