#pragma once

#include <QPointer>
#include <QWidget>

namespace zavo {

class ImageStitchingController;

// The stitching window: it tells its controller when it closes and when its size changes.
class ImageStitchingWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageStitchingWindow(ImageStitchingController& controller);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ImageStitchingController> controller_;
};

} // namespace zavo
