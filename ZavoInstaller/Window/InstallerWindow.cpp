/*
 * Provides the installer's fixed-size window and its progress spinner. The window passes each
 * close request to a callback and accepts or ignores the event by the answer. The spinner's timer
 * advances a phase, and each repaint derives the brightness of the twelve strokes from it.
 */
#include "Window/InstallerWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <exception>

namespace zavo::installer {

namespace {

// CustomizeWindowHint turns off the default title bar hints, so just the ones listed here remain.
constexpr Qt::WindowFlags frameFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

InstallerWindow::InstallerWindow(std::function<bool()> mayClose) : mayClose_(std::move(mayClose)) {
    setWindowFlags(frameFlags);
    setFixedSize(width, height);
}

void InstallerWindow::setCloseButtonEnabled(bool enabled) {
    // Changing the widget's flags would unmap a shown window; the native window takes the change in place.
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowCloseButtonHint, enabled);
    else
        setWindowFlag(Qt::WindowCloseButtonHint, enabled);
}

bool InstallerWindow::closeButtonEnabled() const {
    if (const QWindow* handle = windowHandle())
        return handle->flags().testFlag(Qt::WindowCloseButtonHint);
    return windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void InstallerWindow::closeEvent(QCloseEvent* event) {
    bool allowed = false;
    try {
        // Without a callback closing is allowed; a standard exception from it counts as a refusal,
        // because it must not escape into Qt's event handling.
        allowed = !mayClose_ || mayClose_();
    } catch (const std::exception&) {
        allowed = false;
    }
    if (allowed)
        event->accept();
    else
        event->ignore();
}

InstallerSpinner::InstallerSpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(16, 16);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms.
        phase_ = (phase_ + 1) % 12;
        update();
    });
    // An explicit hide keeps the spinner hidden when its parent is shown.
    hide();
}

void InstallerSpinner::setRunning(bool running) {
    if (running) {
        timer_->start();
        show();
    } else {
        timer_->stop();
        hide();
    }
}

bool InstallerSpinner::isRunning() const {
    return timer_->isActive();
}

void InstallerSpinner::freeze() {
    timer_->stop();
    phase_ = 0;
    update();
}

void InstallerSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        QColor color = ink;
        // The stroke at the phase is opaque and those behind it fade. At phase 3, stroke 3 gets
        // 1.0, stroke 2 gets 0.15 + 0.85 * 10 / 14, about 0.76, and stroke 4 gets 0.15. Adding 12
        // keeps the remainder from going negative.
        color.setAlphaF(0.15 +
                        0.85 * ((12 + phase_ - i) % 12 == 0 ? 1.0 : (11 - (12 + phase_ - i) % 12) / 14.0));
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 30.0);
        // With half the pen width the stroke reaches 7.8 from the centre, just inside the 16 pixel
        // square.
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        painter.restore();
    }
}

} // namespace zavo::installer
