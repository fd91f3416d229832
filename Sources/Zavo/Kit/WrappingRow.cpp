/*
 * Flows a row of widgets onto as many lines as the width requires. A single routine, arrange(),
 * both measures and places: heightForWidth() runs it without moving anything and setGeometry()
 * runs it for real, so the announced height and the actual lines agree. The layout owns its items,
 * while the widget around it only fills the layout and sets the size policy.
 */
#include "Kit/WrappingRow.h"

#include <QSizePolicy>
#include <algorithm>

namespace zavo {

WrappingLayout::WrappingLayout(int horizontalSpacing, int verticalSpacing)
    : horizontal_(horizontalSpacing), vertical_(verticalSpacing) {}

// The items have to be deleted here, because the base destructor can no longer reach these
// overrides. Deleting a widget's layout item does not delete the widget.
WrappingLayout::~WrappingLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

// A null result outside the range is how Qt's own loops over a layout find the end.
QLayoutItem* WrappingLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// The caller owns the item that is taken out.
QLayoutItem* WrappingLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrappingLayout::sizeHint() const {
    // One line when there is room for it.
    QSize size;
    // Counts the items that are not empty, so spacing goes before each one except the first and a
    // hidden widget leaves no gap.
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        size.setWidth(size.width() + hint.width() + (shown++ > 0 ? horizontal_ : 0));
        size.setHeight(std::max(size.height(), hint.height()));
    }
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

QSize WrappingLayout::minimumSize() const {
    // The widest item, so each keeps its whole title on a line of its own.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size.grownBy(contentsMargins());
}

void WrappingLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// With a width of 200, both margins 0, spacings 8 and 6, and items 80, 60 and 100 wide, the third
// would need 256 and starts a second line. If the lines are 30 and 24 high, the result is 60. The
// height of `rect` is not used, so heightForWidth() can pass 0.
int WrappingLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    // Each line is filled first, then its items are centred on the line's height.
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    const auto place = [&] {
        int x = area.x();
        for (QLayoutItem* item : line) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
            x += hint.width() + horizontal_;
        }
        y += lineHeight + vertical_;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int needed = line.isEmpty() ? hint.width() : lineWidth + horizontal_ + hint.width();
        // An exact fit stays on the line. The first item on a line is accepted even if it is too
        // wide, so no empty line is produced.
        if (!line.isEmpty() && needed > area.width())
            place();
        // Computed again because place() may just have emptied the line.
        lineWidth = line.isEmpty() ? hint.width() : lineWidth + horizontal_ + hint.width();
        lineHeight = std::max(lineHeight, hint.height());
        line.append(item);
    }
    const bool any = !line.isEmpty() || y > area.y();
    if (!line.isEmpty())
        place();
    // place() adds spacing after the last line as well, which is taken off here; without items
    // there is none to remove.
    const int content = any ? y - vertical_ - area.y() : 0;
    const QMargins margins = contentsMargins();
    return content + margins.top() + margins.bottom();
}

WrappingRow::WrappingRow(const QList<QWidget*>& views, int horizontalSpacing, int verticalSpacing,
                         QWidget* parent)
    : QWidget(parent) {
    auto* layout = new WrappingLayout(horizontalSpacing, verticalSpacing);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* view : views)
        layout->addWidget(view);
    // Makes this widget the parent of the views, so they are destroyed with it.
    setLayout(layout);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Gives the same answer as the layout's hasHeightForWidth(): the height depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace zavo
