#pragma once

#include <QIcon>
#include <QLabel>

namespace zavo {

// The preview pane's picture: the shown image fits the pane, scaled up or down with its proportions
// kept, and never sizes the pane itself.
class CaptureLibraryPreview : public QLabel {
public:
    explicit CaptureLibraryPreview(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // A symbol is drawn from its scalable source at the pane's size, so it stays sharp when enlarged.
    void setSymbol(const QIcon& icon, const QImage& fallback);
    void clearImage();

    QSize sizeHint() const override { return {}; }
    QSize minimumSizeHint() const override { return {}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect fitted(QSize source) const;

    QImage image_;
    QIcon icon_;
};

} // namespace zavo
