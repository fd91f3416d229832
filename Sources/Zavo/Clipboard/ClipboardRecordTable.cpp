/*
 * Shows the clipboard records as a two-column list, a check box beside a painted record, and turns
 * clicks and keys into calls to its owner. Model and delegate hold no records: both ask the same
 * kind of lookup function for a row's state whenever they need it, so after a change the owner
 * calls `reload` or `rowsChanged` to make the view ask again. The table sets row heights that
 * include the spacing below a row, so painting, hit testing and placing the action bar all
 * subtract that spacing before asking ClipboardListLayout for frames. A row that hosts the bar
 * must have been given the taller height through `applyRowHeights`.
 */
#include "Clipboard/ClipboardRecordTable.h"

#include "Clipboard/ClipboardListLayout.h"
#include "Clipboard/ClipboardRecordText.h"
#include "Desktop/SymbolIcons.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <cmath>

namespace zavo {
namespace {

// Looked up on each call, so a localizer installed later takes effect with the next paint or
// accessibility query. The static one only serves while none is installed.
const Localizer& localizer() {
    static Localizer english;
    const Localizer* installed = KitServices::current().localizer;
    return installed ? *installed : english;
}

QFont sizedFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// SourceIn keeps the symbol's alpha and replaces its colour, so the symbol serves as a mask: a
// half-transparent edge pixel stays half transparent in the new colour. This needs a format with
// an alpha channel, hence the conversion. The caller's image is left unchanged.
QImage tinted(const QImage& symbol, const QColor& colour) {
    QImage image = symbol.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

} // namespace

// ---- model

ClipboardRecordModel::ClipboardRecordModel(ClipboardRecordRows rows, ClipboardRecordRowLookup lookup,
                                           QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), lookup_(std::move(lookup)) {}

// A table has no child rows, so a valid parent gets 0, as Qt's model contract asks. The count
// comes from the callback each time and is not cached.
int ClipboardRecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_();
}

int ClipboardRecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// The delegate paints the cells itself, so the text returned here serves accessibility and other
// readers of the model. For a record titled "Invoice" column 0 reads "Select record: Invoice", and
// column 1 joins title, summary and metadata with ". ". A row past the end, or one whose lookup
// yields no record, gives an empty value.
QVariant ClipboardRecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_())
        return {};
    const ClipboardRecordRowState state = lookup_(index.row());
    if (!state.record)
        return {};
    const Localizer& words = localizer();
    const QString title = ClipboardRecordText::displayTitle(*state.record, words);
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole) {
        if (index.column() == 0)
            return words.string(QStringLiteral("Select record")) + QStringLiteral(": ") + title;
        return QStringList{title, ClipboardRecordText::summary(*state.record, words),
                           ClipboardRecordText::metadata(*state.record, words)}
            .join(QStringLiteral(". "));
    }
    if (role == Qt::ToolTipRole && index.column() == 1)
        return title;
    // Reports the check only. The model has no `setData` and does not flag the cell as checkable;
    // a toggle starts with the table's `checkClicked` signal.
    if (role == Qt::CheckStateRole && index.column() == 0)
        return state.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

// A full reset, because the number and order of rows may both have changed. The view drops its
// selection and current index with it, so the owner has to restore whatever should stay selected.
void ClipboardRecordModel::reload() {
    beginResetModel();
    endResetModel();
}

// Repaints single rows while selection and scroll position stay. Rows outside the current range
// are skipped, so a list of rows gathered before the records shrank does no harm.
void ClipboardRecordModel::rowsChanged(const QList<int>& rows) {
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, 1));
}

// ---- delegate

ClipboardRecordDelegate::ClipboardRecordDelegate(ClipboardRecordRowLookup lookup, QObject* parent)
    : QStyledItemDelegate(parent), lookup_(std::move(lookup)) {}

QSize ClipboardRecordDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const bool hosts = lookup_(index.row()).hostsActions;
    return {index.column() == 0 ? int(ClipboardListLayout::checkColumnWidth) : 200,
            int(ClipboardListLayout::rowHeightFor(hosts))};
}

