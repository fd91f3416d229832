/*
 * Connects the flow to the real system: each service is a small function around the install
 * transaction, process signals, Qt or the preferred language. The entry point hands these services
 * and the standard locations to a controller, shows its window and runs the event loop. Preflight,
 * install and the privileged run let their exceptions pass to the caller, which can turn them into
 * text through the error service.
 */
#include "Install/InstallerFailure.h"
#include "Window/InstallerController.h"
#include "Window/InstallerFlow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <unistd.h>

namespace zavo::installer {

namespace {

// The copy of the installer built for the end-to-end tests sees only the copies inside the test's own
// home folder: the copies that other tests of the same user run on this computer are not its to ask.
std::vector<RunningCopy> runningCopiesOfThisComputer() {
    return runningCopiesOfAllUsers([](const QString& bundle) {
#ifdef ZAVO_INSTALLER_TEST_SWITCH
        // The added slash keeps a neighbouring folder out: with home /home/ann, /home/anna/App
        // does not match.
        return bundle.startsWith(QDir::homePath() + QLatin1Char('/'));
#else
        Q_UNUSED(bundle);
        return true;
#endif
    });
}

// Rethrowing is the way to get at the stored exception's type. The pointer must not be null;
// anything not derived from std::exception gets the general failure text.
QString shownError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return translatedError(failure);
    } catch (...) {
        return QString::fromLatin1(InstallerFailure::installationFailed);
    }
}

InstallTransaction windowTransaction() {
#ifdef ZAVO_INSTALLER_TEST_SWITCH
    // The transaction's running check uses the same filter as the window's list, so both count the
    // same copies.
    return InstallTransaction(QString::fromLatin1(applicationIdentifier), verifyApplication,
                              [] { return !runningCopiesOfThisComputer().empty(); });
#else
    return transaction();
#endif
}

} // namespace

InstallerFlowServices standardServices() {
    InstallerFlowServices services;
    services.preflight = [](const QString& source, const QString& target) {
        windowTransaction().preflight(source, target);
    };
    services.install = [](const QString& source, const QString& target) {
        return windowTransaction().install(source, target);
    };
    services.privilegedReplace = [] {
        requestPrivilegedReplace(installerExecutable());
    };
    services.runningCopies = runningCopiesOfThisComputer;
    // SIGTERM can be handled by the program, which leaves it time to deal with unsaved work;
    // SIGKILL would not.
    services.askToQuit = [](const RunningCopy& copy) {
        ::kill(copy.pid, SIGTERM);
    };
    services.exists = [](const QString& path) {
        return QFileInfo::exists(path);
    };
    services.needsPrivileged = needsPrivilegedReplace;
    services.startDetached = [](const QString& executable) {
        return QProcess::startDetached(executable, {});
    };
    services.sourceVersion = [](const QString& source) {
        // The version is only for display, so an unreadable bundle or a missing key yields an
        // empty string instead of an error.
        try {
            return QString::fromStdString(
                transaction().metadata(source).text(AppBundleInfo::shortVersionKey).value_or(std::string()));
        } catch (...) {
            return QString();
        }
    };
    services.text = [](const TextTriple& triple) {
        return text(triple.english, triple.chinese, triple.thai);
    };
    services.translatedError = shownError;
    services.beep = [] {
        QApplication::beep();
    };
    services.quit = [] {
        QCoreApplication::quit();
    };
    services.clock = std::make_shared<EventLoopClock>();
    services.user = ::getuid();
    return services;
}

int runInstallerWindow() {
    // Closing or hiding the window must not end the event loop by itself; the quit service does
    // that.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallerController controller(InstallerLocations::standard(), standardServices());
    controller.show();
    return QApplication::exec();
}

} // namespace zavo::installer
