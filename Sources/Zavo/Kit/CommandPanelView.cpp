/*
 * Builds a toolbar panel from a vertical list of rows and paints a rounded, outlined surface with
 * a shadow that follows the same outline. The layout and rows_ hold the same widgets at the same
 * positions, so replaceRow changes both. The row at index 2 is wrapped in a CommandActionBand
 * before it is stored. Row heights come from rowHeight both when a row is prepared and when
 * preferredCommandSize adds them up, which keeps the size hint in step with the layout.
 */
#include "Kit/CommandPanelView.h"

#include "Kit/CommandRows.h"
#include "Kit/PanelShadowEffect.h"
#include "Kit/ProductPalette.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {

namespace {
const char* rowIdentifiers[] = {"annotation-tools-row", "annotation-properties-row",
                                "annotation-actions-row"};
}

CommandActionBand::CommandActionBand(QWidget* content) : content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

// The height is the 8 point top margin plus 48 for the content. If the content has been deleted,
// content_ is null and the width is 0.
QSize CommandActionBand::sizeHint() const {
    return {commandContentWidth(content_), 56};
}

CommandPanelView::CommandPanelView(const QList<QWidget*>& rows) {
    setObjectName(QStringLiteral("annotation-command-panel"));
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(12, 8, 12, 8);
    content_->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QWidget* row = prepareRow(static_cast<int>(i), rows[i]);
        rows_.append(row);
        content_->addWidget(row);
    }
    setGraphicsEffect(new PanelShadowEffect(
        QColor(0, 0, 0, 26), 8, [this](const QRectF& bounds) { return outline(bounds); }, this));
}

QPainterPath CommandPanelView::outline(const QRectF& bounds) const {
    const qreal line = ProductPalette::highContrast() ? 2 : 1;
    return ProductSurfaceStroke::path(bounds, 12, line, devicePixelRatioF());
}

int CommandPanelView::rowHeight(int index) {
    return index >= 0 && index < int(rowHeights.size()) ? rowHeights[std::size_t(index)] : laterRowHeight;
}

QWidget* CommandPanelView::prepareRow(int index, QWidget* view) {
    QWidget* row = index == 2 ? new CommandActionBand(view) : view;
    if (index < 3)
        row->setObjectName(QString::fromLatin1(rowIdentifiers[index]));
    row->setFixedHeight(rowHeight(index));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

// `view` must be a new widget, not the row already in place, because the old row is deleted here.
// The object name is carried over so that lookups by name still find the row.
void CommandPanelView::replaceRow(int index, QWidget* view) {
    if (index < 0 || index >= rows_.size() || !view)
        return;
    QWidget* old = rows_[index];
    const QString identifier = old->objectName();
    QWidget* row = index == 2 ? new CommandActionBand(view) : view;
    row->setObjectName(identifier);
    row->setFixedHeight(rowHeight(index));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_->removeWidget(old);
    old->hide();
    // Deletion waits for the event loop, so a control inside the old row can trigger the
    // replacement and still finish its handler. The row is hidden first because it stays a child
    // of the panel until then.
    old->deleteLater();
    content_->insertWidget(index, row);
    rows_[index] = row;
    update();
}

QSize CommandPanelView::preferredCommandSize() const {
    int width = 0;
    // Starts with the 8 point margins above and below. Three rows give 16 + 48 + 48 + 56 = 168,
    // and a widest row of 300 gives 324 with the two side margins of 12.
    int height = 16;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        width = std::max(width, commandContentWidth(rows_[i]));
        height += rowHeight(static_cast<int>(i));
    }
    return {width + 24, height};
}

void CommandPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColors colors = ProductPalette::colors(this);
    const qreal line = ProductPalette::highContrast() ? 2 : 1;
    const QPainterPath shape = outline(QRectF(rect()));
    QColor edge = colors.separator;
    edge.setAlphaF(0.65f);
    painter.fillPath(shape, colors.surface);
    painter.strokePath(shape, QPen(edge, line));
}

} // namespace zavo
