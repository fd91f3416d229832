#include "Region/RegionOverlayWindow.h"

#include "Desktop/WindowLevel.h"
#include "Kit/KitServices.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QPainter>

namespace zavo {

RegionOverlayWindow::RegionOverlayWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("region-capture-window"));
    // The window's name lets the window system's tools (and end-to-end tests) find the overlay.
    setWindowTitle(KitServices::current().tr(QStringLiteral("Zavo region capture")));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The capture level, so that the windows presented above the overlay (style panel, colour panel)
    // are given a level above it.
    platform::WindowLevel::set(this, platform::WindowLevel::capturePanel);
    // The overlay in it paints every pixel; nothing needs to be cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void RegionOverlayWindow::prepare(const QRect& geometry) {
    if (this->geometry() != geometry)
        setGeometry(geometry);
    winId();
}

void RegionOverlayWindow::prepareAhead(const QRect& geometry) {
    prepare(geometry);
    QBackingStore* store = backingStore();
    if (!store || isVisible())
        return;
    const QRect area(QPoint(0, 0), geometry.size());
    store->resize(area.size());
    store->beginPaint(area);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(area, Qt::black);
    }
    store->endPaint();
}

void RegionOverlayWindow::closeEvent(QCloseEvent* event) {
    // Closing goes through the capture's own end, which hides the window itself.
    event->ignore();
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace zavo
