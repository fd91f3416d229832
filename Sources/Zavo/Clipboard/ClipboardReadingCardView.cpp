/*
 * Builds the reading card once and then keeps its texts and button states in step with a set of
 * callbacks supplied from outside. The callbacks are stored as a whole, and both the refresh and
 * the clicks read them from there at the moment they are needed. A click only runs its command;
 * the card shows the outcome after the next refresh.
 */
#include "Clipboard/ClipboardReadingCardView.h"

#include "Clipboard/ClipboardPageWidgets.h"
#include "Kit/ActionButton.h"

#include <QLabel>
#include <QPointer>

namespace zavo {

ClipboardReadingCardView::ClipboardReadingCardView(QObject* parent) : QObject(parent) {
    QPointer<ClipboardReadingCardView> self(this);
    heading_ = clipboardPage::label(nullptr, 14, QFont::DemiBold, false);
    status_ = clipboardPage::label("clipboard-reading-status", 12, QFont::Normal, true);
    // Binds a button to a member of the card rather than to a function, since no callbacks exist
    // yet while the buttons are built. The member is looked up on each click, so a set handed over
    // later takes effect without rebuilding, and a missing set, an unset member or a destroyed
    // view makes the click do nothing.
    auto call = [self](std::function<void()> ClipboardReadingCard::*member) {
        return [self, member] {
            if (self && self->reading_ && (*self->reading_).*member)
                ((*self->reading_).*member)();
        };
    };
    configure_ = clipboardPage::text("Configure reading reminders…", "slider.horizontal.3",
                                     "clipboard-reading-configure", call(&ClipboardReadingCard::configure));
    toggle_ = clipboardPage::text("Enable", "power", "clipboard-reading-enabled",
                                  call(&ClipboardReadingCard::toggle));
    pause_ =
        clipboardPage::text("Pause", "pause", "clipboard-reading-pause", call(&ClipboardReadingCard::pause));
    current_ = clipboardPage::text("Current reading topic", "book", "clipboard-reading-current",
                                   call(&ClipboardReadingCard::current));
    QWidget* readingRow = clipboardPage::row({configure_, toggle_, pause_, current_});
    card_ = clipboardPage::surface(clipboardPage::vertical({heading_, status_, readingRow}, 6),
                                   "clipboard-personal-reading", 12);
    card_->hide();
}

// Passing nullopt hides the card and turns its commands into no-ops.
void ClipboardReadingCardView::setReading(std::optional<ClipboardReadingCard> reading) {
    reading_ = std::move(reading);
    refresh();
}

void ClipboardReadingCardView::refresh() {
    // Must come before the early return, because this is also what hides the card once the
    // callbacks are gone.
    card_->setHidden(!reading_);
    if (!reading_)
        return;
    // An unset question counts as no, so without `enabled` the card offers "Enable" and keeps
    // pausing disabled.
    const auto ask = [](const std::function<bool()>& question) {
        return question && question();
    };
    heading_->setText(clipboardPage::tr(QStringLiteral("Personal reading reminders")));
    status_->setText(reading_->statusCaption ? clipboardPage::tr(reading_->statusCaption()) : QString());
    const bool on = ask(reading_->enabled);
    const bool paused = ask(reading_->paused);
    clipboardPage::setButton(configure_, QStringLiteral("Configure reading reminders…"),
                             QStringLiteral("slider.horizontal.3"));
    clipboardPage::setButton(toggle_, on ? QStringLiteral("Disable") : QStringLiteral("Enable"),
                             QStringLiteral("power"));
    clipboardPage::setButton(pause_, paused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
                             paused ? QStringLiteral("play") : QStringLiteral("pause"));
    // Pausing and resuming need reminders that are on, whatever `paused` answers.
    pause_->setCommandEnabled(on);
    clipboardPage::setButton(current_, QStringLiteral("Current reading topic"), QStringLiteral("book"));
    current_->setCommandEnabled(ask(reading_->hasCurrentMatch));
}

} // namespace zavo
