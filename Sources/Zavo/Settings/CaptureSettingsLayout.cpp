/*
 * Builds a row of tab buttons and a two-column container that changes direction with its width.
 * Each resize passes the new width through stacksAt() to adapt(), which touches the layout only
 * when the direction changes.
 */
#include "Settings/CaptureSettingsLayout.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/ProductPage.h"

#include <QResizeEvent>

namespace zavo {

QWidget* captureSettingsTabs(const QStringList& titles, const QStringList& symbols, int selected,
                             std::function<void(int)> onSelect) {
    QList<QWidget*> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        // A title without a matching symbol gets an empty one. A click only reports its index; the
        // selected mark set below does not move by itself.
        ActionButton* button =
            commandTextButton(titles[i], i < symbols.size() ? symbols[i] : QString(), [onSelect, i] {
                if (onSelect)
                    onSelect(i);
            });
        button->setCommandSelected(i == selected);
        button->setAccessibleDescription(i == selected ? QStringLiteral("true") : QStringLiteral("false"));
        button->setObjectName(QStringLiteral("capture-settings-tab-") + QString::number(i));
        buttons.append(button);
    }
    CommandStack* row = stack(buttons, false, 6);
    row->setDistributesEqually(true);
    auto* surface = new ProductSurfaceView;
    pin(row, surface, 6);
    return surface;
}

CaptureSettingsColumns::CaptureSettingsColumns(QWidget* form, QWidget* preview, QWidget* parent)
    : QWidget(parent), form_(form), preview_(preview),
      layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->addWidget(form_, 59, Qt::AlignTop);
    layout_->addWidget(preview_, 44, Qt::AlignTop);
    // `stacked_` is still empty here, so this call is not skipped and also sets the size policies.
    adapt(false);
}

// A width of 1048 leaves 1030 after the gap, giving 590 and 440. Fractions are dropped, so 590
// gives 327 and 244, one less than the 572 available.
std::pair<int, int> CaptureSettingsColumns::columnWidths(int width) {
    const double free = width - spacing;
    return {static_cast<int>(free * 59.0 / 103.0), static_cast<int>(free * 44.0 / 103.0)};
}

void CaptureSettingsColumns::adapt(bool stacked) {
    if (stacked_ == stacked)
        return;
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Side by side both columns start at the top; stacked, each is as wide as the container.
    const Qt::Alignment alignment = stacked ? Qt::Alignment() : Qt::AlignTop;
    layout_->setAlignment(form_, alignment);
    layout_->setAlignment(preview_, alignment);
    // Stacked, the factors would divide the height instead of the width, so they are set to zero.
    layout_->setStretchFactor(form_, stacked ? 0 : 59);
    layout_->setStretchFactor(preview_, stacked ? 0 : 44);
    // Ignoring the width hints lets the stretch factors decide the split, not the contents.
    form_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CaptureSettingsColumns::resizeEvent(QResizeEvent* event) {
    // The width comes from the event: 589 stacks, 590 does not.
    adapt(stacksAt(event->size().width()));
    QWidget::resizeEvent(event);
}

} // namespace zavo
