/*
 * Creates the command buttons, arranges them in stacks and puts those stacks in scroll areas
 * without bars. Rows are built from the inside out: views go into a CommandStack, dividers and
 * insets are set on it, and a scroll view then takes it as its widget. commandContentWidth
 * measures the result, and both size hints and width limits rest on it. Preferences and notices
 * are reached through KitServices::current(), whose store and centre may be null and are checked
 * before use.
 */
#include "Kit/CommandRows.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

QString keyText(const char* key) {
    return QString::fromLatin1(key);
}

bool largeControls() {
    return KitServices::current().boolForKey(keyText(KitKeys::largeControls));
}

void makeTextButton(ActionButton* button, QFont::Weight weight) {
    button->setManagedFont(weight);
    button->configureControlDimension(Qt::Vertical, 34, 40);
}

void prepareScroller(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    // The row is stretched to the viewport while there is room and stops shrinking at its minimum
    // width, which is where overflow and scrolling begin. The hidden bar still holds the scroll
    // position.
    area->setWidgetResizable(true);
    // A row too wide for its place scrolls sideways with the wheel and with the focus, without a bar: in
    // a row as high as its buttons a bar would cover them and clip their labels.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setFixedHeight(48);
}

} // namespace

ActionButton* commandTextButton(const QString& key, const QString& symbol, std::function<void()> action) {
    auto* button = new ActionButton(key, symbol, std::move(action));
    button->setCommandRole(ActionButton::CommandRole::quiet);
    makeTextButton(button, QFont::Medium);
    return button;
}

ActionButton* commandIconButton(const QString& key, const QString& symbol, std::function<void()> action) {
    auto* button = new ActionButton(key, symbol, std::move(action));
    button->setCommandRole(ActionButton::CommandRole::quiet);
    button->setTitle(QString());
    button->setManagedFont(QFont::Medium);
    button->configureControlDimension(Qt::Horizontal, 36, 40);
    button->configureControlDimension(Qt::Vertical, 34, 40);
    return button;
}

ActionButton* commandPrimaryButton(const QString& key, const QString& symbol, std::function<void()> action) {
    auto* button = new ActionButton(key, symbol, std::move(action));
    button->setCommandRole(ActionButton::CommandRole::primary);
    makeTextButton(button, QFont::DemiBold);
    // The whole key is compared, with case, and not the title on the button. A new command that
    // should use the black palette must be listed here by its exact key.
    static const QStringList blackKeys{QStringLiteral("Save"), QStringLiteral("Copy and keep task"),
                                       QStringLiteral("Copy and finish")};
    button->setUsesBlackOutputPalette(blackKeys.contains(key));
    return button;
}

ActionButton* commandToolButton(const QString& key, const QString& symbol, bool selected,
                                std::function<void()> action) {
    // The preference is read once, when the button is made. A button that already exists keeps its
    // form, so a bar has to be rebuilt to follow a change. The tool role set below replaces the
    // quiet role that both factories assign.
    const bool labels = KitServices::current().boolForKey(keyText(KitKeys::toolbarShowLabels));
    ActionButton* button = labels ? commandTextButton(key, symbol, std::move(action))
                                  : commandIconButton(key, symbol, std::move(action));
    button->setCommandRole(ActionButton::CommandRole::tool);
    button->setCommandSelected(selected);
    return button;
}

ActionButton* annotationToolButton(Tool tool, const Scene& scene, bool selected,
                                   std::function<void()> action) {
    ActionButton* button = commandToolButton(toolTitle(tool), toolSymbol(tool), selected, std::move(action));
    button->setObjectName(QStringLiteral("tool-") + QString::fromLatin1(describe(tool).editorKey));
    // Enabling asks visibleCommandTools instead of testing the scene again, so the button and the
    // list of offered tools follow one rule.
    if (tool == Tool::select) {
        const auto tools = visibleCommandTools(scene);
        button->setCommandEnabled(std::find(tools.begin(), tools.end(), Tool::select) != tools.end());
    }
    button->setUnavailableReason(QStringLiteral("Add an annotation or image before editing objects."));
    return button;
}

