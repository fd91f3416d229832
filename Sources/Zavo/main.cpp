#include "Shell/AppController.h"
#include "Shell/AppInfo.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <unistd.h>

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

// A termination request ends the event loop, so the program quits as if the user had quit it.
int terminationPipe[2] = {-1, -1};
void requestQuit(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

void quitOnTermination(QApplication& app) {
    if (::pipe(terminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(zavo::productName());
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
                         controller.openFiles(handed);
                         if (controller.hasFinishedLaunching())
                             controller.showHome();
                     });
    controller.openFiles(files);
    quitOnTermination(app);
    QTimer::singleShot(0, &controller, [&controller] {
        if (!controller.applicationDidFinishLaunching())
            QApplication::exit(1);
    });
    return app.exec();
}
