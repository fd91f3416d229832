/*
 * Hides the program step by step, then either brings one remembered window back or leaves the
 * program hidden. A hide request sets up a pending pause, the platform's notices move its phase on
 * through visibilityChanged, and finish ends it. While a pause is pending, present only remembers
 * its request, the latest replacing the one before. One timer covers each awaited step, and its
 * expiry feeds the missing notice through the same switch. The Qt side keeps the list of windows
 * it took off the screen and queues its hide and show notices to the event loop.
 */
#include "Workspace/CapturePause.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(capturePauseLog, "zavo.capture-pause")

namespace zavo {

CapturePause::CapturePause(ProgramVisibilityControl& platform, int confirmationWait, QObject* parent)
    : QObject(parent), platform_(platform), confirmationWait_(confirmationWait), wait_(new QTimer(this)) {
    wait_->setSingleShot(true);
    connect(wait_, &QTimer::timeout, this, [this] { waitExpired(generation_); });
    QPointer<CapturePause> self(this);
    platform_.report = [self](ProgramVisibility notice) {
        if (self)
            self->visibilityChanged(notice);
    };
}

// The platform is held by reference and written to here, so it must outlive this object. Clearing
// the callback also silences notices already queued, since QtProgramVisibility::later looks at it
// only when it runs.
CapturePause::~CapturePause() {
    platform_.report = nullptr;
}

void CapturePause::enter(Phase phase) {
    pending_->phase = phase;
    armWait();
}

// Starting a running timer restarts it, so every phase gets the full wait. At 1500 ms, a hide that
// gets no notices goes from requested to hiding after 1500 ms and finishes after 3000 ms.
void CapturePause::armWait() {
    ++generation_;
    wait_->start(confirmationWait_);
}

void CapturePause::hideAfterKeepingCapture(QUuid captureID) {
    // A pause under way takes the new owner and forgets the window asked for so far. Its phase and
    // timer run on, so the platform is not asked to hide twice.
    if (pending_) {
        pending_->ownerID = captureID;
        pending_->presentation.reset();
        return;
    }
    const bool hidden = platform_.isHidden();
    // Hidden with no unhide on its way: there is no step to wait for, so the capture counts as
    // left hidden at once.
    if (hidden && !unhideRequested_) {
        if (leftHidden)
            leftHidden(captureID);
        return;
    }
    pending_ = Pending{captureID, Phase::requested, std::nullopt, false};
    // An unconfirmed unhide has to land first; visibilityChanged asks for the hide once it has.
    if (unhideRequested_ || hidden) {
        enter(Phase::waitingForUnhide);
        return;
    }
    enter(Phase::requested);
    platform_.hide();
}

void CapturePause::hideApplicationByUser() {
    if (pending_) {
        pending_->presentation.reset();
        return;
    }
    // With no unhide on its way the hide needs no pause: its notices find nothing pending and
    // bring nothing back.
    if (!unhideRequested_) {
        platform_.hide();
        return;
    }
    // This pause has no owner, so finish does not call leftHidden for it.
    pending_ = Pending{std::nullopt, Phase::waitingForUnhide, std::nullopt, false};
    armWait();
}

void CapturePause::present(Presentation presentation, const std::function<void()>& orderFront) {
    if (pending_) {
        pending_->presentation = std::move(presentation);
        return;
    }
    // Asked before unhiding, because the platform may clear its hidden state inside that call, as
    // the Qt one does.
    if (platform_.isHidden()) {
        unhideRequested_ = true;
        armWait();
    }
    platform_.unhideWithoutActivation();
    if (orderFront)
        orderFront();
    platform_.activate();
}

void CapturePause::cancelRegionPresentation(QUuid captureID) {
    if (pending_ && pending_->ownerID == captureID && pending_->presentation &&
        pending_->presentation->kind == PresentationKind::region)
        pending_->presentation.reset();
}

void CapturePause::captureIDChanged(const std::optional<QUuid>& previous,
                                    const std::optional<QUuid>& current) {
    if (previous == current)
        return;
    if (pending_ && pending_->presentation && pending_->presentation->kind == PresentationKind::region)
        pending_->presentation.reset();
}

bool CapturePause::hasPendingPresentation(PresentationKind kind) const {
    return pending_ && pending_->presentation && pending_->presentation->kind == kind &&
           (!pending_->presentation->stillMatches || pending_->presentation->stillMatches());
}

void CapturePause::visibilityChanged(ProgramVisibility notice) {
    switch (notice) {
    case ProgramVisibility::didUnhide:
        unhideRequested_ = false;
        if (pending_ && pending_->phase == Phase::waitingForUnhide) {
            // The phase is set before the hide is asked for, since willHide is ignored in any
            // other phase.
            enter(Phase::requested);
            platform_.hide();
        } else if (!pending_) {
            wait_->stop();
        }
        return;
    case ProgramVisibility::willHide:
        if (pending_ && pending_->phase == Phase::requested) {
            pending_->awaitsNativeResign = platform_.isActive();
            enter(Phase::hiding);
        }
        return;
    case ProgramVisibility::didResignActive:
        if (!pending_)
            return;
        // Cleared in every phase, so a program that goes inactive while still hiding finishes on
        // didHide without a further wait.
        pending_->awaitsNativeResign = false;
        if (pending_->phase == Phase::waitingForResign)
            finish();
        return;
    case ProgramVisibility::didHide:
        if (!pending_ || pending_->phase != Phase::hiding)
            return;
        if (pending_->awaitsNativeResign && platform_.isActive())
            enter(Phase::waitingForResign);
        else
            finish();
        return;
    }
}

// The platform never confirmed the step in time (a window manager need not report it): take it as done.
void CapturePause::waitExpired(quint64 generation) {
    if (generation != generation_)
        return;
    if (!pending_) {
        if (unhideRequested_) {
            qCWarning(capturePauseLog) << "showing the program was not confirmed in time; going on";
            unhideRequested_ = false;
        }
        return;
    }
    switch (pending_->phase) {
    case Phase::waitingForUnhide:
        qCWarning(capturePauseLog) << "showing the program was not confirmed in time; hiding it now";
        visibilityChanged(ProgramVisibility::didUnhide);
        return;
    case Phase::requested:
        qCWarning(capturePauseLog) << "hiding the program was not announced in time; going on";
        visibilityChanged(ProgramVisibility::willHide);
        return;
    case Phase::hiding:
        qCWarning(capturePauseLog) << "hiding the program was not confirmed in time; going on";
        // Otherwise a program that is still active would move on to waitingForResign and wait once
        // more.
        pending_->awaitsNativeResign = false;
        visibilityChanged(ProgramVisibility::didHide);
        return;
    case Phase::waitingForResign:
        qCWarning(capturePauseLog) << "the program was not reported inactive in time; going on";
        visibilityChanged(ProgramVisibility::didResignActive);
        return;
    }
}

void CapturePause::finish() {
    wait_->stop();
    ++generation_;
    std::optional<Presentation> presentation = pending_ ? pending_->presentation : std::nullopt;
    const std::optional<QUuid> owner = pending_ ? pending_->ownerID : std::nullopt;
    // Cleared before the callbacks run: bringBack comes round through present, which would only
    // remember the window again while a pause is pending.
    pending_.reset();
    if (quitting && quitting())
        return;
    // A window that no longer matches is dropped, and the owner is then told that the program
    // stays hidden.
    if (presentation && (!presentation->stillMatches || presentation->stillMatches())) {
        if (presentation->bringBack)
            presentation->bringBack();
        return;
    }
    if (owner && leftHidden)
        leftHidden(*owner);
}

// ---- Over Qt

QtProgramVisibility::QtProgramVisibility() {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && report)
            report(ProgramVisibility::didResignActive);
    });
}

