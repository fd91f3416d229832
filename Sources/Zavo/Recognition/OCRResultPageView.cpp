/*
 * Arranges the recognition controls in one column and draws the spinner and the state card. The
 * controls arrive ready-made; the page adds its own labels, spinner and card around them. The card
 * lies outside the layout, so both showState() and the event filter on the result widget lead to
 * placeStateCard(), which centres it by hand. The spinner runs on its own timer, which advances a
 * step and requests a repaint.
 */
#include "Recognition/OCRResultPageView.h"

#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace zavo {

namespace {

QLabel* secondaryLabel(QWidget* parent, bool wraps) {
    auto* label = new QLabel(parent);
    label->setWordWrap(wraps);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ProductPalette::colors(parent).secondaryLabel);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

OCRProgressIndicator::OCRProgressIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(16, 16);
    // Eight steps of 80 ms make one turn in 640 ms.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 8;
        update();
    });
    hide();
}

void OCRProgressIndicator::setAnimating(bool animating) {
    // The controller calls this on each refresh of its controls. Without this check, a repeated
    // true would set the step back to 0 and make the spinner jump. The running timer is the only
    // record of the state.
    if (animating == isAnimating())
        return;
    if (animating) {
        step_ = 0;
        timer_->start();
        show();
    } else {
        timer_->stop();
        hide();
    }
}

bool OCRProgressIndicator::isAnimating() const {
    return timer_->isActive();
}

void OCRProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = ProductPalette::colors(this).secondaryLabel;
    const QPointF centre = QRectF(rect()).center();
    for (int i = 0; i < 8; ++i) {
        const double angle = (i * 45.0) * M_PI / 180.0;
        QColor tick = ink;
        // The opacity runs from 0.25 to 1 around the circle. At step 0, tick 0 gives 8 % 8 = 0 and
        // is the faintest, while tick 7 gives 15 % 8 = 7 and is solid; at step 1 the solid tick is
        // tick 0. Adding 8 keeps the left operand from going negative, where % would give a
        // negative remainder.
        tick.setAlphaF(0.25 + 0.75 * double((8 + i - step_) % 8) / 7.0);
        painter.setPen(QPen(tick, 1.8, Qt::SolidLine, Qt::RoundCap));
        // Ticks reach from radius 3.5 to 7. With the round cap of a 1.8 pen they end at 7.9, just
        // inside the 16-pixel widget.
        painter.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 3.5,
                         centre + QPointF(std::cos(angle), std::sin(angle)) * 7);
    }
}

OCRStateCard::OCRStateCard(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("ocr-state-card"));
}

void OCRStateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the one-pixel border on the outermost pixels, so it is neither
    // clipped nor smeared over two rows.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, QColor::fromRgbF(0.96f, 0.96f, 0.96f));
    painter.setPen(QPen(QColor::fromRgbF(0.82f, 0.82f, 0.82f), 1));
    painter.drawPath(card);
}

