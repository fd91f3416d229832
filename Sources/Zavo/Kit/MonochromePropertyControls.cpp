/*
 * Paints and sizes the property bar's black-and-white controls, runs the hover hints of control
 * groups, and draws a translucent close button and its backdrop. The painted controls take their
 * state from their Qt base classes but draw themselves, so the paddings in the size methods and in
 * paintEvent() must agree. Hint groups watch their controls through event filters and share a
 * suppression flag: input inside a group sets it, and a real pointer exit or a new window clears
 * it. Translated descriptions are refreshed by language observers, which the destructors remove.
 */
#include "Kit/MonochromePropertyControls.h"

#include "Application/NotificationCenter.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zavo {

namespace {

// A pixel size, unlike a point size, does not change with the logical DPI, which suits the fixed
// pixel paddings used below.
QFont twelvePixelFont(QFont font) {
    font.setPixelSize(12);
    return font;
}

QColor disabledText() {
    return QColor(0, 0, 0, 64);
}

} // namespace

MonochromePropertyCheckbox::MonochromePropertyCheckbox(const QString& title, QWidget* parent)
    : QCheckBox(title, parent) {
    setFont(twelvePixelFont(font()));
}

// The 22 is the 20 px where the title starts in paintEvent() plus 2 px to spare. A title 40.3 wide
// and 15 high gives 41 + 22 = 63 by 19.
QSize MonochromePropertyCheckbox::sizeFor(qreal titleWidth, qreal titleHeight) {
    return {int(std::ceil(titleWidth)) + 22, std::max(int(std::ceil(titleHeight)) + 4, 18)};
}

QSize MonochromePropertyCheckbox::sizeHint() const {
    const QFontMetricsF metrics(font());
    return sizeFor(metrics.horizontalAdvance(text()), text().isEmpty() ? metrics.height() : metrics.height());
}

void MonochromePropertyCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // The half-pixel inset keeps the 1 px outline within the 14 px square. At a height of 18 the
    // box runs from y 2.5 to 15.5.
    const QRectF box = QRectF(0, (height() - 14) / 2.0, 14, 14).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(on ? Qt::black : Qt::white);
    painter.setPen(QPen(isEnabled() ? QColor(Qt::black) : disabledText(), 1));
    painter.drawRoundedRect(box, 3, 3);
    if (on) {
        // The x values are fixed because the box always starts at the left edge, while y follows
        // the box. At a height of 18 the tick goes through (3, 9), (6, 12.5) and (11, 5.5).
        QPainterPath mark;
        mark.moveTo(3, box.center().y());
        mark.lineTo(6, box.bottom() - 3);
        mark.lineTo(11, box.top() + 3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1.6));
        painter.drawPath(mark);
    }
    const QFontMetricsF metrics(font());
    painter.setPen(isEnabled() ? QColor(Qt::black) : disabledText());
    painter.setFont(font());
    painter.drawText(QRectF(20, (height() - metrics.height()) / 2, width() - 20, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    // The pressed shade, black at about 12%, comes last so that it also darkens the tick.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 31));
        painter.drawRoundedRect(box, 3, 3);
    }
}

MonochromePropertyPopup::MonochromePropertyPopup(bool smallControl, QWidget* parent)
    : ContentSizedPropertyPopup(parent), small_(smallControl) {
    setFont(twelvePixelFont(font()));
    // Neither a click nor Tab moves the keyboard focus to the pop-up.
    setFocusPolicy(Qt::NoFocus);
}

// With nothing selected there is neither caption nor image, so only the width of an empty text
// counts. A caption measured at 50 with a 16 px image gives 50 + 16 + 4 = 70.
int MonochromePropertyPopup::compactCaptionWidth() const {
    const QString title = currentIndex() >= 0 ? currentText() : QString();
    int width = PropertyControlContentWidth::text(title, font());
    const QIcon icon = currentIndex() >= 0 ? itemIcon(currentIndex()) : QIcon();
    if (!icon.isNull())
        width += std::min(iconSize().width(), 16) + 4;
    return width;
}