// The box is inset by half the pen width on top of the fixed margins, because a stroke is centred
// on its path. For a row from 0 to 400, a width of 1 puts the path at 4.5 to 395.5 and a width of
// 2 at 5 to 395; either way the outer edge of the line lies at 4 and 396.
void ClipboardRecordDelegate::drawSelection(QPainter& painter, const QRectF& row, bool dark,
                                            bool highContrast) {
    const QColor blue = ProductColors::forAppearance(dark).systemBlue;
    QColor fill = blue;
    fill.setAlphaF(0.055);
    QColor stroke = blue;
    stroke.setAlphaF(0.4);
    const double width = highContrast ? 2 : 1;
    const QRectF box = row.adjusted(4 + width / 2, 1 + width / 2, -4 - width / 2, -1 - width / 2);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, width));
    painter.drawPath(path);
}

void ClipboardRecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const ClipboardRecordRowState state = lookup_(index.row());
    if (!state.record)
        return;
    const QWidget* widget = option.widget;
    // The row spacing stays empty below each row.
    const QRectF cell = QRectF(option.rect).adjusted(0, 0, 0, -ClipboardListLayout::rowSpacing);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        // One rounded shape across both columns, each cell drawing its share.
        const auto* view = qobject_cast<const QAbstractItemView*>(widget);
        const double rowWidth = view ? view->viewport()->width() : cell.width();
        // Both cells build the same shape, starting at the viewport's left edge and as wide as the
        // viewport, and the clip lets through only the part inside the current cell. The rounded
        // ends therefore appear only at the outer ends of the row. The inner save and restore keep
        // the clip away from the drawing that follows.
        const QRectF row(0, cell.top(), rowWidth, cell.height());
        painter->save();
        painter->setClipRect(cell);
        drawSelection(*painter, row, ProductPalette::dark(widget), ProductPalette::highContrast());
        painter->restore();
    }
    if (index.column() == 0)
        paintCheck(*painter, cell, state, widget);
    else
        paintRecord(*painter, cell, state, widget);
    painter->restore();
}

void ClipboardRecordDelegate::paintCheck(QPainter& painter, const QRectF& cell,
                                         const ClipboardRecordRowState& state, const QWidget* widget) const {
    // `mousePressEvent` computes this same frame to decide whether a click hits the box, so the
    // two must change together. The indicator keeps the size the style gives it and is centred in
    // the frame.
    const QRectF frame = ClipboardListLayout::checkboxFrame(cell.size()).translated(cell.topLeft());
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    box.rect = QRect(int(frame.center().x() - side / 2.0), int(frame.center().y() - side / 2.0), side, side);
    box.state = (state.checked ? QStyle::State_On : QStyle::State_Off) |
                (state.enabled ? QStyle::State_Enabled : QStyle::State_None);
    if (widget)
        box.palette = widget->palette();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, widget);
}