OCRResultPageView::OCRResultPageView(QWidget* status, QWidget* source, QWidget* language, QWidget* retry,
                                     QWidget* mode, QWidget* result, QWidget* copy, QWidget* insert,
                                     QWidget* close, QWidget* parent)
    : QWidget(parent), result_(result) {
    setObjectName(QStringLiteral("ocr-result-page"));
    progress_ = new OCRProgressIndicator(this);
    progress_->setObjectName(QStringLiteral("ocr-progress"));
    hint_ = secondaryLabel(this, true);
    hint_->setObjectName(QStringLiteral("ocr-result-hint"));
    languageLabel_ = secondaryLabel(this, false);
    languageLabel_->setText(KitServices::current().tr(QStringLiteral("OCR language")));

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(status, 1);
    headerRow->addWidget(progress_, 0, Qt::AlignVCenter);

    auto* languageRow = new QWidget(this);
    auto* languageLayout = new QHBoxLayout(languageRow);
    languageLayout->setContentsMargins(0, 0, 0, 0);
    languageLayout->setSpacing(8);
    languageLayout->addWidget(languageLabel_);
    // The pop-up is the first to shrink.
    language->setSizePolicy(QSizePolicy::Preferred, language->sizePolicy().verticalPolicy());
    language->setMinimumWidth(120);
    languageLayout->addWidget(language, 1);
    languageLayout->addWidget(retry);

    // Created without a parent; adding it to the column below makes it a child of this page.
    auto* tools = new ProductAdaptiveRow({mode, languageRow}, 12);
    tools->setObjectName(QStringLiteral("ocr-result-tools"));
    tools->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* actions = new ProductSurfaceView(this);
    actions->setObjectName(QStringLiteral("ocr-result-actions"));
    actions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* buttons = new QWidget(actions);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    // Equal stretches on both sides keep the buttons centred, whether or not there is an insert
    // button.
    buttonRow->addStretch(1);
    buttonRow->addWidget(close);
    if (insert)
        buttonRow->addWidget(insert);
    buttonRow->addWidget(copy);
    buttonRow->addStretch(1);
    pin(buttons, actions, 12);

    result->setMinimumHeight(170);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(0);
    column->addWidget(header);
    column->addSpacing(4);
    column->addWidget(source);
    column->addSpacing(12);
    column->addWidget(tools);
    column->addSpacing(8);
    column->addWidget(hint_);
    column->addSpacing(10);
    column->addWidget(result, 1);
    column->addSpacing(12);
    column->addWidget(actions);

    // The card is a child of the result widget, so its coordinates are relative to that area and
    // it moves along with it.
    stateCard_ = new OCRStateCard(result);
    state_ = new QLabel(stateCard_);
    state_->setObjectName(QStringLiteral("ocr-empty-state"));
    state_->setWordWrap(true);
    state_->setAlignment(Qt::AlignCenter);
    state_->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont stateFont = state_->font();
    stateFont.setPixelSize(15);
    state_->setFont(stateFont);
    QPalette statePalette = state_->palette();
    statePalette.setColor(QPalette::WindowText, Qt::black);
    state_->setPalette(statePalette);
    // Limits the message to four lines; placeStateCard() uses this maximum when it works out the
    // card's height.
    state_->setMaximumHeight(QFontMetrics(stateFont).lineSpacing() * 4 + 2);
    pin(state_, stateCard_, 12);
    // Installed only now that the card and its label exist, because the filter leads to
    // placeStateCard(), which uses both.
    result->installEventFilter(this);
    // Hides the card explicitly, since a child widget otherwise appears together with its parent.
    showState(std::nullopt);
}

void OCRResultPageView::showState(const std::optional<QString>& text) {
    if (text) {
        state_->setText(*text);
        state_->setToolTip(*text);
        state_->show();
        stateCard_->show();
        stateCard_->raise();
        // Must come after show(), because placing returns early for a hidden card.
        placeStateCard();
    } else {
        state_->clear();
        state_->setToolTip({});
        state_->hide();
        stateCard_->hide();
    }
}

// The filter only observes: the event is passed on, so the result widget still handles its own
// resizing.
bool OCRResultPageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == result_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeStateCard();
    return QWidget::eventFilter(watched, event);
}

void OCRResultPageView::placeStateCard() {
    // A hidden card is not kept up to date. showState() places it afresh when it appears.
    if (stateCard_->isHidden())
        return;
    // The card is as wide as its text on one line, up to 80% of the result area. In an area 500
    // wide, a text of 300 gives 300 + 24 + 4 = 328, placed at x = 86; a text of 900 is held to 400
    // and wraps within 376. The floor of 40 keeps the label's width above zero in a very narrow
    // area.
    const int limit = std::max(40, int(result_->width() * 0.8));
    const int natural = QFontMetrics(state_->font()).horizontalAdvance(state_->text()) + 2 * 12 + 4;
    const int width = std::min(limit, natural);
    const int labelHeight = std::min(state_->maximumHeight(), state_->heightForWidth(width - 24));
    const int height = labelHeight + 24;
    stateCard_->setGeometry((result_->width() - width) / 2, (result_->height() - height) / 2, width, height);
    stateCard_->raise();
}

} // namespace zavo
