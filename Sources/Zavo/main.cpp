#include "Application/SingleInstance.h"
#include "Application/TerminationSignals.h"
#include "Kit/ProductStyle.h"
#include "Shell/AppActivation.h"
#include "Shell/AppController.h"
#include "Shell/AppInfo.h"
#include "Shell/AppQuit.h"
#include "Shell/FileOpening.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSessionManager>

Q_LOGGING_CATEGORY(entryLog, "zavo.entry")

namespace {

// Every argument that is not an option names a file to open, made absolute here because the copy that
// receives it runs in another working directory.
QStringList fileArguments(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1String("--")))
            files.append(QFileInfo(argument).absoluteFilePath());
    return files;
}

} // namespace

int main(int argc, char* argv[]) {
    // The program's dialogs are its own windows: over a capture overlay the keyboard stays with the
    // program's windows alone, and a dialog drawn by another process of the desktop would get no key.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setStyle(new zavo::ProductStyle);
    QApplication::setApplicationName(zavo::productName());
    QApplication::setApplicationVersion(zavo::productVersion());
    QApplication::setDesktopFileName(QStringLiteral("zavo"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments().mid(1);
    const QStringList files = fileArguments(arguments);

    zavo::platform::SingleInstance instance(zavo::platform::SingleInstance::defaultFolder());
    try {
        if (instance.handOver(files)) {
            qCInfo(entryLog) << "handed" << files.size() << "file(s) to the running copy";
            return 0;
        }
        instance.listen();
    } catch (const zavo::ZavoError& failure) {
        // The program still runs; only later copies cannot reach it.
        qCWarning(entryLog) << "running without the single-copy socket:" << failure.what();
    }

    zavo::AppServices services;
    services.arguments = arguments;
    zavo::AppController controller(services);
    QObject::connect(&instance, &zavo::platform::SingleInstance::filesReceived, &controller,
                     [&controller](const QStringList& handed) {
                         // A file the user names comes to the front by itself once it is open: bringing
                         // another window forward meanwhile would send it to the background.
                         if (!handed.isEmpty())
                             controller.files().openFiles(handed);
                         // Starting the program again without a file brings its front window forward.
                         else if (controller.hasFinishedLaunching())
                             controller.activation().applicationShouldHandleReopen();
                     });
    controller.files().openFiles(files);
    // A termination signal or the session manager's quit request is reviewed like quitting from the
    // menu: a dirty document is asked about, not lost.
    zavo::platform::TerminationSignals termination;
    QObject::connect(
        &termination, &zavo::platform::TerminationSignals::terminationRequested, &controller,
        [&controller](int) { controller.quit().requestTermination(); }, Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &controller,
                     [&controller](QSessionManager& manager) {
                         if (manager.allowsInteraction() && !controller.quit().applicationShouldTerminate())
                             manager.cancel();
                         manager.release();
                     });
    // The first window is shown before the event loop runs: entering the loop sets up the accessibility
    // bridge, which waits for the session bus, and the window need not wait with it.
    if (!controller.applicationDidFinishLaunching())
        return 1;
    return app.exec();
}
