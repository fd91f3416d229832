/*
 * Implements a push button that runs a command and can explain why the command is unavailable.
 * With a role set the button measures and paints itself; without one it falls back on QPushButton
 * for both. Clicks arrive in fire, which explains, opens the menu or runs the action. An
 * unavailable command leaves the widget enabled, so pointer and keyboard still reach it, while the
 * accessibility interface reports it as disabled. Icon-only buttons with a role hand their tooltip
 * to a shared presenter, and each change of title, image or role has to re-evaluate that routing.
 * Notifications refresh the language and control size, sparing titles, fonts and dimensions that a
 * caller has replaced.
 */
#include "Kit/ActionButton.h"

#include "Application/NotificationCenter.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace zavo {

// A button without a title gets a fixed width. Otherwise the extra covers the margins and, if
// present, the icon with its gap: a plain title of 50.3 gives 51 + 24 = 75, while one of 20 gives
// 44 and is raised to 64.
qreal CommandButtonMetrics::width(qreal textWidth, bool hasTitle, bool hasImage, bool wraps, bool large) {
    if (!hasTitle)
        return large ? 40 : 36;
    const qreal extra = !hasImage ? 24 : (wraps ? (large ? 51 : 48) : 46);
    return std::max<qreal>(64, std::ceil(textWidth) + extra);
}

qreal CommandButtonMetrics::wrappedTextWidth(qreal buttonWidth, bool hasImage, bool large) {
    // The lower bound of 1 keeps the width positive for text measurement even when the button is
    // narrower than its insets.
    return std::max<qreal>(1, buttonWidth - wrappedTextInset(hasImage, large) - 12);
}

qreal CommandButtonMetrics::wrappedHeight(qreal textHeight, bool large) {
    // Text may make the button taller but not shorter than its standard height; a text height of
    // 30.2 asks for 31 + 12 = 43.
    return std::max(height(large), std::ceil(textHeight) + 12);
}

