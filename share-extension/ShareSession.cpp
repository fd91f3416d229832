/*
 * Runs the staging on a worker thread and brings its result back to the session's own thread as an
 * Outcome, which holds either the staged paths or the exception. The result then leads to a launch
 * of the main program, an error in the window, or a quiet end. Closing the window and receiving
 * the result can happen in either order, and the flags settle which of the two ends the share.
 */
#include "ShareSession.h"

#include "Foundation/OperationCancellation.h"
#include "ShareImageTransfer.h"
#include "ShareTransferError.h"
#include "ShareWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(shareLog, "zavo.share")

namespace zavo::share {

ShareSession::ShareSession(Setup setup, const Localizer& localizer, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), window_(std::make_unique<ShareWindow>(localizer)),
      cancellation_(OperationCancellation::make()) {
    connect(window_.get(), &ShareWindow::closeRequested, this, &ShareSession::windowClosed);
    // Connected before start() sets the future, so even a staging that ends at once is noticed.
    connect(&transfer_, &QFutureWatcher<Outcome>::finished, this, [this] { staged(transfer_.result()); });
}

ShareSession::~ShareSession() {
    cancellation_->cancel();
    // Blocks until the worker has stopped, so that no staging calls the caller's hook after the
    // session is gone.
    transfer_.waitForFinished();
}

void ShareSession::start() {
    if (started_)
        return;
    started_ = true;
    ShareImageTransfer::Hooks hooks;
    hooks.chunkCopied = setup_.chunkCopied;
    transfer_.setFuture(QtConcurrent::run(
        [items = setup_.items, root = setup_.root, cancellation = cancellation_, hooks]() -> Outcome {
            try {
                return {ShareImageTransfer::prepare(items, root, *cancellation, hooks), {}};
            } catch (...) {
                // Carried as a value, the exception keeps its type until staged() rethrows it to
                // choose the case.
                return {{}, std::current_exception()};
            }
        }));
}

std::optional<QString> ShareSession::containingApplication(const QString& executable) {
    QString bundle = QDir::cleanPath(executable);
    // For example, /opt/Zavo.app/Contents/bin/zavo-share loses one component per step and ends as
    // /opt/Zavo.app. A path with too few slashes gives nullopt.
    for (int step = 0; step < 3; ++step) {
        const qsizetype slash = bundle.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return std::nullopt;
        bundle.truncate(slash);
    }
    if (!bundle.endsWith(QLatin1String(".app")) || QFileInfo(bundle).fileName() == QLatin1String(".app"))
        return std::nullopt;
    return bundle;
}

void ShareSession::staged(const Outcome& outcome) {
    outcomeReceived_ = true;
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const CancellationError&) {
            finish(1);
        } catch (const ZavoError& error) {
            // With the error on show the session stays open, and closing the window then ends it
            // through windowClosed(). With no window to read it in, the share ends at once.
            if (window_->isVisible())
                window_->showError(QString::fromStdString(error.message()));
            else
                finish(1);
        } catch (const std::exception& error) {
            if (window_->isVisible())
                window_->showError(QString::fromLocal8Bit(error.what()));
            else
                finish(1);
        }
        return;
    }
    // The window may close after the staging succeeded but before its result arrived here; the
    // copies are then unwanted.
    if (cancellation_->isCancelled()) {
        ShareImageTransfer::discard(outcome.staged);
        finish(1);
        return;
    }
    const auto bundle = containingApplication(setup_.executable);
    if (!bundle) {
        ShareImageTransfer::discard(outcome.staged);
        window_->showError(
            QString::fromLatin1(ShareTransferError::text(ShareTransferError::Kind::applicationMissing)));
        return;
    }
    // Set before the launch, so that a close from here on no longer cancels the share.
    handingOff_ = true;
    // A running copy takes the files over its single-instance hand-over and comes forward; otherwise
    // this starts one.
    const QString program = *bundle + QStringLiteral("/Contents/bin/zavo");
    if (!setup_.launch || !setup_.launch(program, outcome.staged)) {
        ShareImageTransfer::discard(outcome.staged);
        qCWarning(shareLog, "Image share application handoff failed.");
        finish(1);
        return;
    }
    // The staged files stay in place, because the launched program was given their paths.
    finish(0);
}

void ShareSession::windowClosed() {
    if (handingOff_ || ended_)
        return;
    cancellation_->cancel();
    // A running staging notices between files and chunks and removes its folder; one that has just ended
    // finds the cancellation when its result arrives and discards what it staged. Either ends the share.
    if (started_ && !outcomeReceived_)
        return;
    finish(1);
}

void ShareSession::finish(int status) {
    if (ended_)
        return;
    // Set before hiding and emitting, so that a nested call returns early and finished is emitted
    // at most once.
    ended_ = true;
    window_->hide();
    emit finished(status);
}

} // namespace zavo::share
