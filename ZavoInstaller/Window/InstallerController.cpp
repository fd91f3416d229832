/*
 * Takes one installer window from the chosen destination to an installed copy. start() fixes
 * source and target and sends the preflight to a worker; back on the application's thread, running
 * copies lead to a question and a wait, and replace() then hands the real work to a worker again.
 * Errors of these steps end in fail(), from where the install button starts over. setState() is
 * where the state becomes enabled and disabled controls. Worker jobs hold their own copies of the
 * service functions and paths, so they never touch the controller from their thread.
 */
#include "Window/InstallerController.h"

#include "Window/InstallerWindow.h"
#include "Window/InstallerWindowTexts.h"
#include "Window/RunningCopiesWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThreadPool>
#include <QVBoxLayout>

namespace zavo::installer {

namespace texts = windowtexts;

namespace {

// The warning threshold keeps the info messages of showStatus() out of the log until a logging
// rule enables this category.
Q_LOGGING_CATEGORY(installerLog, "zavo.installer", QtWarningMsg)

// Every feedback text goes to the log too, so that a run can be followed without looking at the window.
void showStatus(QLabel* status, const QString& text) {
    status->setText(text);
    qCInfo(installerLog).noquote() << "status" << text;
}

// The ink is the widget's own text colour at 55 % opacity, so it suits a light or a dark palette.
// It is computed once and does not follow a later palette change.
void setSecondaryColour(QWidget* widget) {
    QPalette palette = widget->palette();
    QColor ink = palette.color(QPalette::WindowText);
    ink.setAlphaF(0.55);
    palette.setColor(QPalette::WindowText, ink);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

} // namespace

InstallerController::InstallerController(InstallerLocations locations, InstallerFlowServices services,
                                         QObject* parent)
    : QObject(parent), locations_(std::move(locations)), services_(std::move(services)) {
    // startWaiting() hands this clock on, so one has to exist from here on.
    if (!services_.clock)
        services_.clock = std::make_shared<EventLoopClock>();
    build();
}

InstallerController::~InstallerController() {
    // The wait is stopped before the window goes, so that it does not outlive the flow it serves.
    if (waitingTask_)
        waitingTask_->cancel();
    // The window is created without a parent, so nothing else deletes it. The labels, buttons and
    // shortcuts, and an alert still open, are its children and go with it.
    delete window_;
}

void InstallerController::build() {
    const auto& text = services_.text;
    window_ = new InstallerWindow([this] { return requestQuit(); });
    window_->setObjectName(QStringLiteral("installer-window"));
    window_->setWindowTitle(text(texts::title));

    auto* heading = label(text(texts::heading), "installer-heading", window_);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPixelSize(25);
    heading->setFont(headingFont);

    // The language is chosen once for the whole line.
    QString version;
    // An unreadable version only leaves the number out of the line; the window still opens, and
    // the preflight judges the source later.
    try {
        version = services_.sourceVersion ? services_.sourceVersion(locations_.source) : QString();
    } catch (...) {
        version.clear();
    }
    const QByteArray v = version.toUtf8();
    const auto whole = [&v](const char* before, const char* after) {
        return before + v + after;
    };
    // The three results need names: the text service receives bare pointers into them, which must
    // stay valid until the call returns.
    const QByteArray english = whole(texts::versionBefore.english, texts::versionAfter.english);
    const QByteArray chinese = whole(texts::versionBefore.chinese, texts::versionAfter.chinese);
    const QByteArray thai = whole(texts::versionBefore.thai, texts::versionAfter.thai);
    auto* versionLine = label(text({english.constData(), chinese.constData(), thai.constData()}),
                              "installer-version", window_);
    versionLine->setWordWrap(true);
    setSecondaryColour(versionLine);

    auto* destinationLabel = label(text(texts::destinationLabel), "installer-destination-label", window_);

    destination_ = new QComboBox(window_);
    destination_->setObjectName(QStringLiteral("installer-destination"));
    // Index 0 is all users and index 1 only me. The preselection below and target() both rely on
    // this order.
    destination_->addItem(text(texts::allUsers));
    destination_->addItem(text(texts::onlyMe));
    destination_->setCurrentIndex(
        preselectedDestination(locations_, services_.exists) == InstallDestination::onlyMe ? 1 : 0);
    // activated fires only when the user picks an entry, so the preselection above does not reach
    // destinationChanged().
    connect(destination_, &QComboBox::activated, this, [this] { destinationChanged(); });

    reopen_ = new QCheckBox(text(texts::reopen), window_);
    reopen_->setObjectName(QStringLiteral("installer-reopen"));
    reopen_->setChecked(true);

    status_ = label(text(texts::launchNote), "installer-status", window_);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont statusFont = status_->font();
    statusFont.setPixelSize(12);
    status_->setFont(statusFont);
    setSecondaryColour(status_);

    progress_ = new InstallerSpinner(window_);
    progress_->setObjectName(QStringLiteral("installer-progress"));

    cancel_ = new QPushButton(text(texts::cancel), window_);
    cancel_->setObjectName(QStringLiteral("installer-cancel"));
    cancel_->setMinimumWidth(76);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelInstallation(); });