bool QtProgramVisibility::isActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtProgramVisibility::later(ProgramVisibility notice) {
    // With this object as context, the queued call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, notice] {
        if (report)
            report(notice);
    });
}

void QtProgramVisibility::hide() {
    later(ProgramVisibility::willHide);
    // Hidden again while hidden (a window shown meanwhile as the way back), the windows hidden first
    // still come back with the rest.
    if (!hidden_)
        hiddenWindows_.clear();
    // Minimized and invisible windows are not remembered, so unhiding does not bring them up.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::Desktop) {
            if (!hiddenWindows_.contains(window))
                hiddenWindows_.append(window);
            window->hide();
        }
    hidden_ = true;
    later(ProgramVisibility::didHide);
}

void QtProgramVisibility::unhideWithoutActivation() {
    // No notice follows here, and present waits for one only when isHidden was true.
    if (!hidden_)
        return;
    hidden_ = false;
    // The list is emptied before any window shows. A window destroyed while hidden has left a null
    // pointer and is skipped.
    for (const QPointer<QWidget>& window : std::exchange(hiddenWindows_, {}))
        if (window) {
            // The attribute is set for this one show only; the window's own setting is put back
            // afterwards.
            const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
            window->setAttribute(Qt::WA_ShowWithoutActivating, true);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        }
    later(ProgramVisibility::didUnhide);
}

void QtProgramVisibility::activate() {
    // Activation follows the window that was just made key; there is no program-wide activation here.
}

} // namespace zavo
