#include "Region/RegionOverlayWindow.h"

#include "Desktop/WindowLevel.h"
#include "Kit/KitServices.h"

#include <QBackingStore>
#include <QCloseEvent>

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
    // Its memory is made but left untouched: a screenful of pixels is not kept resident at rest for a
    // capture that may never come; the first paint brings the pages in as it writes them.
    store->resize(geometry.size());
}

void RegionOverlayWindow::closeEvent(QCloseEvent* event) {
    // Closing goes through the capture's own end, which hides the window itself.
    event->ignore();
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace zavo
