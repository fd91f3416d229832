#pragma once

#include <QWidget>
#include <functional>

class QTimer;

namespace zavo::installer {

// The installer's one window: fixed in size, without minimise and maximise buttons, and with a close
// button that can be switched off while work runs.
class InstallerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 510;
    static constexpr int height = 360;

    // `mayClose` decides on every close request.
    explicit InstallerWindow(std::function<bool()> mayClose);

    void setCloseButtonEnabled(bool enabled);
    bool closeButtonEnabled() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> mayClose_;
};

// A small spinning progress indicator, hidden while stopped.
class InstallerSpinner : public QWidget {
    Q_OBJECT
public:
    explicit InstallerSpinner(QWidget* parent = nullptr);

    void setRunning(bool running);
    bool isRunning() const;
    // Holds the picture still (for pictures of the window).
    void freeze();
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int phase_ = 0;
};

} // namespace zavo::installer