// cellWidth() adds the 31 px that titleRect() takes away again, so 70 becomes 101, and it never
// goes below 44. The cap comes last; a caption that no longer fits is elided when painted.
int MonochromePropertyPopup::contentWidth() const {
    return std::min(PropertyControlContentWidth::maximumWidth, cellWidth(compactCaptionWidth()));
}

QSize MonochromePropertyPopup::sizeHint() const {
    return {contentWidth(), cellHeight(small_)};
}

// The 31 px are 7 before the caption, 4 after it, 18 for the badge and 2 at the right edge. A
// frame 101 wide leaves 70 for the caption, from x 7 to 77, and the badge starts at 81. Change
// this together with cellWidth() and the badge in paintEvent().
QRectF MonochromePropertyPopup::titleRect(const QRectF& bounds, const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal h = metrics.ascent() + metrics.descent() + 2;
    return {bounds.left() + 7, bounds.center().y() - h / 2, std::max<qreal>(bounds.width() - 31, 0), h};
}

void MonochromePropertyPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const bool enabled = isEnabled();
    const QRectF shape = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill turns light grey while the list is open, which marks the pop-up as active.
    painter.setBrush(view()->isVisible() && enabled ? QColor::fromRgbF(0.92f, 0.92f, 0.92f)
                                                    : QColor(Qt::white));
    if (hasFocus() && enabled)
        painter.setPen(QPen(Qt::black, 1.5));
    else
        painter.setPen(QPen(QColor::fromRgbF(0.75f, 0.75f, 0.75f), 1));
    painter.drawRoundedRect(shape, 5, 5);

    QRectF title = titleRect(frame, font());
    const QIcon icon = currentIndex() >= 0 ? itemIcon(currentIndex()) : QIcon();
    if (!icon.isNull()) {
        const qreal side = std::min(iconSize().width(), 16);
        // A disabled image is faded by the painter's opacity, which must go back to 1 before the
        // caption and badge are drawn.
        painter.setOpacity(enabled ? 1 : 0.4);
        icon.paint(&painter, QRectF(title.left(), frame.center().y() - 8, side, 16).toRect());
        painter.setOpacity(1);
        const qreal shift = side + 4;
        // setLeft() keeps the right edge in place, so the width shrinks by the shift. In a very
        // narrow frame it would turn negative, for example 10 - 20 = -10, hence the clamp to 0
        // before eliding.
        title.setLeft(title.left() + shift);
        title.setWidth(std::max<qreal>(0, title.width()));
    }
    painter.setPen(enabled ? QColor(Qt::black) : disabledText());
    painter.setFont(font());
    const QString shown = QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shown);

    const QRectF badge(frame.right() - 20, frame.center().y() - 9, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(Qt::black) : disabledText());
    painter.drawRoundedRect(badge, 4, 4);
    const QPointF c = badge.center();
    painter.setPen(QPen(Qt::white, 1.3));
    painter.setBrush(Qt::NoBrush);
    // The two arrows mirror each other around the badge's center: the lower one spans 2 to 4 px
    // below it, the upper one 2 to 4 px above.
    painter.drawPolyline(QPolygonF{{c.x() - 3, c.y() + 2}, {c.x(), c.y() + 4}, {c.x() + 3, c.y() + 2}});
    painter.drawPolyline(QPolygonF{{c.x() - 3, c.y() - 2}, {c.x(), c.y() - 4}, {c.x() + 3, c.y() - 2}});
}