void ClipboardRecordDelegate::paintRecord(QPainter& painter, const QRectF& cell,
                                          const ClipboardRecordRowState& state, const QWidget* widget) const {
    const ClipboardHistoryEntry& record = *state.record;
    const Localizer& words = localizer();
    const bool dark = ProductPalette::dark(widget);
    const ProductColors colors = ProductColors::forAppearance(dark);
    // With `hostsActions` set, the content frame leaves room for the action bar, which
    // `placeInlineActions` puts into the matching `actions` frame.
    const QRectF content = ClipboardListLayout::recordCellFrames(cell.size(), state.hostsActions)
                               .content.translated(cell.topLeft());

    const bool marked = record.isPinned || record.isFavorite;
    // Pinned and favourite records take the user's accent colour, read from the settings on each
    // paint, so a new accent shows at the next repaint.
    const QColor iconColour =
        marked
            ? ProductPalette::accent(
                  KitServices::current().stringForKey(QString::fromLatin1(KitKeys::interfaceAccentHex)), dark)
            : colors.secondaryLabel;
    const QImage symbol = SymbolIcons::image(
        record.kind == ClipboardContentKind::image ? QStringLiteral("photo") : QStringLiteral("doc.text"));
    const QRectF iconBox(content.left(), content.center().y() - ClipboardListLayout::iconHeight / 2,
                         ClipboardListLayout::iconWidth, ClipboardListLayout::iconHeight);
    // A missing symbol leaves its box empty; the text keeps its place because it is measured from
    // the box and not from the drawn icon.
    if (!symbol.isNull()) {
        // At its own size, scaled down proportionally only when it does not fit the box.
        QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        // `size` is in logical pixels. A symbol of 64 by 32 pixels at a device pixel ratio of 2
        // counts as 32 by 16, and in a box of 20 by 20 it would shrink to 20 by 10.
        if (size.width() > iconBox.width() || size.height() > iconBox.height())
            size = size.scaled(iconBox.size(), Qt::KeepAspectRatio);
        const QRectF iconRect(iconBox.center().x() - size.width() / 2,
                              iconBox.center().y() - size.height() / 2, size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(iconRect, tinted(symbol, iconColour));
    }

    const QFont base = widget ? widget->font() : QApplication::font();
    const QFont titleFont = sizedFont(base, 13, QFont::DemiBold);
    const QFont summaryFont = sizedFont(base, 12);
    const QFont metadataFont = sizedFont(base, 10);
    const QFontMetricsF titleMetrics(titleFont), summaryMetrics(summaryFont), metadataMetrics(metadataFont);
    const double textLeft = iconBox.right() + ClipboardListLayout::contentSpacing;
    // At least 1, so that a column narrower than the icon still gives the text a positive width.
    const double textWidth = std::max(content.right() - textLeft, 1.0);
    // The 6 stands for the two gaps of 3 that `line` adds between the three lines. With heights of
    // 16, 15 and 12 the total is 49, so the title starts 24.5 above the centre, the summary 19
    // below that start and the metadata 37 below it.
    const double total = titleMetrics.height() + summaryMetrics.height() + metadataMetrics.height() + 6;
    double y = content.center().y() - total / 2;
    // Each call draws at `y` and then moves `y` down, so the calls below must stay in top to
    // bottom order. Text too long for the column is elided, not wrapped.
    auto line = [&](const QString& text, const QFont& font, const QFontMetricsF& metrics,
                    const QColor& colour) {
        painter.setFont(font);
        painter.setPen(colour);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, textWidth);
        painter.drawText(QRectF(textLeft, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         shown);
        y += metrics.height() + 3;
    };
    // Three quarters of the secondary label's own opacity: 0.6 would become 0.45.
    QColor tertiary = colors.secondaryLabel;
    tertiary.setAlphaF(tertiary.alphaF() * 0.75);
    line(ClipboardRecordText::displayTitle(record, words), titleFont, titleMetrics, colors.label);
    line(ClipboardRecordText::summary(record, words), summaryFont, summaryMetrics, colors.secondaryLabel);
    line(ClipboardRecordText::metadata(record, words), metadataFont, metadataMetrics, tertiary);
}

// ---- table

ClipboardRecordTable::ClipboardRecordTable(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("clipboard-records"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed keeps the user and the contents from changing row heights; they come from the default
    // below and from `applyRowHeights`.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(
        int(ClipboardListLayout::rowHeight + ClipboardListLayout::rowSpacing));
    horizontalHeader()->setMinimumSectionSize(1);
    // The record column takes whatever width the check column leaves, so the columns fill the
    // viewport and no horizontal scroll bar is needed. The delegate's selection shape relies on
    // rows starting at the viewport's left edge.
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows differ in height when one hosts the action bar, and scrolling by whole rows would jump
    // by uneven steps.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    applyBackground();
}

QColor ClipboardRecordTable::backgroundColor(bool dark) {
    return dark ? QColor::fromRgbF(0.13f, 0.16f, 0.21f, 1) : QColor(Qt::white);
}

// `setPalette` sends a PaletteChange event, and `changeEvent` answers that by calling this method
// again. The early return once both colours are in place is what ends the recursion; a further
// colour set here must not defeat it.
void ClipboardRecordTable::applyBackground() {
    QPalette palette = this->palette();
    const QColor colour = backgroundColor(ProductPalette::dark(this));
    if (palette.color(QPalette::Base) == colour && palette.color(QPalette::Highlight) == Qt::transparent)
        return;
    palette.setColor(QPalette::Base, colour);
    // The row draws its own selection; the style's highlight would cover it.
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    setPalette(palette);
}

void ClipboardRecordTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyBackground();
}

// The bar becomes a child of the viewport, so it uses the same coordinates as the cells and is
// destroyed with the viewport unless taken out before. A null bar only makes the table forget the
// current one, which is neither hidden nor deleted here.
void ClipboardRecordTable::setInlineActions(QWidget* bar, int row) {
    inlineBar_ = bar;
    inlineRow_ = bar ? row : -1;
    if (bar) {
        if (bar->parentWidget() != viewport())
            bar->setParent(viewport());
        // `setParent` hides a widget, so it has to be shown again after the move.
        bar->show();
    }
    placeInlineActions();
}

