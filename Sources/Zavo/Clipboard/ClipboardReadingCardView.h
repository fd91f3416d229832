#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace zavo {

class ActionButton;

// What the page's personal reading card shows and calls; unset members leave the card without them.
struct ClipboardReadingCard {
    std::function<QString()> statusCaption;
    std::function<bool()> enabled;
    std::function<bool()> paused;
    std::function<bool()> hasCurrentMatch;
    std::function<void()> configure;
    std::function<void()> toggle;
    std::function<void()> pause;
    std::function<void()> current;
};

// The personal reading card at the end of the clipboard page: hidden until the program hands it its
// reminders, then their state and commands. Main thread only.
class ClipboardReadingCardView : public QObject {
    Q_OBJECT
public:
    explicit ClipboardReadingCardView(QObject* parent = nullptr);

    QWidget* card() const { return card_; }
    QLabel* status() const { return status_; }
    ActionButton* toggle() const { return toggle_; }
    ActionButton* pause() const { return pause_; }
    ActionButton* current() const { return current_; }

    void setReading(std::optional<ClipboardReadingCard> reading);
    void refresh();

private:
    QWidget* card_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* status_ = nullptr;
    ActionButton* configure_ = nullptr;
    ActionButton* toggle_ = nullptr;
    ActionButton* pause_ = nullptr;
    ActionButton* current_ = nullptr;
    std::optional<ClipboardReadingCard> reading_;
};

} // namespace zavo
