/*
 * Builds a row of touching checkable buttons, one per key, in an exclusive button group whose ids
 * equal the indexes into keys_ and segments_. A click travels from the group to selected_ and then
 * to the owner as a signal, while setSelectedSegment() changes the same state silently.
 */
#include "Kit/SegmentedControl.h"

#include "Kit/KitServices.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace zavo {

SegmentedControl::SegmentedControl(const QStringList& keys, QWidget* parent)
    : QWidget(parent), keys_(keys), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (int i = 0; i < keys_.size(); ++i) {
        auto* segment = new QToolButton(this);
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setObjectName(QStringLiteral("segment-%1").arg(i));
        segment->setMinimumHeight(28);
        group_->addButton(segment, i);
        row->addWidget(segment);
        segments_.append(segment);
    }
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); padding: 4px 14px; background: palette(button); }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"));
    if (!segments_.isEmpty())
        segments_.front()->setChecked(true);
    // idClicked comes from user clicks and not from setChecked(), which keeps selection in code
    // silent. Clicking the segment already selected also arrives here and is dropped.
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == selected_)
            return;
        selected_ = index;
        emit selectionChanged(index);
    });
    refreshLanguage();
}

void SegmentedControl::setSelectedSegment(int index) {
    // An index outside the row is ignored and the current selection stays.
    if (index < 0 || index >= segments_.size())
        return;
    selected_ = index;
    segments_[index]->setChecked(true);
}

QString SegmentedControl::segmentTitle(int index) const {
    return index >= 0 && index < segments_.size() ? segments_[index]->text() : QString();
}

void SegmentedControl::refreshLanguage() {
    // Titles are looked up from the stored keys, so repeated language switches work.
    for (int i = 0; i < segments_.size(); ++i)
        segments_[i]->setText(KitServices::current().tr(keys_[i]));
}

} // namespace zavo