ActionButton* commandMoreButton(const std::vector<MoreEntry>& entries) {
    auto* menu = new QMenu;
    for (const MoreEntry& entry : entries) {
        const QString title = KitServices::current().tr(entry.key);
        // Each item is a child of the menu and goes away with it. The title is translated here, so
        // an open menu doesn't follow a later language change.
        auto* item = new ActionMenuItem(title, QString(), Qt::ControlModifier, false, entry.action, menu);
        if (const auto art = ToolArtwork::image(entry.symbol, title))
            item->setIcon(QIcon(QPixmap::fromImage(art->image)));
        menu->addAction(item);
    }
    ActionButton* button = commandTextButton(QStringLiteral("More"), QStringLiteral("ellipsis.circle"), {});
    button->setObjectName(QStringLiteral("task-more"));
    button->setCommandMenu(menu);
    return button;
}

const std::array<Tool, 11>& commandTools() {
    static constexpr std::array<Tool, 11> order{Tool::select, Tool::arrow,  Tool::rectangle, Tool::ellipse,
                                                Tool::line,   Tool::pen,    Tool::highlight, Tool::number,
                                                Tool::text,   Tool::mosaic, Tool::cover};
    return order;
}

std::vector<Tool> visibleCommandTools(const Scene& scene) {
    // Hidden marks and stickers don't count: a scene with three hidden marks and no stickers
    // offers ten tools, without select.
    const bool anyVisible =
        std::any_of(scene.marks().begin(), scene.marks().end(), [](const Mark& m) { return m.visible; }) ||
        std::any_of(scene.stickers().begin(), scene.stickers().end(),
                    [](const Sticker& s) { return s.visible; });
    std::vector<Tool> tools;
    for (Tool tool : commandTools()) {
        if (tool != Tool::select || anyVisible)
            tools.push_back(tool);
    }
    return tools;
}

CommandStack* stack(const QList<QWidget*>& views, bool vertical, int spacing) {
    auto* result = new CommandStack(vertical ? Qt::Vertical : Qt::Horizontal, spacing);
    for (QWidget* view : views)
        result->addArrangedView(view);
    return result;
}

// An existing layout is reused, so pinning a second view adds it to the first, and the new inset
// then applies to both. A layout is created only when the container has none.
void pin(QWidget* view, QWidget* container, int inset) {
    auto* layout = container->layout();
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setSpacing(0);
    }
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(view);
}

CommandStack* propertyControlRow(const QList<QWidget*>& views, int spacing) {
    // Qt's controls carry no alignment insets, so the visible gap is the spacing itself.
    return stack(views, false, spacing);
}

// Works down through nested containers: a scroll area is measured by its widget, a stack by its
// shown views, and other widgets by their own limits and hint. Null counts as 0, so callers may
// pass a widget that is already gone.
int commandContentWidth(const QWidget* view) {
    if (!view)
        return 0;
    if (const auto* scroller = qobject_cast<const QScrollArea*>(view)) {
        if (scroller->widget())
            return commandContentWidth(scroller->widget());
    }
    if (const auto* row = qobject_cast<const CommandStack*>(view)) {
        const QList<QWidget*> shown = row->visibleArrangedViews();
        int total = 0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const int width = std::max(0, commandContentWidth(shown[i]));
            // In a column the widths don't add up, so the widest view counts and spacing is left
            // out.
            if (row->orientation() == Qt::Vertical) {
                total = std::max(total, width);
                continue;
            }
            total += width;
            // Spacing after the last shown view is not counted, as in CommandStack::rebuild. Shown
            // views of 40, 1 and 60 with spacing 8 and side insets of 6 give 40 + 8 + 1 + 8 + 60 +
            // 12 = 129.
            if (i + 1 < shown.size())
                total += row->customSpacingAfter(shown[i]).value_or(row->spacing());
        }
        return total + row->edgeInsets().left() + row->edgeInsets().right();
    }
    // Equal limits mean a fixed width, which wins over the size hint because a layout can't give
    // the view any other width.
    if (view->minimumWidth() == view->maximumWidth())
        return std::max(0, view->minimumWidth());
    const QSize hint = view->sizeHint();
    const int floor = std::max(0, view->minimumWidth());
    return hint.isValid() && hint.width() >= 0 ? std::max(floor, hint.width()) : floor;
}

// Works on the views shown at the time of the call and overwrites their custom spacing, so it must
// run after the views are added and again when a change of visibility gives a divider new
// neighbours. A divider at the end gets 0, as nothing follows it.
void applyCommandGroupDividerSpacing(CommandStack* row) {
    const QList<QWidget*> shown = row->visibleArrangedViews();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!qobject_cast<CommandGroupDivider*>(shown[i]))
            continue;
        if (i > 0)
            row->setCustomSpacing(8, shown[i - 1]);
        row->setCustomSpacing(i + 1 < shown.size() ? 8 : 0, shown[i]);
    }
}