namespace {

QString keyText(const char* key) {
    return QString::fromLatin1(key);
}

QColor withAlphaFactor(QColor color, qreal factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

// What assistive technology sees of a command button. An unavailable command stays a live widget for the
// pointer and the keyboard, where using it explains itself; towards assistive technology it is disabled
// and offers no press, so that a press asked for there fails rather than runs the explanation. A selected
// button (the current tool or page) says so.
class ActionButtonAccessible : public QAccessibleWidget {
public:
    explicit ActionButtonAccessible(ActionButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        // An explicit accessible name wins over the visible text, so a temporary title does not
        // rename the command for a screen reader.
        if (kind == QAccessible::Name && !button()->accessibleName().isEmpty())
            return button()->accessibleName();
        if (kind == QAccessible::Name)
            return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The base state reflects the widget, which stays enabled for an unavailable command, so
        // the command's own flag has to be added.
        if (!button()->commandEnabled())
            state.disabled = true;
        state.pressed = button()->isDown();
        // A tool is checkable even while unselected, so its unchecked state can be reported; other
        // roles become checkable just while they are selected.
        const bool selectable =
            button()->commandSelected() || button()->commandRole() == ActionButton::CommandRole::tool;
        state.checkable = selectable;
        state.selectable = selectable;
        state.checked = button()->commandSelected();
        state.selected = button()->commandSelected();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        // The press action is offered just when it would run the command; what the base class
        // offers follows it.
        if (available())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // A press asked for on an unavailable button ends here without a click, and so without
            // the explanation that fire would give.
            if (available())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The cast relies on the constructor, which accepts nothing but an ActionButton.
    ActionButton* button() const { return static_cast<ActionButton*>(widget()); }
    bool available() const { return button()->commandEnabled() && button()->isEnabled(); }
};

QAccessibleInterface* actionButtonAccessible(const QString&, QObject* object) {
    // Returning null for other objects lets Qt go on to its other accessibility factories.
    if (auto* button = qobject_cast<ActionButton*>(object))
        return new ActionButtonAccessible(button);
    return nullptr;
}

// The flags in the event say which states have changed, not their new values. That is why callers
// set them to true even when a state has just been switched off.
void announceState(QWidget* widget, void (*change)(QAccessible::State&)) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    change(changed);
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

ActionButton::ActionButton(const QString& key, const QString& symbol, std::function<void()> action,
                           QWidget* parent)
    : QPushButton(parent), key_(key), symbol_(symbol), action_(std::move(action)) {
    // The static initialiser installs the factory once, when the first button is built, however
    // many follow.
    static const bool accessible = (QAccessible::installFactory(&actionButtonAccessible), true);
    Q_UNUSED(accessible);
    KitServices& services = KitServices::current();
    // The translation is remembered so that refreshLocalization can tell the default texts from
    // those a caller has set.
    translatedTitle_ = services.tr(key_);
    setText(translatedTitle_);
    synchronizeTooltipRouting();
    // The snapshot has to be taken before setManagedFont, which picks its pixel size from it.
    largeSnapshot_ = services.boolForKey(keyText(KitKeys::largeControls));
    setManagedFont(QFont::Normal);
    if (!symbol_.isEmpty()) {
        if (const auto art = ToolArtwork::image(symbol_, translatedTitle_))
            setImage(art->image);
    }
    setCommandToolTip(translatedTitle_);
    setAccessibleName(translatedTitle_);
    connect(this, &QPushButton::clicked, this, &ActionButton::fire);
    // Recorded so that event can tell a real move to another parent or window from a notice that
    // changes neither.
    lastParent_ = parentWidget();
    lastWindow_ = window();
    if (NotificationCenter* center = services.center) {
        observers_.push_back(center->addObserver(keyText(KitKeys::interfaceLanguageDidChange), nullptr, this,
                                                 [this](const Notification&) { refreshLocalization(); }));
        // These notifications cover more than the control size; the handler returns at once when
        // that preference is unchanged.
        for (const char* name : {KitKeys::defaultsDidChange, KitKeys::annotationToolbarPreferencesDidChange,
                                 KitKeys::productPreferencesDidChange}) {
            observers_.push_back(
                center->addObserver(keyText(name), nullptr, this,
                                    [this](const Notification&) { refreshControlSizePreference(); }));
        }
    }
}

ActionButton::~ActionButton() {
    if (NotificationCenter* center = KitServices::current().center) {
        for (const QUuid& token : observers_)
            center->removeObserver(token);
    }
    // The presenter is shared and outlives the button, so it is told to drop this one.
    if (FastCommandTooltip* presenter = tooltip())
        presenter->cancel(this);
}

FastCommandTooltip* ActionButton::tooltip() const {
    return KitServices::current().tooltip;
}

// The role selects custom painting and sizing, and it is one of the conditions for the fast
// tooltip, so routing and geometry are both refreshed.
void ActionButton::setCommandRole(std::optional<CommandRole> role) {
    role_ = role;
    setFlat(role.has_value());
    synchronizeTooltipRouting();
    updateGeometry();
    update();
}

void ActionButton::setTitle(const QString& title) {
    setText(title);
    // Gaining or losing a title can move the button between the native tooltip and the fast one.
    synchronizeTooltipRouting();
    updateGeometry();
    update();
}

void ActionButton::setImage(const QImage& image) {
    image_ = image;
    // The cached tint belongs to the previous image.
    tint_.reset();
    synchronizeTooltipRouting();
    updateGeometry();
    update();
}

void ActionButton::setCommandEnabled(bool enabled) {
    if (commandEnabled_ == enabled)
        return;
    // QWidget's enabled flag is left alone; disabling the widget would stop the presses that bring
    // up the explanation.
    commandEnabled_ = enabled;
    announceState(this, [](QAccessible::State& state) { state.disabled = true; });
    update();
}

void ActionButton::setCommandSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        announceState(this, [](QAccessible::State& state) { state.checked = state.selected = true; });
    }
    update();
}

void ActionButton::setWrapsCommandTitle(bool wraps) {
    wraps_ = wraps;
    // Forgetting the width makes the next resize record it again; until then sizeHint uses the
    // width it asks for, unless the width is fixed.
    wrappedLayoutWidth_ = -1;
    updateGeometry();
    update();
}

void ActionButton::setLeadingCommandTitle(bool leading) {
    leading_ = leading;
    update();
}

void ActionButton::setUsesBlackOutputPalette(bool black) {
    blackOutput_ = black;
    update();
}

// Passing no key leaves the present title as it is and just stops later language changes from
// replacing it through this key.
void ActionButton::setCommandDisplayKey(const std::optional<QString>& key) {
    displayKey_ = key;
    if (key)
        setTitle(KitServices::current().tr(*key));
}

void ActionButton::setCommandMenu(QMenu* menu) {
    menu_ = menu;
    // A menu without a parent is adopted, so it is deleted with the button. Its window flags are
    // passed along because reparenting would otherwise reset them and it would no longer be a
    // popup.
    if (menu && !menu->parent())
        menu->setParent(this, menu->windowFlags());
}

// The fast tooltip is for buttons with a role that show an image and no title.
bool ActionButton::qualifiesForFastTooltip() const {
    return role_.has_value() && text().isEmpty() && !image_.isNull();
}

// Moves the tooltip text between Qt's property and tooltipSource_ when eligibility changes. The
// native text is emptied on the fast route, or Qt would show a second tooltip beside the
// presenter's.
void ActionButton::synchronizeTooltipRouting() {
    const bool qualifies = qualifiesForFastTooltip();
    if (qualifies && !routesFast_) {
        tooltipSource_ = toolTip().isEmpty() ? std::nullopt : std::optional<QString>(toolTip());
        QPushButton::setToolTip(QString());
        routesFast_ = true;
    } else if (!qualifies && routesFast_) {
        QPushButton::setToolTip(tooltipSource_.value_or(QString()));
        if (FastCommandTooltip* presenter = tooltip())
            presenter->cancel(this);
        routesFast_ = false;
    }
}

std::optional<QString> ActionButton::commandToolTip() const {
    if (routesFast_)
        return tooltipSource_;
    return toolTip().isEmpty() ? std::nullopt : std::optional<QString>(toolTip());
}

void ActionButton::setCommandToolTip(const std::optional<QString>& text) {
    tooltipSource_ = text;
    if (qualifiesForFastTooltip()) {
        routesFast_ = true;
        QPushButton::setToolTip(QString());
        // A tooltip already on show would still carry the old text.
        if (FastCommandTooltip* presenter = tooltip())
            presenter->cancel(this);
    } else {
        routesFast_ = false;
        QPushButton::setToolTip(text.value_or(QString()));
    }
}

void ActionButton::configureControlDimension(Qt::Orientation orientation, int regular, int large) {
    const int value = largeSnapshot_ ? large : regular;
    if (orientation == Qt::Horizontal)
        setFixedWidth(value);
    else
        setFixedHeight(value);
    // Both values are kept so that refreshControlSizePreference can switch between them later.
    dimensions_.push_back({orientation, regular, large});
}

void ActionButton::setManagedFont(QFont::Weight weight) {
    QFont managed = font();
    managed.setPixelSize(largeSnapshot_ ? 15 : 13);
    managed.setWeight(weight);
    managedWeight_ = weight;
    setFont(managed);
    // The font is remembered as a mark: as long as the button's font still equals it, a size
    // change may adjust it.
    managedFont_ = managed;
    updateGeometry();
}

void ActionButton::refreshControlSizePreference() {
    const bool large = KitServices::current().boolForKey(keyText(KitKeys::largeControls));
    // Stopping here when nothing has changed keeps unrelated preference notices from causing a new
    // layout.
    if (large == largeSnapshot_)
        return;
    const bool old = largeSnapshot_;
    largeSnapshot_ = large;
    // A font that the caller has replaced no longer equals the managed one and is left alone.
    if (managedFont_ && font() == *managedFont_) {
        QFont resized = font();
        resized.setPixelSize(large ? 15 : 13);
        setFont(resized);
        managedFont_ = resized;
    }
    for (const ManagedDimension& dimension : dimensions_) {
        // With 28 regular and 34 large, a switch to large sets 34 only if the minimum and maximum
        // are both still 28.
        const int before = old ? dimension.large : dimension.regular;
        const int after = large ? dimension.large : dimension.regular;
        // A size that a caller fixed since is theirs to keep.
        if (dimension.orientation == Qt::Horizontal) {
            if (minimumWidth() == before && maximumWidth() == before)
                setFixedWidth(after);
        } else if (minimumHeight() == before && maximumHeight() == before) {
            setFixedHeight(after);
        }
    }
    updateGeometry();
    update();
    if (parentWidget())
        parentWidget()->updateGeometry();
}

// Replaces a text only where it still equals the old translation. A "Copied" title set through
// setTitle therefore stays, while an untouched one follows the language.
void ActionButton::refreshLocalization() {
    refreshControlSizePreference();
    const QString fresh = KitServices::current().tr(key_);
    if (text() == translatedTitle_)
        setTitle(fresh);
    if (commandToolTip() == std::optional<QString>(translatedTitle_))
        setCommandToolTip(fresh);
    if (accessibleName() == translatedTitle_)
        setAccessibleName(fresh);
    if (!symbol_.isEmpty()) {
        // The artwork lookup takes the title as well, so it is repeated with the new translation.
        if (const auto art = ToolArtwork::image(symbol_, fresh))
            setImage(art->image);
    }
    // This comes after the default title, so a display key has the last word.
    if (displayKey_)
        setTitle(KitServices::current().tr(*displayKey_));
    // The old translation is needed by the comparisons above, so it is replaced after them.
    translatedTitle_ = fresh;
    updateGeometry();
    update();
}

// The entry for a press made from code; an available command goes through click and so ends in
// fire like a user's press.
void ActionButton::performClick() {
    if (!commandEnabled_) {
        explainUnavailable();
        return;
    }
    click();
}

void ActionButton::explainUnavailable() {
    const QString text = KitServices::current().tr(unavailableReason_);
    if (FastCommandTooltip* presenter = tooltip())
        presenter->explain(text, this);
    // Screen readers hear the reason too.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // The signal is sent even when there is no tooltip presenter to show the text.
    emit unavailableExplained(text);
}

void ActionButton::fire() {
    // Checked here again because a click can arrive without passing through the mouse and key
    // handlers, for example from a direct call to click.
    if (!commandEnabled_) {
        explainUnavailable();
        return;
    }
    if (FastCommandTooltip* presenter = tooltip())
        presenter->cancel();
    // A button with a menu opens it at its lower left corner and does not run its action.
    if (menu_) {
        menu_->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    KitServices::current().runCommand(action_);
}

std::optional<QString> ActionButton::fastCommandTooltipText() const {
    return routesFast_ ? tooltipSource_
                       : (toolTip().isEmpty() ? std::nullopt : std::optional<QString>(toolTip()));
}

// Asks for the current state, so a button that has gained a title or lost the pointer since the
// presenter was told of it is refused.
bool ActionButton::fastCommandTooltipAllowsPresentation() const {
    return qualifiesForFastTooltip() && hovered_;
}

QFont ActionButton::commandFont() const {
    return font();
}

qreal ActionButton::titleWidth() const {
    return QFontMetricsF(commandFont()).horizontalAdvance(text());
}

qreal ActionButton::wrappedTitleHeight(qreal width) const {
    const QFontMetricsF metrics(commandFont());
    // The rectangle is practically unlimited in height, so the width alone decides where the lines
    // break.
    return metrics.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, text())
        .height();
}

QSize ActionButton::sizeHint() const {
    if (!role_)
        return QPushButton::sizeHint();
    const bool large = KitServices::current().boolForKey(keyText(KitKeys::largeControls));
    // A width the caller fixed is the width the button gets, so its height is measured at that width.
    const qreal width = std::clamp<qreal>(
        CommandButtonMetrics::width(titleWidth(), !text().isEmpty(), hasImage(), wraps_, large),
        minimumWidth(), maximumWidth());
    qreal height = CommandButtonMetrics::height(large);
    // Wrapping affects the height, which depends on the width the text really gets.
    if (wraps_ && !text().isEmpty()) {
        // The width the button has (fixed, or as last laid out), else the width it asks for.
        const qreal current = minimumWidth() == maximumWidth() ? minimumWidth()
                              : wrappedLayoutWidth_ > 0        ? wrappedLayoutWidth_
                                                               : width;
        height = CommandButtonMetrics::wrappedHeight(
            wrappedTitleHeight(CommandButtonMetrics::wrappedTextWidth(current, hasImage(), large)), large);
    }
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize ActionButton::minimumSizeHint() const {
    if (!role_)
        return QPushButton::minimumSizeHint();
    const QSize hint = sizeHint();
    // A wrapping button may shrink to 64, the least width the metrics allow, as its title can take
    // more lines.
    return wraps_ ? QSize(64, hint.height()) : hint;
}

// Height depends on width only for a wrapped title in a button with a role, so layouts are not
// asked to negotiate for the rest.
bool ActionButton::hasHeightForWidth() const {
    return role_ && wraps_ && !text().isEmpty();
}

int ActionButton::heightForWidth(int width) const {
    if (!hasHeightForWidth())
        return QPushButton::heightForWidth(width);
    // Layouts ask with the width of the whole column even when they align the button to its own width; a
    // button never gets wider than it asks to be, where its title already fits.
    width = std::min(width, sizeHint().width());
    const bool large = KitServices::current().boolForKey(keyText(KitKeys::largeControls));
    return int(std::ceil(CommandButtonMetrics::wrappedHeight(
        wrappedTitleHeight(CommandButtonMetrics::wrappedTextWidth(width, hasImage(), large)), large)));
}

// Derives fill, outline and content colour from role, selection, hover and availability. A button
// without a role is treated as quiet.
ActionButton::Colors ActionButton::commandColors() const {
    const bool dark = ProductPalette::dark(this);
    const ProductColors named = ProductColors::forAppearance(dark);
    const QColor accent = ProductPalette::accent(
        KitServices::current().stringForKey(keyText(KitKeys::interfaceAccentHex)), dark);
    const bool highContrast = ProductPalette::highContrast();
    const bool enabled = commandEnabled_ && isEnabled();
    const CommandRole role = role_.value_or(CommandRole::quiet);
    Colors colors;
    if (role == CommandRole::primary) {
        colors.fill = !enabled ? named.quaternaryLabel : (blackOutput_ ? QColor(Qt::black) : accent);
    } else if (!enabled) {
        colors.fill = selected_ ? named.quaternaryLabel : QColor(Qt::transparent);
    } else if (selected_) {
        colors.fill = withAlphaFactor(accent, 0.12);
    } else {
        colors.fill = (hovered_ || isDown()) ? named.control : QColor(Qt::transparent);
    }
    colors.outlineWidth = highContrast ? 2 : 1;
    // An ordinary unselected button gets no outline unless the display uses high contrast;
    // paintEvent then skips the stroke.
    if (role == CommandRole::primary)
        colors.outline = enabled ? colors.fill : named.separator;
    else if (selected_ || highContrast)
        colors.outline = (enabled && selected_) ? accent : named.separator;
    // The factor multiplies the alpha already there: an unavailable fill at 0.5 ends at 0.2, and a
    // transparent one stays transparent.
    colors.fill = withAlphaFactor(colors.fill, enabled ? 1 : 0.4);
    // The order sets the precedence: unavailable beats primary, primary beats selected, and a
    // caller's tint applies only when none of these holds.
    if (!enabled)
        colors.content = named.disabledControlText;
    else if (role == CommandRole::primary)
        colors.content = Qt::white;
    else if (selected_)
        colors.content = accent;
    else if (contentTint_)
        colors.content = contentTint_(dark);
    else
        colors.content = named.label;
    return colors;
}

QImage ActionButton::tintedImage(const QColor& color) {
    const bool dark = ProductPalette::dark(this);
    // The cached result is reused while image, colour and appearance all match, which spares hover
    // and focus repaints the recolouring when the content colour stays the same.
    if (tint_ && tint_->source == image_.cacheKey() && tint_->color == color.rgba() && tint_->dark == dark)
        return tint_->tinted;
    QImage tinted(image_.size(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before painting, the painter works in logical units: a 32-pixel image at
    // ratio 2 is drawn and filled as 16 x 16.
    tinted.setDevicePixelRatio(image_.devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawImage(0, 0, image_);
    // SourceIn keeps the alpha of the icon already drawn and replaces its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), image_.deviceIndependentSize()), color);
    // Painting has to be finished before the image is shared with the cache.
    painter.end();
    tint_ = Tint{image_.cacheKey(), color.rgba(), dark, tinted};
    return tinted;
}

void ActionButton::paintEvent(QPaintEvent* event) {
    if (!role_) {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The widget itself is still enabled, so the style has to be told to draw an unavailable
        // command as disabled.
        if (!commandEnabled_)
            option.state &= ~QStyle::State_Enabled;
        painter.drawControl(QStyle::CE_PushButton, option);
        (void)event;
        return;
    }
    const Colors colors = commandColors();
    const bool large = KitServices::current().boolForKey(keyText(KitKeys::largeControls));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(shape, 8, 8);
    if (colors.outline) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(*colors.outline, colors.outlineWidth));
        painter.drawRoundedRect(shape, 8, 8);
    }
    // Qt sets this attribute on the window when focus moves by keyboard, so a mouse click alone
    // does not bring up the ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(
            ProductPalette::accent(KitServices::current().stringForKey(keyText(KitKeys::interfaceAccentHex)),
                                   ProductPalette::dark(this)),
            2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    const QFont font = commandFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal icon = hasImage() ? CommandButtonMetrics::iconSide(large) : 0;
    const qreal gap = (hasImage() && !text().isEmpty()) ? 6 : 0;
    const qreal textWidth = metrics.horizontalAdvance(text());
    // Leading and wrapped content starts at 12; the rest is centred as one group: icon 16, gap 6
    // and text 38 in a width of 100 start at 20.
    qreal x = 12;
    if (!wraps_ && !leading_)
        x = (width() - icon - gap - textWidth) / 2;
    if (hasImage()) {
        const QImage tinted = tintedImage(colors.content);
        painter.drawImage(QRectF(x, (height() - icon) / 2, icon, icon), tinted);
    }
    if (text().isEmpty())
        return;
    painter.setPen(colors.content);
    if (!wraps_) {
        const qreal textHeight = metrics.height();
        const qreal left = x + icon + gap;
        // Leading text is held to a right margin equal to its left one: in a width of 100, with x
        // at 12 and the text starting at 34, at most 54 remains.
        const qreal room =
            leading_ ? std::max(0.0, std::min(textWidth + 1, width() - x - left)) : textWidth + 1;
        painter.drawText(QRectF(left, (height() - textHeight) / 2, room, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        return;
    }
    const qreal inset = CommandButtonMetrics::wrappedTextInset(hasImage(), large);
    // The text is laid out with the same width function that sizeHint and heightForWidth measure
    // with, so the lines break as they were counted.
    const qreal available = CommandButtonMetrics::wrappedTextWidth(width(), hasImage(), large);
    const qreal textHeight = std::ceil(wrappedTitleHeight(available));
    painter.drawText(QRectF(inset, (height() - textHeight) / 2, available, textHeight),
                     Qt::AlignLeft | Qt::TextWordWrap, text());
}

void ActionButton::mousePressEvent(QMouseEvent* event) {
    // The press is consumed before QPushButton sees it, so the button does not go down, no click
    // follows on release, and the explanation is given once.
    if (!commandEnabled_) {
        event->accept();
        explainUnavailable();
        return;
    }
    if (FastCommandTooltip* presenter = tooltip())
        presenter->cancel();
    QPushButton::mousePressEvent(event);
}

void ActionButton::keyPressEvent(QKeyEvent* event) {
    const bool press =
        event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The same rule for the keys that activate a button; other keys, such as those that move
    // focus, still reach QPushButton.
    if (!commandEnabled_ && press) {
        event->accept();
        explainUnavailable();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void ActionButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (!role_)
        return;
    // The flag is set before the presenter is told, because fastCommandTooltipAllowsPresentation
    // reads it.
    hovered_ = true;
    update();
    if (qualifiesForFastTooltip()) {
        if (FastCommandTooltip* presenter = tooltip())
            presenter->enter(this);
    }
}

void ActionButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (!role_)
        return;
    hovered_ = false;
    update();
    // The presenter is told even if the button no longer qualifies for a fast tooltip, since one
    // may have been requested while it did.
    if (FastCommandTooltip* presenter = tooltip())
        presenter->exit(this);
}

void ActionButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // A wrapped title needs a new height when the width changes. Comparing with the recorded width
    // stops the resize that follows, which alters just the height, from asking for yet another
    // layout.
    if (wraps_ && std::abs(width() - wrappedLayoutWidth_) > 0.5) {
        wrappedLayoutWidth_ = width();
        updateGeometry();
        update();
    }
}

bool ActionButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        QWidget* parent = parentWidget();
        QWidget* top = window();
        // After a real move the pointer's position over the button is no longer known, so the
        // hover state and any tooltip are dropped.
        if (parent != lastParent_ || top != lastWindow_) {
            lastParent_ = parent;
            lastWindow_ = top;
            hovered_ = false;
            if (FastCommandTooltip* presenter = tooltip())
                presenter->cancel(this);
        }
    }
    return QPushButton::event(event);
}

} // namespace zavo