// `hostsActions` should say yes for the row given to `setInlineActions`, since the bar is laid out
// as if its row had the hosting height. The bar is placed last because every height above it
// shifts its row.
void ClipboardRecordTable::applyRowHeights(const std::function<bool(int row)>& hostsActions) {
    const int rows = model() ? model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        setRowHeight(
            row, int(ClipboardListLayout::rowHeightFor(hostsActions(row)) + ClipboardListLayout::rowSpacing));
    placeInlineActions();
}

// Does nothing when the bar was destroyed or moved to another parent, or when the model has shrunk
// past its row. `visualRect` already accounts for scrolling, so the result can be used directly as
// the child's geometry.
void ClipboardRecordTable::placeInlineActions() {
    if (!inlineBar_ || inlineBar_->parentWidget() != viewport() || !model() || inlineRow_ < 0 ||
        inlineRow_ >= model()->rowCount())
        return;
    const QRect cell = visualRect(model()->index(inlineRow_, 1));
    const QSizeF size(cell.width(), cell.height() - ClipboardListLayout::rowSpacing);
    // Passing true matters: `actions` is dereferenced below without a check, so the frames have to
    // contain it.
    const auto frames = ClipboardListLayout::recordCellFrames(size, true);
    inlineBar_->setGeometry(frames.actions->translated(cell.topLeft()).toAlignedRect());
    inlineBar_->raise();
}

void ClipboardRecordTable::updateGeometries() {
    QTableView::updateGeometries();
    placeInlineActions();
}

// The base class runs first because it moves the header offsets that `visualRect` reads.
void ClipboardRecordTable::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    placeInlineActions();
}

void ClipboardRecordTable::copy() {
    if (onCopy)
        onCopy();
}

// Replaces Qt's own selection of every row, so the owner decides what "all" means. Base class code
// that calls this virtual method ends up here too.
void ClipboardRecordTable::selectAll() {
    if (onSelectAll)
        onSelectAll();
}

// The keypad flag is removed first, so Delete on the numeric keypad works like the ordinary key.
// The other modifiers must match exactly: Ctrl+Shift+C goes on to the base class. A matched key is
// accepted even when its callback is empty and never reaches Qt's handling.
void ClipboardRecordTable::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    auto run = [event](const std::function<void()>& callback) {
        event->accept();
        if (callback)
            callback();
    };
    if (key == Qt::Key_C && modifiers == Qt::ControlModifier)
        return run(onCopy);
    if (key == Qt::Key_A && modifiers == Qt::ControlModifier)
        return run(onSelectAll);
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier)
        return run(onDelete);
    QTableView::keyPressEvent(event);
}

void ClipboardRecordTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left click in the check column never changes the row selection; on the check box it changes that
    // record's check alone.
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == 0) {
        event->accept();
        const QRect cell = visualRect(index);
        // The spacing is taken off the height as in `paint`, so the clickable box lies where the
        // box is drawn.
        const QRectF box = ClipboardListLayout::checkboxFrame(
                               QSizeF(cell.width(), cell.height() - ClipboardListLayout::rowSpacing))
                               .translated(cell.topLeft());
        if (box.contains(event->position()))
            emit checkClicked(index.row());
        return;
    }
    QTableView::mousePressEvent(event);
}

void ClipboardRecordTable::resizeEvent(QResizeEvent* event) {
    const int before = event->oldSize().width();
    QTableView::resizeEvent(event);
    setColumnWidth(0, int(ClipboardListLayout::checkColumnWidth));
    // Several width changes in one turn of the event loop give one report: going from 400 to 410
    // to 420, the first step starts the timer and the second finds `resizing_` set. The flag is
    // cleared before the callback, so a resize caused by the callback is reported again. With
    // `this` as the timer's context, nothing fires after the table is destroyed. Changes of height
    // alone are not reported.
    if (std::abs(event->size().width() - before) > 0.5 && !resizing_) {
        resizing_ = true;
        QTimer::singleShot(0, this, [this] {
            resizing_ = false;
            if (onWidthChanged)
                onWidthChanged();
        });
    }
    placeInlineActions();
}

} // namespace zavo