CommandGroupDivider::CommandGroupDivider(QWidget* parent) : QWidget(parent) {
    setFixedSize(1, 28);
    setAccessibleName(QString());
}

void CommandGroupDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = ProductPalette::colors(this).secondaryLabel;
    color.setAlphaF(0.45f);
    QPen pen(color, 1);
    // Dash lengths are in units of the pen width, which is 1 here, so this draws 3 points and
    // skips 3.
    pen.setDashPattern({3, 3});
    painter.setPen(pen);
    // With a width of 1 this is 0.5, the middle of the column, so the one point line stays inside
    // the widget.
    const qreal x = width() / 2.0;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

HorizontalCommandScrollView::HorizontalCommandScrollView(QWidget* parent) : QScrollArea(parent) {
    prepareScroller(this);
}

// An overflow of up to 1 point counts as fitting, which absorbs rounding. An event without a
// vertical part also gives none and is left to the base class; when both parts are present, the
// horizontal one wins. A step of (0, -1) that isn't precise gives -12, and (0.5, -2) gives 6.
std::optional<qreal> HorizontalCommandScrollView::sidewaysDelta(qreal contentWidth, qreal visibleWidth,
                                                                QPointF delta, bool precise) {
    if (contentWidth - visibleWidth <= 1 || std::abs(delta.y()) <= 0.01)
        return std::nullopt;
    const qreal amount = std::abs(delta.x()) > 0.01 ? delta.x() : delta.y();
    return precise ? amount : amount * 12;
}

QSize HorizontalCommandScrollView::sizeHint() const {
    return {commandContentWidth(widget()), 48};
}

// Reports just the width set by the caller, not the content's, so a layout can make the row
// narrower than its content and let it scroll.
QSize HorizontalCommandScrollView::minimumSizeHint() const {
    return {std::max(0, minimumWidth()), 48};
}

