#include "Region/RegionOverlayWindow.h"

#include "Application/MemoryPages.h"
#include "Desktop/WindowLevel.h"
#include "Kit/LocalizedWindowTitle.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QImage>

namespace zavo {

RegionOverlayWindow::RegionOverlayWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("region-capture-window"));
    // The window's name lets the window system's tools (and end-to-end tests) find the overlay.
    setLocalizedWindowTitle(this, QStringLiteral("Zavo region capture"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The capture level, so that the windows presented above the overlay (style panel, colour panel)
    // are given a level above it.
    platform::WindowLevel::set(this, platform::WindowLevel::capturePanel);
    // The overlay in it paints every pixel; nothing needs to be cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void RegionOverlayWindow::place(const QRect& geometry) {
    if (this->geometry() != geometry)
        setGeometry(geometry);
    winId();
}

void RegionOverlayWindow::prepare(const QRect& geometry) {
    place(geometry);
    QBackingStore* store = backingStore();
    if (populated_ || isVisible() || !store || geometry.isEmpty())
        return;
    // The memory made ahead is brought in by one call, before the first paint, instead of a fault per
    // page while it paints.
    populated_ = true;
    store->resize(geometry.size());
    store->beginPaint(QRegion());
    if (const auto* image = dynamic_cast<const QImage*>(store->paintDevice()); image && !image->isNull())
        platform::bringInPages(image->constBits(), std::size_t(image->sizeInBytes()), true);
    store->endPaint();
}

void RegionOverlayWindow::prepareAhead(const QRect& geometry) {
    place(geometry);
    QBackingStore* store = backingStore();
    if (!store || isVisible())
        return;
    // Its memory is made but left untouched: a screenful of pixels is not kept resident at rest for a
    // capture that may never come; the first capture brings the pages in.
    store->resize(geometry.size());
}

void RegionOverlayWindow::closeEvent(QCloseEvent* event) {
    // Closing goes through the capture's own end, which hides the window itself.
    event->ignore();
    emit closeRequested();
}

} // namespace zavo
