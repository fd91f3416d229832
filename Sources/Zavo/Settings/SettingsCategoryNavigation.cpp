/*
 * Arranges buttons in a grid whose height depends on its width. One static calculation turns a
 * width and the buttons' measured needs into rows, and the size hints, heightForWidth and the
 * actual placement all go through it, so the height asked of the parent matches what is drawn. The
 * needs are measured once in the constructor, and every resize places the buttons again.
 */
#include "Settings/SettingsCategoryNavigation.h"

#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace zavo {

// With a widest item of 94 and a width of 300, floor(306 / 100) gives 3 columns of (300 - 12) / 3
// = 96. Five items then form the rows 0 to 3 and 3 to 5, `end` being exclusive; the short last row
// keeps the same item width. No items give no rows.
std::vector<SettingsCategoryNavigation::Row>
SettingsCategoryNavigation::rows(double width, const std::vector<Item>& items) {
    const int count = int(items.size());
    double widest = 1;
    if (count > 0) {
        widest = 0;
        for (const Item& item : items)
            widest = std::max(widest, item.naturalWidth);
    }
    int columns = int(std::floor((width + spacing) / (widest + spacing)));
    // A width below the widest item makes the quotient 0, which is raised to one column. The inner
    // max keeps the upper bound at 1 when there are no items.
    columns = std::max(1, std::min(columns, std::max(count, 1)));
    const double itemWidth = std::max((width - (columns - 1) * spacing) / columns, 1.0);
    std::vector<Row> result;
    for (int first = 0; first < count; first += columns) {
        Row row{first, std::min(first + columns, count), itemWidth, 0};
        for (int index = row.first; index < row.end; ++index) {
            const Item& item = items[std::size_t(index)];
            double height = item.minimumHeight;
            // Two or more columns are always at least as wide as the widest item, so this applies
            // only to a single column narrower than the item. The half point absorbs rounding.
            if (item.naturalWidth > itemWidth + 0.5 && item.wrappedTextHeight) {
                const double textWidth = std::max(itemWidth - 24 - item.symbolInset, 1.0);
                height = std::max(height, std::ceil(item.wrappedTextHeight(textWidth)) + 12);
            }
            row.height = std::max(row.height, height);
        }
        result.push_back(row);
    }
    return result;
}

double SettingsCategoryNavigation::totalHeight(const std::vector<Row>& rows) {
    double total = 0;
    for (std::size_t index = 0; index < rows.size(); ++index)
        total += rows[index].height + (index > 0 ? spacing : 0);
    return total;
}

// The size hints are taken here, before titles are ever set to wrap, and later layouts use these
// figures and not the current hints.
SettingsCategoryNavigation::SettingsCategoryNavigation(const QList<ActionButton*>& buttons, QWidget* parent)
    : QWidget(parent), buttons_(buttons) {
    setObjectName(QStringLiteral("settings-category-layout"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (ActionButton* button : buttons_) {
        const QSize natural = button->sizeHint();
        naturalWidths_.push_back(natural.width());
        minimumHeights_.push_back(natural.height());
        // Placed by frame: no layout sizes it.
        button->setParent(this);
        // setGeometry is held to a widget's minimum and maximum size, so limits left on a button
        // would override the cell computed for it.
        button->setMinimumSize(0, 0);
        button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

std::vector<SettingsCategoryNavigation::Item> SettingsCategoryNavigation::items() const {
    const bool large = KitServices::current().boolForKey(QString::fromLatin1(KitKeys::largeControls));
    std::vector<Item> result;
    for (int index = 0; index < buttons_.size(); ++index) {
        ActionButton* button = buttons_[index];
        Item item;
        item.naturalWidth = naturalWidths_[std::size_t(index)];
        item.minimumHeight = minimumHeights_[std::size_t(index)];
        item.symbolInset = button->hasImage() ? (large ? 27 : 24) : 0;
        // The rectangle is far taller than a title needs, so only the width decides where the
        // lines break.
        item.wrappedTextHeight = [button](double textWidth) {
            const QFontMetricsF metrics(button->font());
            return metrics
                .boundingRect(QRectF(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                              button->text())
                .height();
        };
        result.push_back(std::move(item));
    }
    return result;
}

std::vector<SettingsCategoryNavigation::Row> SettingsCategoryNavigation::rows(double width) const {
    return rows(width, items());
}

int SettingsCategoryNavigation::heightForWidth(int width) const {
    return int(std::ceil(totalHeight(rows(width))));
}

QSize SettingsCategoryNavigation::sizeHint() const {
    double widest = 1;
    for (double natural : naturalWidths_)
        widest = std::max(widest, natural);
    const int count = int(buttons_.size());
    // Before it has a width: as if every button stood in one row at its natural width.
    const double available = width() > 0 ? width() : widest * count + spacing * std::max(count - 1, 0);
    return {int(std::ceil(widest)), int(std::ceil(totalHeight(rows(available))))};
}

QSize SettingsCategoryNavigation::minimumSizeHint() const {
    // A minimum width of 1 lets the parent shrink the widget until titles wrap; the height is the
    // one needed at the present width.
    return {1, heightForWidth(std::max(width(), 1))};
}

void SettingsCategoryNavigation::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void SettingsCategoryNavigation::layoutButtons() {
    if (width() <= 0)
        return;
    const std::vector<Row> laid = rows(width());
    double y = 0;
    for (const Row& row : laid) {
        for (int index = row.first; index < row.end; ++index) {
            ActionButton* button = buttons_[index];
            const int column = index - row.first;
            // The same test, tolerance included, as in the static rows(). If they differed, a
            // title could wrap in a row that had not grown for it.
            const bool wraps = naturalWidths_[std::size_t(index)] > row.itemWidth + 0.5;
            if (button->wrapsCommandTitle() != wraps)
                button->setWrapsCommandTitle(wraps);
            button->setGeometry(int(std::round((row.itemWidth + spacing) * column)), int(std::round(y)),
                                int(std::round(row.itemWidth)), int(std::round(row.height)));
        }
        y += row.height + spacing;
    }
    const double total = totalHeight(laid);
    // updateGeometry makes the parent lay out again, which may resize this widget and lead back
    // here. Reporting only a real change of height ends that loop.
    if (std::abs(total - fittedHeight_) > 0.5) {
        fittedHeight_ = total;
        updateGeometry();
    }
}

} // namespace zavo
