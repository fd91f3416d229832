/*
 * Builds the clipboard page's search row and its filter, which exists twice: as a tab bar and as a
 * combo box. The tab bar holds the current segment. Choosing in the combo box sets the tab, whose
 * change emits `segmentChanged`, while `showSegment` brings the combo box into line with a
 * segment. Both list the same keys in the same order, so one index fits both.
 */
#include "Clipboard/ClipboardSearchFilters.h"

#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Clipboard/ClipboardPageWidgets.h"
#include "Kit/ActionButton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

namespace zavo {

ClipboardSearchFilters::ClipboardSearchFilters(bool taskImport, QObject* parent) : QObject(parent) {
    QPointer<ClipboardSearchFilters> self(this);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("clipboard-search"));
    search_->setClearButtonEnabled(true);
    search_->setFixedHeight(28);
    connect(search_, &QLineEdit::textEdited, this, [this] { emit searchEdited(); });
    connect(search_, &QLineEdit::editingFinished, this, [this] { emit searchEditingFinished(); });
    // The callback is a plain function without a receiver object, so the guarded pointer keeps it
    // from using this object after its destruction.
    refreshButton_ =
        clipboardPage::text("Refresh clipboard history", "arrow.clockwise", "clipboard-refresh", [self] {
            if (self)
                emit self->refreshRequested();
        });
    refreshButton_->setTitle(QString());
    searchRow_ = new QWidget;
    auto* layout = new QHBoxLayout(searchRow_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(search_, 1, Qt::AlignVCenter);
    layout->addWidget(refreshButton_, 0, Qt::AlignVCenter);

    filters_ = new QTabBar;
    filters_->setObjectName(QStringLiteral("clipboard-filter"));
    filters_->setExpanding(true);
    filters_->setDrawBase(false);
    // An import for a task offers only the first three filter keys. The tabs are added before
    // `currentChanged` is connected, so building them emits no `segmentChanged`.
    for (int i = 0; i < (taskImport ? 3 : 6); ++i)
        filters_->addTab(QString::fromUtf8(filterKeys[i]));
    filters_->setCurrentIndex(0);
    connect(filters_, &QTabBar::currentChanged, this, [this](int index) { emit segmentChanged(index); });
    filterPicker_ = new QComboBox;
    filterPicker_->setObjectName(QStringLiteral("clipboard-filter-picker"));
    // `activated` fires only for a choice by the user, so setting the index in code does not come
    // back through here.
    connect(filterPicker_, &QComboBox::activated, this,
            [this](int index) { filters_->setCurrentIndex(index); });
    filterLayout_ = new ClipboardFilterLayout(filters_, filterPicker_);
}

QString ClipboardSearchFilters::query() const {
    return search_->text().trimmed();
}

int ClipboardSearchFilters::segment() const {
    return filters_->currentIndex();
}

// Announces nothing: the tab bar's signals are blocked, and `clear` does not emit `textEdited`,
// the signal behind `searchEdited`. The caller has to refresh the list itself, and the combo box
// keeps its index until `showSegment` runs.
void ClipboardSearchFilters::reset() {
    {
        const QSignalBlocker quiet(filters_);
        filters_->setCurrentIndex(0);
    }
    search_->clear();
}

// Leaves the tab bar alone. A segment of -1, the index of a tab bar without a current tab, shows
// the first entry.
void ClipboardSearchFilters::showSegment(int segment) {
    {
        const QSignalBlocker quiet(filterPicker_);
        filterPicker_->setCurrentIndex(std::max(segment, 0));
    }
    relayout();
}

// Qt sends no resize event while the size is unchanged, so one with equal old and new sizes is
// sent by hand. `sendEvent` delivers it at once, and the layout has run again when this returns.
void ClipboardSearchFilters::relayout() {
    QResizeEvent relayout(filterLayout_->size(), filterLayout_->size());
    QCoreApplication::sendEvent(filterLayout_, &relayout);
}

void ClipboardSearchFilters::refreshLanguage() {
    using clipboardPage::tr;
    search_->setPlaceholderText(tr(QStringLiteral("Search titles, text and tags")));
    search_->setAccessibleName(tr(QStringLiteral("Search clipboard history")));
    search_->setToolTip(tr(QStringLiteral("Use #tag to filter by an exact tag.")));
    filters_->setAccessibleName(tr(QStringLiteral("Filter clipboard history")));
    for (int i = 0; i < filters_->count(); ++i)
        filters_->setTabText(i, tr(QString::fromUtf8(filterKeys[i])));
    {
        // Clearing loses the combo box's index, so it is taken from the tab bar again after
        // refilling. The blocker hides these passing changes from listeners.
        const QSignalBlocker quiet(filterPicker_);
        filterPicker_->clear();
        for (int i = 0; i < filters_->count(); ++i)
            filterPicker_->addItem(tr(QString::fromUtf8(filterKeys[i])));
        filterPicker_->setCurrentIndex(std::max(segment(), 0));
        filterPicker_->setAccessibleName(tr(QStringLiteral("Filter clipboard history")));
    }
    // Translated labels have other widths, so the size hint is announced as changed before the
    // layout runs again.
    filterLayout_->updateGeometry();
    relayout();
}

} // namespace zavo
