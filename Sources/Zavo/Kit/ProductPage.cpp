/*
 * Builds the program's pages, cards and scroll areas, and the containers that rearrange their
 * children to suit the width. The builder functions nest plain widgets: content goes into a
 * CommandStack, that is pinned into a card or document, and the document goes into a scroll area.
 * The three adaptive containers start stacked; each resizeEvent then works out the mode for the
 * new width and rearranges only when it differs from the stored one. Their minimum width comes
 * from the stacked form or the widest card, so a parent can shrink them far enough to switch back.
 */
#include "Kit/ProductPage.h"

#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight) {
    auto* result = new QLabel(text);
    QFont font = result->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    result->setFont(font);
    return result;
}

} // namespace

ProductPageView::ProductPageView(QWidget* parent) : QWidget(parent) {}

void ProductPageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The whole widget goes in as bounds and the exposed part as the dirty area, so a partial
    // repaint keeps the glow anchored to the top of the page.
    ProductPalette::drawBackground(painter, QRectF(rect()), QRectF(event->rect()),
                                   ProductPalette::dark(this));
}

ProductSurfaceView::ProductSurfaceView(QWidget* parent) : QWidget(parent) {}

void ProductSurfaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColors colors = ProductPalette::colors(this);
    const qreal line = ProductPalette::highContrast() ? 2 : 1;
    // The path is inset for the same line width the pen uses below, so the two must change
    // together. With a line of 1 the inset is 0.5 and the corner radius 11.5; with 2 they are 1
    // and 11.
    const QPainterPath shape = ProductSurfaceStroke::path(QRectF(rect()), 12, line, devicePixelRatioF());
    QColor outline = colors.separator;
    outline.setAlphaF(0.65f);
    painter.fillPath(shape, colors.surface);
    painter.strokePath(shape, QPen(outline, line));
}

ProductSurfaceView* productSection(const QString& title, const std::optional<QString>& subtitle,
                                   QWidget* content) {
    KitServices& services = KitServices::current();
    auto* column = new CommandStack(Qt::Vertical, 14);
    column->addArrangedView(label(services.tr(title), 17, QFont::DemiBold));
    if (subtitle) {
        QLabel* sub = label(services.tr(*subtitle), 12, QFont::Normal);
        sub->setWordWrap(true);
        QPalette palette = sub->palette();
        palette.setColor(QPalette::WindowText, ProductColors::forAppearance(false).secondaryLabel);
        sub->setPalette(palette);
        // The text is drawn in the placeholder role, which appearancePalette fills with the
        // secondary label colour of the current appearance.
        sub->setForegroundRole(QPalette::PlaceholderText);
        // A long subtitle would otherwise ask for its own preferred width; with its hint ignored
        // it wraps within whatever width the card has.
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addArrangedView(sub);
        column->setFillsAcross(sub, true);
    }
    column->addArrangedView(content);
    auto* surface = new ProductSurfaceView;
    pin(column, surface, 18);
    return surface;
}

ProductPageView* productSettingsPanel(const QString& title, const QList<QWidget*>& sections,
                                      QWidget* footer) {
    auto* root = new ProductPageView;
    auto* body = new QScrollArea;
    body->setFrameShape(QFrame::NoFrame);
    body->setWidgetResizable(true);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body->setAutoFillBackground(false);
    body->viewport()->setAutoFillBackground(false);
    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    auto* column = new CommandStack(Qt::Vertical, 14);
    column->setFillsCrossAxis(true);
    for (QWidget* section : sections)
        column->addArrangedView(section);
    // The document gets its contents before setWidget, so the scroll area takes over a widget that
    // already has a size to report.
    pin(column, document, 18);
    body->setWidget(document);
    // QScrollArea::setWidget turns the background fill on, so it has to be switched off again
    // afterwards for the page's glow to show through.
    document->setAutoFillBackground(false);

    auto* footerSurface = new ProductSurfaceView;
    pin(footer, footerSurface, 12);

    auto* layout = new QVBoxLayout(root);
    // The sides have no margin so that the scroll area reaches both window edges; the title and
    // footer rows bring their own 18, which matches the inset of the sections.
    layout->setContentsMargins(0, 18, 0, 18);
    layout->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(18, 0, 18, 0);
    titleRow->addWidget(label(KitServices::current().tr(title), 20, QFont::DemiBold));
    layout->addLayout(titleRow);
    // The stretch gives spare height to the scroll area, which keeps the title at the top and the
    // footer at the bottom.
    layout->addWidget(body, 1);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(18, 0, 18, 0);
    footerRow->addWidget(footerSurface);
    layout->addLayout(footerRow);
    return root;
}

