#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QImage>
#include <QWidget>

class QComboBox;
class QTabBar;

namespace zavo {

// A check box whose title wraps: its height follows its width.
class ClipboardHistoryCheckbox : public QCheckBox {
    Q_OBJECT
public:
    explicit ClipboardHistoryCheckbox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    double measuredWidth() const { return measuredWidth_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double measuredWidth_ = -1;
};

// A row of controls that stacks them vertically once they no longer fit side by side.
class ClipboardAdaptiveRow : public QWidget {
    Q_OBJECT
public:
    ClipboardAdaptiveRow(const QList<QWidget*>& views, int spacing, QWidget* parent = nullptr);
    bool vertical() const { return vertical_; }
    void updateSizing(bool vertical);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_;
    QList<QWidget*> views_;
    bool vertical_ = true;
};

// The filter, held twice: segments while their labels fit, a pop-up with the same choices otherwise.
class ClipboardFilterLayout : public QWidget {
    Q_OBJECT
public:
    ClipboardFilterLayout(QTabBar* segments, QComboBox* picker, QWidget* parent = nullptr);
    QTabBar* segments() const { return segments_; }
    QComboBox* picker() const { return picker_; }
    QSize sizeHint() const override { return {0, 30}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QTabBar* segments_;
    QComboBox* picker_;
};

// The image of the preview pane, scaled up or down to fit and centred.
class ClipboardImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardImagePreview(QWidget* parent = nullptr);
    const QImage& image() const { return image_; }
    void setImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace zavo
