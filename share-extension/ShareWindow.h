#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zavo {
class Localizer;
}

namespace zavo::share {

// The share program's one small window: a line telling that the images are on their way, or, when the
// share failed, the reason and a Close button. Closing it is reported, not acted on, so that the session
// decides whether a running share is cancelled.
class ShareWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 360;
    static constexpr int height = 120;

    explicit ShareWindow(const Localizer& localizer, QWidget* parent = nullptr);

    // Shows `englishText` (translated) with a Close button in place of the progress line.
    void showError(const QString& englishText);
    bool showsError() const;
    QString message() const;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const Localizer& localizer_;
    QLabel* message_;
    QPushButton* close_;
};

} // namespace zavo::share
