/*
 * Builds and paints the start page's cards, with the labels, tinted symbols and surfaces around
 * them. Whether a card has an action is settled at construction and decides its text colour,
 * focus, tile and icon tint. Pointer, keyboard and assistive technology all end in press, which
 * hands the action to KitServices. Hover and focus changes only ask for a repaint; drawing then
 * works out the look and paintEvent puts it on the screen.
 */
#include "Workspace/HomeCards.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"
#include "Kit/WrappedTextLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QVBoxLayout>

namespace zavo {

namespace {

// Replaces the colour's own alpha instead of multiplying it; the colour is a copy, so the caller's
// stays as it was.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A card is one button to assistive technology, as it is to the pointer and the keyboard: pressed there it
// runs its action; without one it is disabled and offers no press.
class HomeCardAccessible : public QAccessibleWidget {
public:
    explicit HomeCardAccessible(HomeCardView* card) : QAccessibleWidget(card, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!card()->hasAction())
            state.disabled = true;
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (card()->hasAction())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    // The press goes the same way as a click, and press does nothing on a card without an action.
    // Other names, such as the one for setting focus, are left to Qt.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            card()->press();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because homeCardAccessible creates this interface for a HomeCardView only.
    HomeCardView* card() const { return static_cast<HomeCardView*>(widget()); }
};

// Qt asks an installed factory about objects of other classes too; null passes those on to the
// next factory.
QAccessibleInterface* homeCardAccessible(const QString&, QObject* object) {
    if (auto* card = qobject_cast<HomeCardView*>(object))
        return new HomeCardAccessible(card);
    return nullptr;
}

} // namespace

QLabel* homeLabel(const QString& text, int pixelSize, QFont::Weight weight, bool wraps) {
    // Wrapped texts break where their language allows, not where Qt's Thai dictionary splits a word.
    auto* label = wraps ? new WrappedTextLabel(text) : new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(wraps);
    return label;
}

// Only the WindowText role changes, so the tint shows as long as the label keeps that as its
// foreground role.
void tintLabel(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

namespace {

// The window system hands a double click over as a second press and release (with a double-click event
// between); a press that soon after a click is the second half of a double click, not a new click.
class DoubleClickSwallower : public QObject {
public:
    using QObject::QObject;

protected:
    // Lets the first click through and eats the second. With an interval of 400 ms, a press 150 ms
    // after the first release is swallowed together with its double-click event and its release,
    // while a press after 450 ms counts as a new click.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Before the first click the timer is invalid, so the first press always passes.
            swallowing_ = sinceClick_.isValid() &&
                          sinceClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
            if (swallowing_)
                return true;
            break;
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            // The release belonging to a swallowed press goes too, so the button never sees half a
            // click. The timer is not restarted here: the interval runs from the last click let
            // through, and steady fast clicking is not blocked for good.
            if (swallowing_) {
                swallowing_ = false;
                return true;
            }
            sinceClick_.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer sinceClick_;
    bool swallowing_ = false;
};

} // namespace

// The filter is a child of the button and is deleted with it. It looks at mouse events only, so
// keyboard activation is unaffected. The button is returned so that the call can wrap its
// creation.
ActionButton* onePerDoubleClick(ActionButton* button) {
    button->installEventFilter(new DoubleClickSwallower(button));
    return button;
}

// Gives a null image when there is no artwork for the symbol. Otherwise the symbol is fitted into
// twice the side in pixels and marked with a pixel ratio of 2: a side of 22 gives at most 44
// pixels, shown 22 wide.
QImage tintedSymbol(const QString& symbol, const QColor& color, int side) {
    const QImage source = ToolArtwork::make(symbol);
    if (source.isNull())
        return {};
    QImage image = source.scaled(side * 2, side * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the symbol's alpha and replaces its colour, so the fill shows only where the
    // symbol was drawn.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    image.setDevicePixelRatio(2);
    return image;
}

QColor HomeSurfaceStyle::cardColor(bool dark) {
    return dark ? QColor::fromRgbF(0.13f, 0.16f, 0.21f, 1.0f) : QColor(Qt::white);
}

QColor HomeSurfaceStyle::warningColor(bool dark) {
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

qreal HomeSurfaceStyle::outlineWidth() {
    return ProductPalette::highContrast() ? 2 : 1;
}

// ---- Icon tile and surface

HomeIconTile::HomeIconTile(bool disabled, QWidget* parent) : QWidget(parent), disabled_(disabled) {
    // This holds for the child icon label as well, so a press on the tile reaches the card beneath
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColors colors = ProductPalette::colors(this);
    const QColor tint = disabled_ ? QColor(255, 204, 0) : colors.systemBlue;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, withAlpha(tint, 0.1));
}

HomeSurface::HomeSurface(QWidget* parent) : QWidget(parent) {}

void HomeSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ProductPalette::dark(this);
    const qreal width = HomeSurfaceStyle::outlineWidth();
    // Fill and outline share one path, worked out from the outline width and the pixel ratio, so
    // the two edges meet.
    const QPainterPath path = ProductSurfaceStroke::path(QRectF(rect()), 12, width, devicePixelRatioF());
    painter.fillPath(path, HomeSurfaceStyle::cardColor(dark));
    painter.setPen(QPen(withAlpha(ProductColors::forAppearance(dark).separator, 0.65), width));
    painter.drawPath(path);
}

// ---- Card

HomeCardView::HomeCardView(const QString& title, const QString& subtitle, const QString& symbol,
                           bool featured, std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)), featured_(featured) {
    // The static initializer installs the factory once, with the first card; the comma expression
    // only supplies a value to keep.
    static const bool accessible = (QAccessible::installFactory(&homeCardAccessible), true);
    Q_UNUSED(accessible);
    const KitServices& kit = KitServices::current();
    const ProductColors colors = ProductColors::forAppearance(false);
    const QString translatedTitle = kit.tr(title);
    titleField_ = homeLabel(translatedTitle, 17, QFont::DemiBold, true);
    subtitleField_ = homeLabel(kit.tr(subtitle), 13, QFont::Normal, true);
    // Palette roles instead of fixed colours let the texts follow a palette change without being
    // rebuilt.
    titleField_->setForegroundRole(action_ ? QPalette::WindowText : QPalette::PlaceholderText);
    subtitleField_->setForegroundRole(QPalette::PlaceholderText);

    auto* textHost = new QWidget(this);
    text_ = new QVBoxLayout(textHost);
    text_->setContentsMargins(0, 0, 0, 0);
    text_->setSpacing(7);
    text_->addWidget(titleField_);
    text_->addWidget(subtitleField_);

    setAccessibleName(translatedTitle + QStringLiteral(". ") + kit.tr(subtitle));
    // Without an action the card stays out of the tab order and takes no focus on a click.
    setFocusPolicy(action_ ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover);

    tile_ = new HomeIconTile(!action_, this);
    // The tile is placed by hand and is not part of the layout; the left margin below, 20 + 40 +
    // 14 = 74, keeps the text clear of it.
    tile_->setGeometry(20, 22, 40, 40);
    auto* icon = new QLabel(tile_);
    icon->setAccessibleDescription(translatedTitle);
    icon->setPixmap(QPixmap::fromImage(
        tintedSymbol(symbol, action_ ? colors.systemBlue : QColor(128, 128, 128, 110), 22)));
    // Centred in the tile: (40 - 22) / 2 = 9 on each side.
    icon->setGeometry(9, 9, 22, 22);
    icon->setAlignment(Qt::AlignCenter);

    // Tile 40 wide at 20, text 14 past it and 20 from the right edge, 18 from the top and bottom at least.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20 + 40 + 14, 18, 20, 18);
    layout->addWidget(textHost, 1, Qt::AlignVCenter);
}

// Goes below what the text column already holds, a status row included; a status row made later
// lands below the accessory.
void HomeCardView::addAccessory(QWidget* view) {
    text_->addWidget(view);
}

void HomeCardView::updateStatus(const std::optional<QString>& key, std::function<void()> action) {
    // The same key again leaves the row as it is, with the action it was built with, so repeated
    // updates do not rebuild the button.
    if (key == statusKey_)
        return;
    statusKey_ = key;
    if (statusRow_) {
        text_->removeWidget(statusRow_);
        delete statusRow_.data();
    }
    // No key means no status: the old row is gone and none takes its place.
    if (!key)
        return;
    // This one key gets the shield and the warning colour; every other key is shown as a pause in
    // the secondary label colour.
    const bool missing = *key == QLatin1String("Not authorized");
    ActionButton* button = commandTextButton(
        *key, missing ? QStringLiteral("exclamationmark.shield") : QStringLiteral("pause.circle"),
        std::move(action));
    // The button's name comes from the card's, as in "home-card-permission" for an unnamed card,
    // so the card has to be named before its status is set.
    const QString own = objectName().isEmpty() ? QStringLiteral("home-card") : objectName();
    button->setObjectName(own + QStringLiteral("-permission"));
    button->setCommandToolTip(QStringLiteral("Review permissions and enable this feature."));
    // The tint is handed over as a function of the appearance, not as a finished colour.
    if (missing)
        button->setContentTint(HomeSurfaceStyle::warningColor);
    else
        button->setContentTint([](bool dark) { return ProductColors::forAppearance(dark).secondaryLabel; });
    QWidget* row = annotationRow({button}, 0, true);
    text_->addWidget(row);
    statusRow_ = row;
}

// The result tells whether there was an action to hand over, not how that action went.
bool HomeCardView::press() {
    if (!action_)
        return false;
    KitServices::current().runCommand(action_);
    return true;
}

HomeCardView::Drawing HomeCardView::drawing() const {
    const bool dark = ProductPalette::dark(this);
    const ProductColors colors = ProductColors::forAppearance(dark);
    Drawing result{HomeSurfaceStyle::cardColor(dark), std::nullopt, withAlpha(colors.separator, 0.65),
                   featured_};
    // Hovering counts only on a card that can be pressed.
    const bool lit = hovering_ && action_;
    // Featured wins over hovering: such a card keeps its 0.055 overlay under the pointer, where a
    // plain one goes from none to 0.035. The blue outline is the same in both cases.
    if (featured_)
        result.overlay = withAlpha(colors.systemBlue, 0.055);
    else if (lit)
        result.overlay = withAlpha(colors.systemBlue, 0.035);
    if (featured_ || lit)
        result.stroke = withAlpha(colors.systemBlue, 0.4);
    return result;
}

void HomeCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Drawing look = drawing();
    QPainterPath outline;
    // The pen is centred on the path, so an inset of 1 leaves room for half of the widest outline,
    // 2 in high contrast.
    outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    painter.fillPath(outline, look.fill);
    if (look.overlay)
        painter.fillPath(outline, *look.overlay);
    painter.setPen(QPen(look.stroke, HomeSurfaceStyle::outlineWidth()));
    painter.drawPath(outline);
    const ProductColors colors = ProductPalette::colors(this);
    if (look.accentBar) {
        QPainterPath bar;
        // The bar starts 22 below the top and ends 22 above the bottom: a card 100 high gets a bar
        // of 56.
        bar.addRoundedRect(QRectF(1, 22, 3, height() - 44), 1.5, 1.5);
        painter.fillPath(bar, colors.systemBlue);
    }
    // Drawn last, so the focus ring lies over the outline and the accent bar.
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(colors.systemBlue, 0.5), 3));
        painter.drawPath(outline);
    }
}

void HomeCardView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void HomeCardView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

// Labels and the icon pass presses up to the card; buttons inside it take their own.
void HomeCardView::mousePressEvent(QMouseEvent* event) {
    // Passed on to the base class, which leaves the press unaccepted so that the parent can have
    // it.
    if (!action_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Focus is taken before the action runs; taken afterwards, it could pull focus back from
    // wherever the action had moved it.
    setFocus(Qt::MouseFocusReason);
    event->accept();
    press();
}

void HomeCardView::keyPressEvent(QKeyEvent* event) {
    const bool activates =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Keys that do not press the card go to the base class, so a parent can still act on them.
    if (activates && action_) {
        event->accept();
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeCardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the tile, so it is held at its place in the top left corner whatever the
    // card's size.
    tile_->move(20, 22);
}

void HomeCardView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring depends on hasFocus at painting time, so gaining or losing focus needs a repaint to
    // show.
    update();
}

void HomeCardView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace zavo