void HorizontalCommandScrollView::wheelEvent(QWheelEvent* event) {
    // Pixel deltas are used as they are. Otherwise the angle is divided by 120, one notch of a
    // common wheel, so two notches of 240 become 2 and then 24 points in sidewaysDelta.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    const qreal content = widget() ? widget()->width() : 0;
    const auto sideways = sidewaysDelta(content, viewport()->width(), delta, precise);
    if (!sideways) {
        QScrollArea::wheelEvent(event);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    // Subtracting moves the row forward for negative deltas. The bar clamps the value to its
    // range, which is why the comparison below can tell whether the row really moved.
    bar->setValue(static_cast<int>(std::lround(before - *sideways)));
    // A row already at its end passes the wheel on, so the page around it keeps scrolling instead of
    // stopping wherever the pointer crosses a row that overflows.
    event->setAccepted(bar->value() != before);
}

// verticalInset_ records the inset that belongs to the current control size, so refreshInsets can
// later tell it from one a caller set.
AnnotationCommandScrollView::AnnotationCommandScrollView(CommandStack* row)
    : row_(row), verticalInset_(largeControls() ? 4 : 6) {
    setWidget(row);
    // The row shows the surface it sits on, not a background of its own.
    row->setAutoFillBackground(false);
    if (NotificationCenter* center = KitServices::current().center) {
        for (const char* name : {KitKeys::defaultsDidChange, KitKeys::annotationToolbarPreferencesDidChange,
                                 KitKeys::productPreferencesDidChange}) {
            observers_.push_back(center->addObserver(keyText(name), nullptr, this,
                                                     [this](const Notification&) { refreshInsets(); }));
        }
    }
}

// The observers call into this object, so their tokens are handed back before it is destroyed. The
// centre is fetched again and may be null by now.
AnnotationCommandScrollView::~AnnotationCommandScrollView() {
    if (NotificationCenter* center = KitServices::current().center) {
        for (const QUuid& token : observers_)
            center->removeObserver(token);
    }
}

void AnnotationCommandScrollView::refreshInsets() {
    if (!row_)
        return;
    const int inset = largeControls() ? 4 : 6;
    if (inset == verticalInset_)
        return;
    // Top and bottom are judged separately. Going from 6 to 4 with a top of 6 and a bottom of 10,
    // the top becomes 4 and the bottom stays 10.
    QMargins margins = row_->edgeInsets();
    // Insets a caller chose are theirs to keep.
    if (margins.top() == verticalInset_)
        margins.setTop(inset);
    if (margins.bottom() == verticalInset_)
        margins.setBottom(inset);
    row_->setEdgeInsets(margins);
    verticalInset_ = inset;
    updateGeometry();
}

AnnotationCommandScrollView* annotationRow(const QList<QWidget*>& views, int trailingInset,
                                           bool propertySpacing) {
    CommandStack* row = propertySpacing ? propertyControlRow(views, 12) : stack(views, false, 8);
    if (!propertySpacing)
        applyCommandGroupDividerSpacing(row);
    // Must match the starting verticalInset_ of AnnotationCommandScrollView. With another value
    // refreshInsets would take these insets for a caller's choice and leave them alone.
    const int vertical = largeControls() ? 4 : 6;
    row->setEdgeInsets(QMargins(6, vertical, trailingInset, vertical));
    return new AnnotationCommandScrollView(row);
}

// The left part has the stretch and can shrink to 32 points, so it takes spare width and scrolls
// when space is short. The actions grow no wider than their content.
QWidget* fixedActionRow(const QList<QWidget*>& annotationViews, const QList<QWidget*>& actionViews) {
    AnnotationCommandScrollView* left = annotationRow(annotationViews, 6, false);
    left->setMinimumWidth(32);
    left->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    CommandStack* actions = stack(actionViews, false, 10);
    QList<ActionButton*> primaries;
    for (QWidget* view : actionViews) {
        auto* button = qobject_cast<ActionButton*>(view);
        if (button && button->commandRole() == ActionButton::CommandRole::primary)
            primaries.append(button);
    }
    // Exactly two primary buttons get a common width, at least 88, so they look like a pair. Hints
    // of 70 and 104 make both 104. With one, or three or more, each keeps its own width.
    if (primaries.size() == 2) {
        const int width = std::max({88, primaries[0]->sizeHint().width(), primaries[1]->sizeHint().width()});
        primaries[0]->setFixedWidth(width);
        primaries[1]->setFixedWidth(width);
    }
    auto* scroller = new HorizontalCommandScrollView;
    scroller->setWidget(actions);
    actions->setAutoFillBackground(false);
    // Measured after the primary widths are fixed, as those change the total. Actions needing 250
    // may vary between 180 and 250; actions needing 120 are held at 120.
    const int needed = commandContentWidth(actions);
    scroller->setMinimumWidth(std::min(needed, 180));
    scroller->setMaximumWidth(needed);
    scroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(left, 1, Qt::AlignVCenter);
    layout->addWidget(scroller, 0, Qt::AlignVCenter);
    return row;
}

QWidget* dividedActionRow(const QList<QWidget*>& annotationViews, const QList<QWidget*>& actionViews) {
    QWidget* row = fixedActionRow(annotationViews, actionViews);
    auto* parts = qobject_cast<QBoxLayout*>(row->layout());
    if (!parts || parts->count() != 2)
        return row;
    auto* divider = new CommandGroupDivider();
    divider->setObjectName(QStringLiteral("command-group-divider"));
    // The row's spacing of 12 is replaced by explicit gaps. Each insertion shifts the later items,
    // which ends as left part, gap, divider, gap, actions at positions 0 to 4, with 8 + 1 + 8 = 17
    // points between the parts.
    parts->setSpacing(0);
    parts->insertSpacing(1, 8);
    parts->insertWidget(2, divider, 0, Qt::AlignVCenter);
    parts->insertSpacing(3, 8);
    return row;
}

// A missing store, a missing value or one that isn't a boolean reads as not visible.
bool TextEditingToolbarPreference::isVisible() {
    DefaultsStore* defaults = KitServices::current().defaults;
    const auto value =
        defaults ? defaults->object(keyText(KitKeys::textEditingToolbarVisible)) : std::nullopt;
    return value && value->boolean().value_or(false);
}

// The value is stored before the notice is posted, so a listener that calls isVisible reads the
// new state. The notice goes out even if the value is unchanged.
void TextEditingToolbarPreference::setVisible(bool visible) {
    KitServices& services = KitServices::current();
    if (services.defaults)
        services.defaults->set(keyText(KitKeys::textEditingToolbarVisible), DefaultsValue(visible));
    if (services.center)
        services.center->post(keyText(KitKeys::textEditingToolbarDidChange));
}

} // namespace zavo
