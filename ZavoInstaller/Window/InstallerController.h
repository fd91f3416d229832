#pragma once

#include "Window/InstallerFlow.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace zavo::installer {

class InstallerSpinner;
class InstallerWindow;
class RunningCopiesWait;

// Guides one installation of the copy beside the installer: the user picks a destination and whether
// to open the program afterwards; the controller checks the copy, asks running copies to quit and waits
// for them without forcing them, replaces the installed copy (with administrator rights where the user
// cannot write the system location) and shows the outcome. Everything here runs on the main thread; the
// blocking work goes to worker threads and its outcome comes back queued.
class InstallerController : public QObject {
    Q_OBJECT
public:
    InstallerController(InstallerLocations locations, InstallerFlowServices services,
                        QObject* parent = nullptr);
    ~InstallerController() override;
    InstallerController(const InstallerController&) = delete;
    InstallerController& operator=(const InstallerController&) = delete;

    // Centres the window and brings it to the front.
    void show();
    QWidget& window() const;

    InstallerState state() const { return state_; }
    bool busy() const { return isBusy(state_); }
    bool waiting() const { return state_ == InstallerState::waiting; }
    QString target() const;
    const std::optional<QString>& installedLocation() const { return installed_; }
    // The question to quit running copies while it is open.
    QMessageBox* alert() const { return alert_; }

    void destinationChanged();
    void start();
    void cancelInstallation();
    // A request to end the program (the window's close button, the session): refused with a beep while
    // busy.
    bool requestQuit();

private:
    using Work = std::function<std::optional<QString>()>;
    using Outcome = void (InstallerController::*)(std::optional<QString>, std::exception_ptr);

    void build();
    void setState(InstallerState state);
    void setStatus(const TextTriple& text);
    void setInstallTitle(const TextTriple& text);
    void runOnWorker(Work work, Outcome outcome);
    void preflightFinished(std::optional<QString>, std::exception_ptr error);
    void askToQuit();
    void alertAnswered(bool quitAndContinue);
    void startWaiting();
    void replace();
    void replaceFinished(std::optional<QString> backup, std::exception_ptr error);
    void fail(const QString& message);

    InstallerLocations locations_;
    InstallerFlowServices services_;
    InstallerWindow* window_ = nullptr;
    QLabel* status_ = nullptr;
    QComboBox* destination_ = nullptr;
    QPushButton* install_ = nullptr;
    QPushButton* cancel_ = nullptr;
    InstallerSpinner* progress_ = nullptr;
    QCheckBox* reopen_ = nullptr;
    QPointer<QMessageBox> alert_;
    InstallerState state_ = InstallerState::ready;
    std::shared_ptr<RunningCopiesWait> waitingTask_;
    std::optional<QString> installed_;
    // The source and target of the running installation, taken when it started.
    QString source_;
    QString runningTarget_;
};

// Shows the window of the running installer and runs the event loop until the installer ends.
int runInstallerWindow();

} // namespace zavo::installer