VerticalPageScrollArea::VerticalPageScrollArea(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize VerticalPageScrollArea::minimumSizeHint() const {
    QSize hint = QScrollArea::minimumSizeHint();
    // Room for the scroll bar is counted even while it is hidden, so its appearance cannot cover
    // content. A document needing 400 with a bar of 15 and no frame gives 415.
    if (widget())
        hint.setWidth(std::max(hint.width(), widget()->minimumSizeHint().width() +
                                                 verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
    return hint;
}

bool VerticalPageScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea filters its widget's events, so the document's layout requests arrive here.
    // updateGeometry makes the parent layout ask for minimumSizeHint again, and the event still
    // goes on to the base class, which resizes the document.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

namespace {

// Sets up the scroller it is given, so the two public functions differ only in the class they pass
// in.
QScrollArea* scrollingPage(QScrollArea* scroller, QWidget* page, int inset) {
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    auto* document = new QWidget;
    pin(page, document, inset);
    scroller->setWidget(document);
    document->setAutoFillBackground(false);
    return scroller;
}

} // namespace

QScrollArea* productScrollingPage(QWidget* page, int inset) {
    return scrollingPage(new QScrollArea, page, inset);
}

QScrollArea* productWholeWidthScrollingPage(QWidget* page, int inset) {
    return scrollingPage(new VerticalPageScrollArea, page, inset);
}

ProductAdaptiveColumns::ProductAdaptiveColumns(const QList<QWidget*>& panes, int spacing, int breakpoint)
    : CommandStack(Qt::Vertical, spacing), breakpoint_(breakpoint) {
    allowNarrowerThanArrangement();
    for (QWidget* pane : panes)
        addArrangedView(pane);
    // Called although single_ is already true: resizeEvent acts only on a change, so the stacked
    // settings have to be applied once here.
    updateSizing(true);
}

void ProductAdaptiveColumns::resizeEvent(QResizeEvent* event) {
    CommandStack::resizeEvent(event);
    // With a breakpoint of 700, a width of 699 stacks the panes and 700 puts them side by side. A
    // width of zero is skipped, as it says nothing about the final layout.
    if (width() > 0 && singleColumn(width(), breakpoint_) != single_)
        updateSizing(!single_);
}

void ProductAdaptiveColumns::updateSizing(bool single) {
    single_ = single;
    // Stacked, every pane takes the full width; side by side, they share it equally and take the full
    // height, and a pane that cannot grow keeps to the top.
    setFillsCrossAxis(single);
    setAlignsTop(!single);
    for (const auto& pane : arrangedViews()) {
        // Fixed and Maximum policies lack the grow flag, so such panes keep their height;
        // Preferred and Expanding ones have it and are stretched.
        if (pane)
            setFillsAcross(pane, !single && (pane->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag));
    }
    setDistributesEqually(!single);
    setOrientation(single ? Qt::Vertical : Qt::Horizontal);
}

// The grid keeps plain pointers to the cards and reads them on each reflow and size query, so the
// cards must live as long as the grid.
ProductAdaptiveGrid::ProductAdaptiveGrid(const QList<QWidget*>& cards) : cards_(cards) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The layout must not impose the minimum of a two-card row on the grid, or it could not become
    // narrow enough to return to one column.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    reflow(1);
}

// The width is that of the widest single card, whatever the current column count: cards of 300 and
// 340 give 340. The height is that of the rows as they stand now.
QSize ProductAdaptiveGrid::minimumSizeHint() const {
    int width = 0;
    for (QWidget* card : cards_)
        width = std::max(width, card->minimumSizeHint().expandedTo(card->minimumSize()).width());
    return {width, layout()->minimumSize().height()};
}

// Five cards in two columns give 2, 2, 1. A column count below one is treated as one, which also
// keeps the loop moving towards its end, and a count of zero or less gives no rows.
std::vector<int> ProductAdaptiveGrid::rowSizes(int count, int columns) {
    std::vector<int> sizes;
    const int perRow = std::max(1, columns);
    for (int left = std::max(0, count); left > 0; left -= perRow)
        sizes.push_back(std::min(perRow, left));
    return sizes;
}

void ProductAdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() > 0 && columnsFor(width()) != columns_)
        reflow(columnsFor(width()));
}