// Groups that are passed the same state fall silent together; a null state gives this group one of
// its own. The views should already hold their child widgets, because the event filters are
// installed here on the descendants that exist now.
PropertyGroupHintView::PropertyGroupHintView(const QList<QWidget*>& views, const QString& hintKey,
                                             std::shared_ptr<PropertyGroupHintState> state, int spacing)
    : CommandStack(Qt::Horizontal, spacing), hintKey_(hintKey),
      state_(state ? std::move(state) : std::make_shared<PropertyGroupHintState>()) {
    for (QWidget* view : views) {
        addArrangedView(view);
        watchInteractions(view);
    }
    setAccessibleDescription(KitServices::current().tr(hintKey_));
    if (NotificationCenter* center = KitServices::current().center) {
        languageObserver_ = center->addObserver(
            QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, this,
            [this](const Notification&) { setAccessibleDescription(KitServices::current().tr(hintKey_)); });
    }
    // The starting point for noteWindow(), so that a first show in the same place is not taken for
    // a move.
    lastParent_ = parentWidget();
    lastWindow_ = window();
}

PropertyGroupHintView::~PropertyGroupHintView() {
    if (NotificationCenter* center = KitServices::current().center)
        center->removeObserver(languageObserver_);
    if (FastCommandTooltip* presenter = KitServices::current().tooltip)
        presenter->cancel(this);
}

// findChildren() searches the whole subtree, so input to a nested editor or button is noticed as
// well as input to the view itself.
void PropertyGroupHintView::watchInteractions(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

std::optional<QString> PropertyGroupHintView::fastCommandTooltipText() const {
    return KitServices::current().tr(hintKey_);
}

// The hint needs the pointer inside, an unsuppressed bar and no mouse button held. The buttons are
// read at the time of the call, so a press made outside this group's controls counts too.
bool PropertyGroupHintView::fastCommandTooltipAllowsPresentation() const {
    return hovered_ && !state_->suppressed && QApplication::mouseButtons() == Qt::NoButton;
}

void PropertyGroupHintView::fastCommandTooltipInteractionBegan() {
    state_->suppressed = true;
}

void PropertyGroupHintView::enterEvent(QEnterEvent* event) {
    CommandStack::enterEvent(event);
    hovered_ = true;
    // Entering with a button held means a drag is passing over. The flag is set before the
    // presenter is told, so fastCommandTooltipAllowsPresentation() already refuses.
    if (QApplication::mouseButtons() != Qt::NoButton)
        state_->suppressed = true;
    if (FastCommandTooltip* presenter = KitServices::current().tooltip)
        presenter->enter(this);
}

void PropertyGroupHintView::leaveEvent(QEvent* event) {
    CommandStack::leaveEvent(event);
    hovered_ = false;
    // Only a pointer that is really outside re-allows the hints (a leave into a child popup is not one).
    const QPoint inside = mapFromGlobal(QCursor::pos());
    if (!rect().contains(inside))
        state_->suppressed = false;
    if (FastCommandTooltip* presenter = KitServices::current().tooltip)
        presenter->exit(this);
}

bool PropertyGroupHintView::event(QEvent* event) {
    // Either event can put the group under another top-level window, which matters to both the
    // hover and the shared flag.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        noteWindow();
    return CommandStack::event(event);
}

// A move to another parent or window drops the hover here instead of relying on a leave event. The
// shared flag is cleared only when the state still names a different window: the first group to
// arrive clears it and records the window, and later groups of the same bar leave the flag alone.
void PropertyGroupHintView::noteWindow() {
    QWidget* parent = parentWidget();
    QWidget* top = window();
    if (parent != lastParent_ || top != lastWindow_) {
        hovered_ = false;
        if (FastCommandTooltip* presenter = KitServices::current().tooltip)
            presenter->cancel(this);
    }
    lastParent_ = parent;
    lastWindow_ = top;
    if (top && state_->window != top) {
        state_->suppressed = false;
        state_->window = top;
    }
}

// Watches without consuming: every event goes on to the base filter, so the controls behave as
// usual.
bool PropertyGroupHintView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        state_->suppressed = true;
        if (FastCommandTooltip* presenter = KitServices::current().tooltip)
            presenter->cancel();
        break;
    case QEvent::MouseMove:
        // With mouse tracking, moves also arrive while no button is held; those are plain hovering
        // and must not silence the hints.
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) {
            state_->suppressed = true;
            if (FastCommandTooltip* presenter = KitServices::current().tooltip)
                presenter->cancel();
        }
        break;
    default:
        break;
    }
    return CommandStack::eventFilter(watched, event);
}

