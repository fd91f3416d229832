#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QStaticText>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

class QPainter;

namespace zavo {

class KitClock;

// The banner's scrolling line. The text is laid out once per change of text or appearance; each frame
// only moves and redraws it. A timer runs only while the text is wider than the ticker and the ticker can
// be seen with motion allowed, so a banner in a hidden, inactive or minimised window costs nothing.
class GeneralAdvertisementTicker : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        KitClock* clock = nullptr;
        // The application is active and has not hidden itself.
        std::function<bool()> applicationShowing;
    };

    explicit GeneralAdvertisementTicker(Environment environment, QWidget* parent = nullptr);
    ~GeneralAdvertisementTicker() override;

    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    double textWidth() const { return textWidth_; }
    double offset() const { return offset_; }
    double lastTick() const { return lastTick_; }
    bool isAnimating() const { return timer_ != nullptr; }

    // Lays the text out again and starts the scroll from the beginning.
    void rebuildText();
    // Decides again whether to scroll; safe to call any number of times.
    void refreshAnimation();
    // One frame of the scroll (what the timer runs).
    void tick();
    // Draws the text where the scroll has it (what painting the ticker does).
    void paint(QPainter& painter) const;

    // Whether the motion is reduced ("reducedMotion"; the desktop offers no such option of its own).
    static bool motionReduced();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int maximumPictureWidth = 16'000;
    const QImage& picture(qreal scale) const;
    bool windowShowing() const;
    void watchWindow();

    Environment environment_;
    QString text_;
    QStaticText rendered_;
    mutable QImage picture_;
    mutable QColor pictureColor_;
    double textWidth_ = 0;
    double offset_ = 0;
    double lastTick_ = 0;
    QPointer<QTimer> timer_;
    QPointer<QWidget> watchedWindow_;
    QPointer<QWindow> watchedHandle_;
    std::vector<QUuid> observers_;
};

} // namespace zavo
