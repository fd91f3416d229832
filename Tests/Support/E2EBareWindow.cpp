// The smallest Qt program with one window: the harness's own check and the yardstick that start-up
// figures of the real program are compared with.
//
//   zavo-e2e-bare-window [TITLE] [--set-clipboard TEXT]
#include <QApplication>
#include <QClipboard>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    QString clipboard;
    if (const auto at = arguments.indexOf(QStringLiteral("--set-clipboard"));
        at >= 0 && at + 1 < arguments.size()) {
        clipboard = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    QWidget window;
    window.setWindowTitle(arguments.value(0, QStringLiteral("Bare window")));
    window.resize(320, 200);
    window.show();
    if (!clipboard.isEmpty())
        QApplication::clipboard()->setText(clipboard);
    return app.exec();
}
