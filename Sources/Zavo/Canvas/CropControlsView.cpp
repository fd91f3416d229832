#include "Canvas/CropControlsView.h"

#include "Canvas/CanvasView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace zavo {

CropControlsView::CropControlsView(CanvasView& canvas) : canvas_(&canvas) {
    setObjectName(QStringLiteral("image-crop-controls"));
    auto* layout = new QHBoxLayout(this);
    size_ = new QLabel(this);
    layout->addWidget(size_);
    refresh();
}

void CropControlsView::refresh() {
    if (!canvas_ || !canvas_->selectionRect()) {
        size_->clear();
        return;
    }
    const Rect r = *canvas_->selectionRect();
    const Size scale = canvas_->capturePixelScale();
    size_->setText(QStringLiteral("%1 × %2")
                       .arg(qint64(std::round(r.width() * scale.width)))
                       .arg(qint64(std::round(r.height() * scale.height))));
}

bool CropControlsView::preparePendingFields() {
    return canvas_ && canvas_->selectionMode() && !canvas_->regionCaptureMode();
}

} // namespace zavo
