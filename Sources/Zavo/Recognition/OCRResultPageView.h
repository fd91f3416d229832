#pragma once

#include <QFrame>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;

namespace zavo {

// A small spinning indicator, hidden while stopped.
class OCRProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit OCRProgressIndicator(QWidget* parent = nullptr);
    void setAnimating(bool animating);
    bool isAnimating() const;
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_ = nullptr;
    int step_ = 0;
};

// The card that explains an empty or failed result over the middle of the result area. Clicks pass
// through it to the result views underneath.
class OCRStateCard : public QFrame {
    Q_OBJECT
public:
    explicit OCRStateCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content of the "Recognize text" window: it arranges the controls the controller made into one page
// and owns the progress indicator, the hint, the language label and the state card. It holds no state of
// the recognition.
class OCRResultPageView : public QWidget {
    Q_OBJECT

public:
    // `insert` may be null (the caller gave no insert function).
    OCRResultPageView(QWidget* status, QWidget* source, QWidget* language, QWidget* retry, QWidget* mode,
                      QWidget* result, QWidget* copy, QWidget* insert, QWidget* close,
                      QWidget* parent = nullptr);

    // Shows the text in the state card, or hides the card without one.
    void showState(const std::optional<QString>& text);
    OCRProgressIndicator* progress() const { return progress_; }
    QLabel* hint() const { return hint_; }
    QLabel* languageLabel() const { return languageLabel_; }
    QLabel* stateLabel() const { return state_; }
    OCRStateCard* stateCard() const { return stateCard_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeStateCard();

    QWidget* result_ = nullptr;
    OCRProgressIndicator* progress_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* state_ = nullptr;
    OCRStateCard* stateCard_ = nullptr;
    QLabel* languageLabel_ = nullptr;
};

} // namespace zavo