    install_ = new QPushButton(text(texts::install), window_);
    install_->setObjectName(QStringLiteral("installer-install"));
    install_->setMinimumWidth(112);
    install_->setFixedHeight(32);
    install_->setDefault(true);
    connect(install_, &QPushButton::clicked, this, [this] { start(); });

    // A plain window has no default button of its own: Return and Escape are its shortcuts.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), window_);
        // Going through click() makes the key do exactly what the button does in its present
        // state: install, retry or finish.
        connect(shortcut, &QShortcut::activated, install_, [this] {
            if (install_->isEnabled())
                install_->click();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    connect(escape, &QShortcut::activated, cancel_, [this] {
        // The done state hides the button but does not disable it explicitly, so the visibility
        // test is what stops Escape from acting on it there.
        if (cancel_->isEnabled() && cancel_->isVisible())
            cancel_->click();
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(progress_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(cancel_, 0, Qt::AlignVCenter);
    buttons->addSpacing(10);
    buttons->addWidget(install_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(window_);
    column->setContentsMargins(28, 26, 28, 24);
    column->setSpacing(0);
    column->addWidget(heading);
    column->addSpacing(10);
    column->addWidget(versionLine);
    column->addSpacing(25);
    column->addWidget(destinationLabel);
    column->addSpacing(8);
    column->addWidget(destination_);
    column->addSpacing(14);
    column->addWidget(reopen_, 0, Qt::AlignLeft);
    column->addSpacing(18);
    // The status text takes all spare height, which keeps the buttons at the bottom edge.
    column->addWidget(status_, 1);
    column->addSpacing(12);
    column->addLayout(buttons);

    // This comes last because setState() touches the destination, check box, buttons and spinner,
    // which must all exist by then.
    setState(InstallerState::ready);
}

// The window is shown before it is centred, because the frame's size with its decorations is not
// known earlier. With an available area of 1920 by 1040 at the origin, a frame of 480 by 400 lands
// at 720, 320.
void InstallerController::show() {
    window_->show();
    if (const QScreen* screen = window_->screen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->raise();
    window_->activateWindow();
}

QWidget& InstallerController::window() const {
    return *window_;
}

// This follows the combo box live, which is why start() keeps its own copy in runningTarget_ for
// the whole run.
QString InstallerController::target() const {
    return destination_->currentIndex() == 0 ? locations_.system : locations_.personal;
}

void InstallerController::setState(InstallerState state) {
    // The state is stored first, so that busy() and waiting() below answer for the new one.
    state_ = state;
    const bool isBusyNow = busy();
    destination_->setEnabled(!isBusyNow);
    reopen_->setEnabled(!isBusyNow);
    install_->setEnabled(!isBusyNow);
    // Cancel is usable when idle, where it quits, and during the wait, where it ends the wait. In
    // the other busy states it is blocked.
    cancel_->setEnabled(!isBusyNow || waiting());
    window_->setCloseButtonEnabled(!isBusyNow);
    progress_->setRunning(isBusyNow);
    // These lines must follow the general rules above, which would otherwise enable the controls
    // again.
    if (state == InstallerState::done) {
        destination_->setEnabled(false);
        reopen_->setEnabled(false);
        cancel_->hide();
        setInstallTitle(texts::done);
    }
}

void InstallerController::setStatus(const TextTriple& text) {
    showStatus(status_, services_.text(text));
}

void InstallerController::setInstallTitle(const TextTriple& text) {
    install_->setText(services_.text(text));
}

void InstallerController::destinationChanged() {
    setStatus(texts::launchNote);
}

void InstallerController::start() {
    // Once a copy is installed the same button is the finish button, so this test comes before
    // anything that would begin a new run.
    if (installed_) {
        services_.quit();
        return;
    }
    if (busy())
        return;
    source_ = locations_.source;
    runningTarget_ = target();
    setState(InstallerState::checking);
    setStatus(texts::verifying);
    runOnWorker(
        [preflight = services_.preflight, source = source_, target = runningTarget_] {
            preflight(source, target);
            return std::optional<QString>();
        },
        &InstallerController::preflightFinished);
}

// Runs `work` on a pool thread and passes its result or its exception to `outcome` on the
// application's thread. The work cannot be stopped: if the controller is deleted meanwhile, the
// job runs to its end and only its outcome is dropped.
void InstallerController::runOnWorker(Work work, Outcome outcome) {
    QPointer<InstallerController> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), outcome] {
        std::optional<QString> result;
        std::exception_ptr error;
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, outcome, result = std::move(result), error] {
                if (self)
                    (self.data()->*outcome)(result, error);
            },
            Qt::QueuedConnection);
    });
}

void InstallerController::preflightFinished(std::optional<QString>, std::exception_ptr error) {
    if (error) {
        fail(services_.translatedError(error));
        return;
    }
    std::vector<RunningCopy> copies;
    try {
        copies = services_.runningCopies();
    } catch (...) {
        fail(services_.translatedError(std::current_exception()));
        return;
    }
    if (copies.empty()) {
        replace();
        return;
    }
    askToQuit();
}

void InstallerController::askToQuit() {
    setState(InstallerState::asking);
    auto* alert = new QMessageBox(QMessageBox::Warning, services_.text(texts::title),
                                  services_.text(texts::alertMessage), QMessageBox::NoButton, window_);
    alert->setObjectName(QStringLiteral("installer-quit-alert"));
    alert->setInformativeText(services_.text(texts::alertInformative));
    auto* proceed = alert->addButton(services_.text(texts::quitAndContinue), QMessageBox::AcceptRole);
    auto* stop = alert->addButton(services_.text(texts::cancel), QMessageBox::RejectRole);
    alert->setDefaultButton(proceed);
    // Escape and closing the alert count as the cancel button, so only an explicit press of the
    // other one continues.
    alert->setEscapeButton(stop);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    // open() returns at once, so the answer arrives through this signal. The alert may still be
    // read here, because deletion on close is deferred until control is back in the event loop.
    connect(alert, &QMessageBox::finished, this,
            [this, alert, proceed] { alertAnswered(alert->clickedButton() == proceed); });
    alert_ = alert;
    alert->open();
}

void InstallerController::alertAnswered(bool quitAndContinue) {
    alert_ = nullptr;
    // An answer that arrives after the flow has left the asking state is ignored.
    if (state_ != InstallerState::asking)
        return;
    if (!quitAndContinue) {
        // Nothing is being verified any more: the window is as after a change of destination.
        setState(InstallerState::ready);
        setStatus(texts::launchNote);
        return;
    }
    startWaiting();
}

void InstallerController::startWaiting() {
    setState(InstallerState::waiting);
    setStatus(texts::waiting);
    std::vector<RunningCopy> copies;
    try {
        // The list is read again because copies may have quit or started while the question was
        // open. If that fails nobody is asked, but the wait still begins.
        copies = services_.runningCopies();
    } catch (...) {
        copies.clear();
    }
    for (const RunningCopy& copy : copiesToAsk(copies, services_.user)) {
        try {
            services_.askToQuit(copy);
        } catch (...) {
            // A copy that went away meanwhile needs no asking.
        }
    }
    QPointer<InstallerController> self(this);
    // The first callback tells whether copies are still running, the second continues with the
    // replacement, and the third reports that they stayed open. The first counts all running
    // copies, including those copiesToAsk() left out, so one nobody asked still holds the
    // replacement back. The guard pointer covers a controller deleted during the wait.
    waitingTask_ =
        RunningCopiesWait::start(services_.clock, {[self] {
                                                       if (!self)
                                                           return true;
                                                       try {
                                                           return !self->services_.runningCopies().empty();
                                                       } catch (...) {
                                                           // Not knowing counts as still running, so a failed
                                                           // listing can never start the replacement.
                                                           return true;
                                                       }
                                                   },
                                                   [self] {
                                                       if (self)
                                                           self->replace();
                                                   },
                                                   [self] {
                                                       if (!self)
                                                           return;
                                                       self->waitingTask_.reset();
                                                       self->fail(self->services_.text(texts::stillOpen));
                                                   }});
}

// Reached straight from the preflight when nothing runs, or from the wait once the last copy is
// gone.
void InstallerController::replace() {
    waitingTask_.reset();
    setState(InstallerState::replacing);
    setStatus(texts::installing);
    const bool privileged = services_.needsPrivileged(runningTarget_);
    if (privileged) {
        runOnWorker(
            [privilegedReplace = services_.privilegedReplace] {
                // No paths are passed, so the privileged side has to determine source and target
                // itself. The empty result means this way never adds a backup line to the final
                // message.
                privilegedReplace();
                return std::optional<QString>();
            },
            &InstallerController::replaceFinished);
    } else {
        runOnWorker([install = services_.install, source = source_,
                     target = runningTarget_] { return install(source, target); },
                    &InstallerController::replaceFinished);
    }
}

void InstallerController::replaceFinished(std::optional<QString> backup, std::exception_ptr error) {
    if (error) {
        fail(services_.translatedError(error));
        return;
    }
    // From here on start() quits instead of installing again.
    installed_ = runningTarget_;
    setState(InstallerState::done);
    QString message = services_.text(texts::installed);
    if (backup)
        message += QLatin1Char('\n') + services_.text(texts::backupLine) + *backup;
    // A failed launch does not undo the success: the state stays done and the message gains a
    // line. With a leftover backup as well, the text has three lines: installed, the backup's
    // path, and the launch failure.
    if (reopen_->isChecked()) {
        bool started = false;
        try {
            started =
                services_.startDetached(QDir(runningTarget_).filePath(QStringLiteral("Contents/bin/zavo")));
        } catch (...) {
            started = false;
        }
        if (!started)
            message += QLatin1Char('\n') + services_.text(texts::openFailed);
    }
    showStatus(status_, message);
}

// installed_ stays unset, so the retry button runs the whole sequence again from the preflight,
// with the destination selected at that moment.
void InstallerController::fail(const QString& message) {
    waitingTask_.reset();
    setState(InstallerState::failed);
    setInstallTitle(texts::retry);
    showStatus(status_, message);
}

// During the wait this ends only the wait and keeps the window open for another attempt. Otherwise
// it quits, unless work is in progress.
void InstallerController::cancelInstallation() {
    if (waiting()) {
        // The copies already asked to quit may still quit on their own.
        if (waitingTask_)
            waitingTask_->cancel();
        waitingTask_.reset();
        setState(InstallerState::cancelled);
        setStatus(texts::cancelled);
        return;
    }
    if (!busy())
        services_.quit();
}

// Refuses with a beep while busy, since a job on a worker cannot be interrupted. The result tells
// the window whether quitting was accepted.
bool InstallerController::requestQuit() {
    if (busy()) {
        services_.beep();
        return false;
    }
    if (waitingTask_)
        waitingTask_->cancel();
    waitingTask_.reset();
    services_.quit();
    return true;
}

} // namespace zavo::installer
