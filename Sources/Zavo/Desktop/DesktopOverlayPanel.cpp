#include "Desktop/DesktopOverlayPanel.h"

#include "Desktop/WindowLevel.h"
#include "Kit/LocalizedWindowTitle.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zavo {

DesktopOverlayPanel::DesktopOverlayPanel(const QRect& frame, bool blended)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("desktop-overlay"));
    // The window's name lets the window system's tools (and end-to-end tests) find the overlays.
    setLocalizedWindowTitle(this, QStringLiteral("Zavo desktop annotation"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Every pixel is painted here, in either kind of window.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground, blended);
    platform::WindowLevel::set(this, platform::WindowLevel::desktopOverlay);
    setGeometry(frame);
    winId();
}

void DesktopOverlayPanel::setVisible(bool visible) {
    // The window manager drops a window's desktop when the window goes off the screen: it is asked for
    // every desktop again each time before the window comes back.
    if (visible && !isVisible())
        platform::WindowLevel::setOnAllDesktops(this);
    QWidget::setVisible(visible);
}

void DesktopOverlayPanel::setBlended(bool blended) {
    if (this->blended() == blended)
        return;
    hide();
    destroy();
    setAttribute(Qt::WA_TranslucentBackground, blended);
    setAttribute(Qt::WA_NoSystemBackground);
    winId();
    applyInputFlags();
}

void DesktopOverlayPanel::setIgnoresMouseEvents(bool ignores) {
    if (ignoresMouseEvents_ == ignores)
        return;
    ignoresMouseEvents_ = ignores;
    applyInputFlags();
}

void DesktopOverlayPanel::applyInputFlags() {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents_);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, ignoresMouseEvents_);
    // The widget only records the flags; the native window is told directly and stays on screen.
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) {
        handle->setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents_);
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, ignoresMouseEvents_);
    }
}

void DesktopOverlayPanel::setBackdrop(std::optional<QImage> backdrop) {
    backdrop_ = std::move(backdrop);
    update();
}

void DesktopOverlayPanel::setShape(const std::optional<QRegion>& region) {
    if (shape_ == region)
        return;
    shape_ = region;
    if (!region) {
        clearMask();
    } else if (region->isEmpty()) {
        // An empty mask means no mask to Qt; a rectangle outside the window leaves nothing of it.
        setMask(QRegion(-2, -2, 1, 1));
    } else {
        setMask(*region);
    }
}

bool DesktopOverlayPanel::event(QEvent* event) {
    // Every repaint of the canvas, whatever asked for it, comes through here as one request of the
    // window before anything is painted.
    if (event->type() == QEvent::UpdateRequest && shape_ && isVisible())
        emit aboutToRepaintShaped();
    return QWidget::event(event);
}

void DesktopOverlayPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (backdrop_)
        painter.drawImage(rect(), *backdrop_);
    else
        painter.fillRect(event->rect(), Qt::transparent);
    // The picture reaches the window system once every widget of the window has painted.
    if (painted)
        QTimer::singleShot(0, this, [this] {
            if (painted)
                painted();
        });
}

void DesktopOverlayPanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (closeRequest)
        closeRequest();
}

void DesktopOverlayPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
}

QRegion DesktopOverlayPanel::paintedRegion(const QImage& source) {
    const QImage image =
        source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A region is in the window's units: at a scale of 2 each of its points is two by two pixels, at 1.5
    // a point shares pixels with its neighbours. A point is taken in when any pixel it touches is painted.
    const double given = image.devicePixelRatio();
    const double ratio = std::isfinite(given) && given > 0 ? given : 1.0;
    // Products of whole numbers and a scale such as 1.25 land a hair off whole numbers.
    constexpr double slack = 1e-6;
    const auto firstPoint = [ratio](int pixel) {
        return int(std::floor(pixel / ratio + slack));
    };
    const auto endPoint = [ratio](int pixel) {
        return int(std::ceil((pixel + 1) / ratio - slack));
    };
    const int width = image.width() > 0 ? endPoint(image.width() - 1) : 0;
    const int height = image.height() > 0 ? endPoint(image.height() - 1) : 0;
    std::vector<char> painted(std::size_t(width), 0);
    // Runs of painted points per row, rows with the same runs merged into one band: the y-x banded
    // rectangles a region is made of, handed over in one piece.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous, current;
    std::size_t bandStart = 0;
    for (int y = 0; y < height; ++y) {
        std::fill(painted.begin(), painted.end(), 0);
        const int firstRow = std::max(0, int(std::floor(y * ratio + slack)));
        const int endRow = std::min(image.height(), int(std::ceil((y + 1) * ratio - slack)));
        for (int row = firstRow; row < endRow; ++row) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(pixels[x]) != 0)
                    for (int point = firstPoint(x); point < std::min(endPoint(x), width); ++point)
                        painted[std::size_t(point)] = 1;
        }
        current.clear();
        int x = 0;
        while (x < width) {
            while (x < width && !painted[std::size_t(x)])
                ++x;
            if (x == width)
                break;
            const int start = x;
            while (x < width && painted[std::size_t(x)])
                ++x;
            current.emplace_back(start, x);
        }
        if (!current.empty() && current == previous) {
            for (std::size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
            continue;
        }
        bandStart = rects.size();
        for (const auto& [start, end] : current)
            rects.emplace_back(start, y, end - start, 1);
        previous.swap(current);
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

} // namespace zavo
