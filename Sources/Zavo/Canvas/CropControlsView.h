#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace zavo {

class CanvasView;

// The bar shown while a crop selection runs: for now it shows the selection's pixel size and answers
// whether its fields hold nothing pending. The full bar (typed sizes, ratios, history, apply) replaces
// this body and keeps the interface.
class CropControlsView : public QWidget {
    Q_OBJECT
public:
    explicit CropControlsView(CanvasView& canvas);

    // Re-reads the canvas.
    void refresh();
    // True when the canvas is in crop selection and no typed value is pending.
    bool preparePendingFields();

private:
    QPointer<CanvasView> canvas_;
    QLabel* size_ = nullptr;
};

} // namespace zavo
