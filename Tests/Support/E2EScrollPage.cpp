// A window showing a long page whose rows all differ, moved a fixed step per wheel click: the program a
// scrolling capture scrolls. It prints "offset N" after every scroll so a test can wait for it.
//
//   zavo-e2e-scroll-page [TITLE] [--rows N] [--step PIXELS] [--place X Y W H]
#include "E2EScrollPage.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

using namespace zavo::test;

class Page : public QWidget {
public:
    Page(int rows, int step) : rows_(rows), step_(step) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int first = offset_ / scrollpage::rowHeight;
        for (int row = first; row < rows_; ++row) {
            const int top = row * scrollpage::rowHeight - offset_;
            if (top >= height())
                break;
            painter.fillRect(0, top, width(), scrollpage::rowHeight, scrollpage::rowColour(row));
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        // One click of a wheel is 120; a touchpad's fractions add up to clicks.
        pending_ += event->angleDelta().y();
        const int clicks = pending_ / 120;
        pending_ -= clicks * 120;
        const int bottom = std::max(0, rows_ * scrollpage::rowHeight - height());
        offset_ = std::clamp(offset_ - clicks * step_, 0, bottom);
        update();
        std::printf("offset %d\n", offset_);
        std::fflush(stdout);
        event->accept();
    }

private:
    int rows_;
    int step_;
    int offset_ = 0;
    int pending_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const auto take = [&](const QString& name, int count) {
        QStringList values;
        if (const auto at = arguments.indexOf(name); at >= 0 && at + count < arguments.size()) {
            values = arguments.mid(at + 1, count);
            arguments.remove(at, count + 1);
        }
        return values;
    };
    const QStringList rows = take(QStringLiteral("--rows"), 1);
    const QStringList step = take(QStringLiteral("--step"), 1);
    const QStringList geometry = take(QStringLiteral("--place"), 4);

    Page page(rows.isEmpty() ? scrollpage::defaultRows : rows.first().toInt(),
              step.isEmpty() ? scrollpage::defaultStep : step.first().toInt());
    page.setWindowTitle(arguments.value(0, QStringLiteral("Scroll page")));
    page.setWindowFlag(Qt::FramelessWindowHint);
    if (geometry.size() == 4)
        page.setGeometry(geometry[0].toInt(), geometry[1].toInt(), geometry[2].toInt(), geometry[3].toInt());
    else
        page.setGeometry(0, 0, 400, 300);
    page.show();
    return app.exec();
}
