/*
 * Arranges child widgets in a row or column by emptying a QBoxLayout and filling it again whenever
 * the arrangement changes. views_ and the settings beside it are the source of truth, and the
 * layout is derived from them in rebuild. An event filter on the views triggers the same rebuild
 * when one is shown or hidden, so gaps follow visibility without help from the caller.
 */
#include "Kit/CommandStack.h"

#include <QEvent>
#include <algorithm>

namespace zavo {

CommandStack::CommandStack(Qt::Orientation orientation, int spacing, QWidget* parent)
    : QWidget(parent), orientation_(orientation), spacing_(spacing),
      layout_(new QBoxLayout(
          orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this)) {
    // Stays 0 because rebuild adds the gaps as separate items; spacing here would be added on top
    // of them.
    layout_->setSpacing(0);
    layout_->setContentsMargins(0, 0, 0, 0);
}

void CommandStack::addArrangedView(QWidget* view) {
    insertArrangedView(static_cast<int>(views_.size()), view);
}

void CommandStack::insertArrangedView(int index, QWidget* view) {
    if (!view)
        return;
    views_.insert(std::clamp<qsizetype>(index, 0, views_.size()), view);
    view->setParent(this);
    view->installEventFilter(this);
    rebuild();
}

// The view is neither deleted nor given a new parent: it stays a child of the stack, and the
// caller decides what happens to it.
void CommandStack::removeArrangedView(QWidget* view) {
    views_.removeAll(view);
    custom_.remove(view);
    fillAcross_.removeAll(view);
    if (view) {
        view->removeEventFilter(this);
        layout_->removeWidget(view);
    }
    rebuild();
}

QList<QWidget*> CommandStack::visibleArrangedViews() const {
    QList<QWidget*> visible;
    for (const auto& view : views_) {
        // isHidden ignores whether the ancestors are on screen, so a stack can be measured before
        // its window is shown.
        if (view && !view->isHidden())
            visible.append(view);
    }
    return visible;
}

void CommandStack::setOrientation(Qt::Orientation orientation) {
    orientation_ = orientation;
    layout_->setDirection(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    rebuild();
}

void CommandStack::setSpacing(int spacing) {
    spacing_ = spacing;
    rebuild();
}

// None and 0 differ: a stored 0 removes the gap, while none falls back to the stack's spacing.
std::optional<int> CommandStack::customSpacingAfter(QWidget* view) const {
    const auto found = custom_.constFind(view);
    return found == custom_.constEnd() ? std::nullopt : std::optional<int>(*found);
}

void CommandStack::setCustomSpacing(int spacing, QWidget* after) {
    custom_.insert(after, spacing);
    rebuild();
}

void CommandStack::setEdgeInsets(const QMargins& insets) {
    insets_ = insets;
    layout_->setContentsMargins(insets);
    updateGeometry();
}

void CommandStack::setFillsCrossAxis(bool fills) {
    fills_ = fills;
    rebuild();
}

void CommandStack::setFillsAcross(QWidget* view, bool fills) {
    fillAcross_.removeAll(view);
    if (fills)
        fillAcross_.append(view);
    rebuild();
}

void CommandStack::setAlignsTop(bool top) {
    alignsTop_ = top;
    rebuild();
}

void CommandStack::setDistributesEqually(bool equally) {
    equal_ = equally;
    rebuild();
}

void CommandStack::allowNarrowerThanArrangement() {
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
}

// The width is that of the widest shown view, as if they stood in one column: minimums of 80 and
// 120 with side insets of 6 give 132. The height is that of the current arrangement.
QSize CommandStack::stackedMinimumSize() const {
    int width = 0;
    for (QWidget* view : visibleArrangedViews())
        width = std::max(width, view->minimumSizeHint().expandedTo(view->minimumSize()).width());
    return {width + insets_.left() + insets_.right(), layout_->minimumSize().height()};
}

bool CommandStack::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) &&
        views_.contains(qobject_cast<QWidget*>(watched)))
        rebuild();
    return QWidget::eventFilter(watched, event);
}

void CommandStack::rebuild() {
    // Deletes the layout items, not the widgets they hold.
    while (QLayoutItem* item = layout_->takeAt(0))
        delete item;
    Qt::Alignment alignment;
    if (fills_)
        alignment = {};
    else if (orientation_ == Qt::Horizontal)
        alignment = alignsTop_ ? Qt::AlignTop : Qt::AlignVCenter;
    else
        alignment = Qt::AlignLeft;
    const QList<QWidget*> visible = visibleArrangedViews();
    for (const auto& view : views_) {
        // A view deleted elsewhere leaves a null pointer in the list, which is skipped.
        if (!view)
            continue;
        layout_->addWidget(view, equal_ ? 1 : 0,
                           fillAcross_.contains(view.data()) ? Qt::Alignment() : alignment);
        if (view->isHidden())
            continue;
        // Spacing only between views that are shown: a hidden view takes no room at all.
        const auto position = visible.indexOf(view.data());
        // With A, a hidden B and C at spacing 8, A gets one gap of 8 and C none.
        if (position >= 0 && position + 1 < visible.size())
            layout_->addSpacing(customSpacingAfter(view).value_or(spacing_));
    }
    // Gives leftover room a place after the last view. With equal distribution the views share
    // that room instead.
    if (!equal_)
        layout_->addStretch(0);
    updateGeometry();
}

} // namespace zavo
