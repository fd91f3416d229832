// The smallest Qt program with one window: the harness's own check and the yardstick that start-up
// figures of the real program are compared with.
//
//   zavo-e2e-bare-window [TITLE] [--set-clipboard TEXT] [--fill COLOUR X Y W H]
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
    // A window of one colour at a known place: what a capture test expects to find in the image.
    QString fill;
    QRect place(0, 0, 320, 200);
    if (const auto at = arguments.indexOf(QStringLiteral("--fill")); at >= 0 && at + 5 < arguments.size()) {
        fill = arguments.at(at + 1);
        place = QRect(arguments.at(at + 2).toInt(), arguments.at(at + 3).toInt(),
                      arguments.at(at + 4).toInt(), arguments.at(at + 5).toInt());
        arguments.remove(at, 6);
    }
    QWidget window;
    window.setWindowTitle(arguments.value(0, QStringLiteral("Bare window")));
    window.resize(place.size());
    if (!fill.isEmpty()) {
        window.move(place.topLeft());
        window.setStyleSheet(QStringLiteral("background: %1").arg(fill));
        window.setWindowFlag(Qt::FramelessWindowHint);
    }
    window.show();
    if (!clipboard.isEmpty())
        QApplication::clipboard()->setText(clipboard);
    return app.exec();
}