GlassCloseButton::GlassCloseButton(std::function<void()> dismiss, QWidget* parent)
    : QAbstractButton(parent), dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("saved-image-close"));
    const QString close = KitServices::current().tr(QStringLiteral("Close"));
    setAccessibleName(close);
    setToolTip(close);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty callback makes the click do nothing.
        if (dismiss_)
            dismiss_();
    });
    if (NotificationCenter* center = KitServices::current().center) {
        // The name and tooltip are stored as translated text, so a language change must set both
        // again.
        languageObserver_ = center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange),
                                                nullptr, this, [this](const Notification&) {
                                                    const QString text =
                                                        KitServices::current().tr(QStringLiteral("Close"));
                                                    setAccessibleName(text);
                                                    setToolTip(text);
                                                });
    }
}

GlassCloseButton::~GlassCloseButton() {
    if (NotificationCenter* center = KitServices::current().center)
        center->removeObserver(languageObserver_);
}

void GlassCloseButton::setReducedTransparency(bool reduced) {
    reducedTransparency_ = reduced;
    update();
}

// Pressed wins over hovered and is the faintest state. The top has 24% of the bottom's alpha: at
// rest 0.18 gives about 0.043 above, and hovered 0.32 gives about 0.077. Reduced transparency
// ignores both states and makes the fill flat.
std::pair<qreal, qreal> GlassCloseButton::fillAlphas(bool pressed, bool hovered, bool reducedTransparency) {
    if (reducedTransparency)
        return {0.95, 0.95};
    const qreal a = pressed ? 0.12 : (hovered ? 0.32 : 0.18);
    return {a * 0.24, a};
}

void GlassCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the widest outline, the 1.5 px one for high contrast, so the stroke is
    // not clipped at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const auto [top, bottom] = fillAlphas(isDown(), hovered_, reducedTransparency_);
    QLinearGradient fill(rect().topLeft(), rect().bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(top)));
    fill.setColorAt(1, QColor::fromRgbF(1, 1, 1, float(bottom)));
    QPainterPath oval;
    oval.addEllipse(circle);
    painter.fillPath(oval, fill);
    const ProductColors colors = ProductPalette::colors(this);
    // High contrast outlines the circle in the label colour, because a thin white line could
    // vanish on a light background.
    if (ProductPalette::highContrast())
        painter.strokePath(oval, QPen(colors.label, 1.5));
    else
        painter.strokePath(oval, QPen(QColor::fromRgbF(1, 1, 1, hovered_ ? 0.95f : 0.72f), 0.8));
    QColor cross = colors.label;
    cross.setAlphaF(isDown() ? 1.0f : 0.85f);
    painter.setPen(QPen(cross, 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    // The cross has a fixed span of 8 px around the center, whatever the button's size.
    painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
    painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
}

void GlassCloseButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void GlassCloseButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

// A button that is hidden or moved to another parent may get no leave event; clearing the flag
// here keeps it from coming back drawn as hovered.
bool GlassCloseButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentAboutToChange || event->type() == QEvent::Hide)
        hovered_ = false;
    return QAbstractButton::event(event);
}

GlassCloseBackground::GlassCloseBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void GlassCloseBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This multiplies with the brush's own alpha: 0.8 times 230/255 is about 0.72 in all.
    painter.setOpacity(0.8);
    // Half the shorter side makes a square widget a full disc; one of 40 by 28 gets a radius of 14
    // and becomes a pill.
    const qreal radius = std::min(width(), height()) / 2.0;
    const bool dark = ProductPalette::dark(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(40, 44, 52, 230) : QColor(246, 246, 248, 230));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace zavo
