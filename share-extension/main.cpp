#include "Localization/Localizer.h"
#include "ShareImageTransfer.h"
#include "ShareSession.h"
#include "ShareWindow.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

// Started by the desktop's "Open With" with the chosen files: stages them and opens them in Zavo.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zavo-share"));
    QApplication::setDesktopFileName(QStringLiteral("zavo.orvik.app.share"));
    // The user's preferred languages pick the texts; English when none of them is translated.
    const zavo::Localizer localizer;

    zavo::share::ShareSession::Setup setup;
    setup.items = QApplication::arguments().mid(1);
    setup.root = zavo::share::ShareImageTransfer::defaultRoot();
    setup.executable = QApplication::applicationFilePath();
    setup.launch = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    zavo::share::ShareSession session(std::move(setup), localizer);
    QObject::connect(&session, &zavo::share::ShareSession::finished, &app, &QApplication::exit);
    session.window().show();
    QTimer::singleShot(0, &session, &zavo::share::ShareSession::start);
    return app.exec();
}
