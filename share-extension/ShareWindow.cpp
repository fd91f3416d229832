/*
 * Lays out a centred message above a right-aligned button that stays hidden until an error is
 * shown. The button's hidden state is also the record of whether an error is showing, so no
 * separate flag is kept. Both the button and the window's own close control end in closeEvent(),
 * which emits one signal for the session.
 */
#include "ShareWindow.h"

#include "Localization/Localizer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavo::share {

ShareWindow::ShareWindow(const Localizer& localizer, QWidget* parent)
    : QWidget(parent), localizer_(localizer), message_(new QLabel(this)), close_(new QPushButton(this)) {
    setObjectName(QStringLiteral("share-window"));
    setWindowTitle(QStringLiteral("Zavo"));
    setFixedSize(width, height);

    message_->setObjectName(QStringLiteral("share-message"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    QFont font = message_->font();
    font.setPixelSize(14);
    message_->setFont(font);
    message_->setText(localizer_.string(QStringLiteral("Opening image in Zavo…")));

    close_->setObjectName(QStringLiteral("share-close"));
    close_->setText(localizer_.string(QStringLiteral("Close")));
    close_->setDefault(true);
    close_->hide();
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->addStretch();
    layout->addWidget(message_);
    layout->addStretch();
    layout->addLayout(buttons);
}

// The English text is itself the lookup key, so it must match the translation key exactly to
// appear translated.
void ShareWindow::showError(const QString& englishText) {
    message_->setText(localizer_.string(englishText));
    close_->show();
    close_->setFocus();
}

bool ShareWindow::showsError() const {
    // isHidden() looks at the button's own state, so the answer holds even while the whole window
    // is not on screen; isVisible() would then be false.
    return !close_->isHidden();
}

QString ShareWindow::message() const {
    return message_->text();
}

void ShareWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested();
}

} // namespace zavo::share