void ProductAdaptiveGrid::reflow(int columns) {
    for (CommandStack* row : rows_) {
        // The list is copied because cards are taken out of the row while the loop runs.
        const auto cards = row->arrangedViews();
        for (const auto& card : cards) {
            if (card) {
                row->removeArrangedView(card);
                // The cards go back to the grid before the row is deleted, since a widget destroys
                // its children with it.
                card->setParent(this);
            }
        }
        layout()->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();
    columns_ = columns;
    qsizetype next = 0;
    // The row sizes add up to the number of cards, so next runs through the list once and stays in
    // range.
    for (int size : rowSizes(static_cast<int>(cards_.size()), columns)) {
        auto* row = new CommandStack(Qt::Horizontal, 16, this);
        row->setDistributesEqually(true);
        for (int i = 0; i < size; ++i)
            row->addArrangedView(cards_[next++]);
        layout()->addWidget(row);
        rows_.append(row);
    }
}

ProductAdaptiveRow::ProductAdaptiveRow(const QList<QWidget*>& views, int spacing)
    : CommandStack(Qt::Vertical, spacing) {
    allowNarrowerThanArrangement();
    for (QWidget* view : views)
        addArrangedView(view);
    updateSizing(true);
}

// Adds the content widths and the gaps between views still present: 80, 120 and 60 with a spacing
// of 10 need 260 + 20 = 280. It does not depend on the current orientation's spacing or mode.
int ProductAdaptiveRow::neededWidth() const {
    int total = 0;
    int count = 0;
    for (const auto& view : arrangedViews()) {
        if (!view)
            continue;
        total += commandContentWidth(view);
        ++count;
    }
    return total + spacing() * std::max(0, count - 1);
}

void ProductAdaptiveRow::resizeEvent(QResizeEvent* event) {
    CommandStack::resizeEvent(event);
    // One pixel of shortfall is tolerated: for a needed width of 280, a width of 279 stays in a
    // row and 278 stacks.
    if (width() > 0 && prefersVertical(width(), neededWidth()) != vertical_)
        updateSizing(!vertical_);
}

void ProductAdaptiveRow::updateSizing(bool vertical) {
    vertical_ = vertical;
    for (const auto& view : arrangedViews()) {
        auto* text = qobject_cast<QLabel*>(view.data());
        // Only labels are stretched when stacked; buttons and other controls keep their own width.
        if (view)
            setFillsAcross(view, vertical && text);
    }
    setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
}

// An image of 2880 x 1800 pixels shown at 1440 x 900 points with a selection of 100.25 x 50 gives
// 200.5 x 100, rounded to 201 x 100. Without region capture, a selection or a positive logical
// size, the base size is returned, which also rules out a division by zero.
QSize canvasEffectiveNativeSize(QSize basePixels, QSizeF logicalSize, std::optional<QRectF> selection,
                                bool regionCapture) {
    if (regionCapture && selection && logicalSize.width() > 0 && logicalSize.height() > 0) {
        // Rounded to the nearest pixel, at least one; a selection past any screen cannot overflow the size.
        const auto pixels = [](double value) {
            // The clamp comes before the conversion because an out-of-range double has no defined
            // int value; infinities and NaN become 1.
            return std::isfinite(value) ? int(std::clamp(std::round(value), 1.0, 1e9)) : 1;
        };
        return {pixels(basePixels.width() * selection->width() / logicalSize.width()),
                pixels(basePixels.height() * selection->height() / logicalSize.height())};
    }
    return basePixels;
}

} // namespace zavo
