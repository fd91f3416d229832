// The smallest Qt program with one window: the harness's own check and the yardstick that start-up
// figures of the real program are compared with.
//
//   zavo-e2e-bare-window [TITLE] [--set-clipboard TEXT [--clipboard-target TYPE VALUE]...]
//                        [--fill COLOUR X Y W H] [--opacity LEVEL] [--click-fill COLOUR] [--text WORDS]
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

// Takes another colour when clicked: proof that a click reached it through whatever lies above.
class ClickWindow : public QWidget {
public:
    QString clickFill;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (!clickFill.isEmpty())
            setStyleSheet(QStringLiteral("background: %1").arg(clickFill));
        QWidget::mousePressEvent(event);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    QString clipboard;
    if (const auto at = arguments.indexOf(QStringLiteral("--set-clipboard"));
        at >= 0 && at + 1 < arguments.size()) {
        clipboard = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    // Further targets offered beside the text, as password managers mark what they copy.
    std::vector<std::pair<QString, QByteArray>> targets;
    for (auto at = arguments.indexOf(QStringLiteral("--clipboard-target"));
         at >= 0 && at + 2 < arguments.size(); at = arguments.indexOf(QStringLiteral("--clipboard-target"))) {
        targets.emplace_back(arguments.at(at + 1), arguments.at(at + 2).toUtf8());
        arguments.remove(at, 3);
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
    // Below 1 the window is translucent where a compositing manager runs, and opaque where none does.
    double opacity = 1;
    if (const auto at = arguments.indexOf(QStringLiteral("--opacity"));
        at >= 0 && at + 1 < arguments.size()) {
        opacity = arguments.at(at + 1).toDouble();
        arguments.remove(at, 2);
    }
    ClickWindow window;
    if (const auto at = arguments.indexOf(QStringLiteral("--click-fill"));
        at >= 0 && at + 1 < arguments.size()) {
        window.clickFill = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    // Large black print in the middle: what a recognition test reads off the screen.
    if (const auto at = arguments.indexOf(QStringLiteral("--text")); at >= 0 && at + 1 < arguments.size()) {
        auto* label = new QLabel(arguments.at(at + 1), &window);
        QFont font = label->font();
        font.setPixelSize(56);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: black; background: transparent"));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(QRect(QPoint(0, 0), place.size()));
        arguments.remove(at, 2);
    }
    window.setWindowTitle(arguments.value(0, QStringLiteral("Bare window")));
    window.resize(place.size());
    if (!fill.isEmpty()) {
        window.move(place.topLeft());
        window.setStyleSheet(QStringLiteral("background: %1").arg(fill));
        window.setWindowFlag(Qt::FramelessWindowHint);
    }
    window.setWindowOpacity(opacity);
    window.show();
    if (!clipboard.isEmpty()) {
        auto* data = new QMimeData;
        data->setText(clipboard);
        for (const auto& [type, value] : targets)
            data->setData(type, value);
        QApplication::clipboard()->setMimeData(data);
    }
    return app.exec();
}
