/*
 * Shows recognised text blocks as checkable chips on a scrolling sheet, a page at a time, with
 * controls for selection, zoom and paging. `setBlocks` replaces the content; `rebuild` makes the
 * chips of the current page, and `layoutSheet` sizes the sheet and carries out any scroll left
 * waiting. The selection is kept as block ids in `selected_`, so it spans pages and outlives the
 * chips, which `refreshSelection` brings into line with it. An empty `explicitZoom_` means the
 * image follows the width of the view. Scroll targets are stored first and applied after layout,
 * because they depend on the new sheet.
 */
#include "Recognition/OCRBlockSelectionView.h"

#include "Application/NotificationCenter.h"
#include "Input/LocalKeyMonitor.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Recognition/OCRBlockAccessibility.h"
#include "Recognition/OCRBlockButton.h"
#include "Recognition/OCRBlockFlow.h"
#include "Recognition/OCRBlockGeometry.h"
#include "Recognition/OCRBlockTextLayout.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {

namespace {

// These are lookup keys, not the shown text: they are translated at the point of use, so
// `refreshLanguage` can look them up again.
const QString selectAllKey = QStringLiteral("Select all");
const QString countKey = QStringLiteral("Selected text blocks");
const QString zoomKey = QStringLiteral("Recognition zoom");
const QString selectedKey = QStringLiteral("Selected");
const QString notSelectedKey = QStringLiteral("Not selected");

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

QFont labelFont(double size) {
    return OCRBlockTextLayout::systemFont(size);
}

// The command buttons hold the page weakly: a click that arrives while the page goes away does nothing.
std::function<void()> weakly(OCRBlockSelectionView* view, void (OCRBlockSelectionView::*command)()) {
    return [page = QPointer<OCRBlockSelectionView>(view), command] {
        if (page)
            (page.data()->*command)();
    };
}

// Binds the factor to a button's action and holds the page weakly, as `weakly` does.
std::function<void()> zoomingBy(OCRBlockSelectionView* view, double factor) {
    return [page = QPointer<OCRBlockSelectionView>(view), factor] {
        if (page)
            page->zoomBy(factor);
    };
}

// Scroll bars that float over the sheet and show while it scrolls or the pointer is on them. Bars that
// took room would narrow the sheet, whose fitted image then grows shorter or taller: a sheet about as
// tall as the view would take its vertical bar away and bring it back again on every arrangement.
class OverlayScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A widget does not own the style it is given and must not outlive it: the one style of the bars
// lives as long as the application.
QStyle* overlayScrollBarStyle() {
    // The pointer turns null when the application deletes the style with its other children, and
    // the next call then makes a new one instead of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = new OverlayScrollBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// Both `event` and `keyPressEvent` decide through this function, so a key claimed from the
// window's shortcuts is one that the page then handles.
OCRBlockGeometry::KeyCommand keyCommandOf(const QKeyEvent& event) {
    return OCRBlockGeometry::keyCommand(event.key(), event.modifiers(),
                                        LocalKeyMonitor::keyDown(event).keyCode);
}

} // namespace

OCRBlockSelectionView::OCRBlockSelectionView(QWidget* parent) : QWidget(parent) {
    installOCRBlockAccessibility();
    setObjectName(QStringLiteral("ocr-block-selection-view"));
    setFocusPolicy(Qt::StrongFocus);

    all_ = new QCheckBox(localized(selectAllKey));
    all_->setObjectName(QStringLiteral("ocr-block-select-all"));
    all_->setAccessibleName(localized(selectAllKey));
    // The third state stands for a partial selection. A click would also step through it, but the
    // handler ends in `refreshSelection`, which sets the state from `selected_` again.
    all_->setTristate(true);
    all_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // `clicked` comes only from the user, not from `setCheckState`, so refreshing the box does not
    // toggle the blocks again.
    connect(all_, &QCheckBox::clicked, this, [this] { toggleAllBlocks(); });

    count_ = new OCRValueLabel;
    count_->setObjectName(QStringLiteral("ocr-block-selection-count"));
    count_->setFont(labelFont(12));
    count_->setAccessibleName(localized(countKey));
    count_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    previous_ = commandIconButton(QStringLiteral("Previous page"), QStringLiteral("chevron.left"),
                                  weakly(this, &OCRBlockSelectionView::showPreviousPage));
    previous_->setObjectName(QStringLiteral("ocr-page-previous"));
    next_ = commandIconButton(QStringLiteral("Next page"), QStringLiteral("chevron.right"),
                              weakly(this, &OCRBlockSelectionView::showNextPage));
    next_->setObjectName(QStringLiteral("ocr-page-next"));

    fit_ = commandTextButton(QStringLiteral("Fit width"), QStringLiteral("arrow.left.and.right"),
                             weakly(this, &OCRBlockSelectionView::zoomToFit));
    fit_->setObjectName(QStringLiteral("ocr-zoom-fit"));
    zoomOut_ = commandIconButton(QStringLiteral("Zoom out"), QStringLiteral("minus.magnifyingglass"),
                                 zoomingBy(this, OCRBlockGeometry::zoomOutFactor));
    zoomOut_->setObjectName(QStringLiteral("ocr-zoom-out"));
    zoomIn_ = commandIconButton(QStringLiteral("Zoom in"), QStringLiteral("plus.magnifyingglass"),
                                zoomingBy(this, OCRBlockGeometry::zoomInFactor));
    zoomIn_->setObjectName(QStringLiteral("ocr-zoom-in"));

    zoomLabel_ = new OCRValueLabel;
    zoomLabel_->setObjectName(QStringLiteral("ocr-zoom-value"));
    zoomLabel_->setFont(labelFont(11));
    zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zoomLabel_->setAccessibleName(localized(zoomKey));

    flow_ = new OCRBlockFlow;
    flow_->setFocusPolicy(Qt::ClickFocus);
    // Clicking the sheet gives the focus to this page, whose `keyPressEvent` handles select all
    // and copy. The chips are set up the same way in `rebuild`.
    flow_->setFocusProxy(this);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("ocr-block-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The sheet's size is set by `layoutSheet`; a resizable widget would be stretched by the
    // scroll area instead.
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(flow_);
    scroll_->setMinimumHeight(100);
    scroll_->verticalScrollBar()->setStyle(overlayScrollBarStyle());
    scroll_->horizontalScrollBar()->setStyle(overlayScrollBarStyle());
    QPalette sheet = scroll_->viewport()->palette();
    sheet.setColor(QPalette::Window, Qt::white);
    scroll_->viewport()->setPalette(sheet);
    scroll_->viewport()->setAutoFillBackground(true);
    // The layout depends on the viewport's width, which can change apart from this widget's own
    // size, so the viewport itself is watched.
    scroll_->viewport()->installEventFilter(this);

    auto* topBar = new QWidget;
    auto* top = new QHBoxLayout(topBar);
    top->setContentsMargins(10, 8, 10, 2);
    top->setSpacing(8);
    top->addWidget(all_, 0, Qt::AlignVCenter);
    top->addWidget(count_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    for (QWidget* control : {static_cast<QWidget*>(fit_), static_cast<QWidget*>(zoomOut_),
                             static_cast<QWidget*>(zoomLabel_), static_cast<QWidget*>(zoomIn_)})
        top->addWidget(control, 0, Qt::AlignVCenter);

    pages_ = new QLabel;
    pages_->setObjectName(QStringLiteral("ocr-page-value"));
    pagination_ = new QWidget;
    pagination_->setObjectName(QStringLiteral("ocr-pagination"));
    auto* paging = new QHBoxLayout(pagination_);
    paging->setContentsMargins(10, 0, 10, 0);
    paging->setSpacing(8);
    paging->addStretch(1);
    paging->addWidget(previous_, 0, Qt::AlignVCenter);
    paging->addWidget(pages_, 0, Qt::AlignVCenter);
    paging->addWidget(next_, 0, Qt::AlignVCenter);
    pagination_->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar);
    column->addSpacing(8);
    column->addWidget(scroll_, 1);
    column->addWidget(pagination_);

    // Without a notification center the page works but does not follow a change of language.
    if (NotificationCenter* center = KitServices::current().center)
        languageObserver_ =
            center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, this,
                                [this](const Notification&) { refreshLanguage(); });
    // Comes last because it writes to the labels, buttons and scroll bars made above.
    rebuild(false);
}

OCRBlockSelectionView::~OCRBlockSelectionView() = default;

// Starts afresh: zoom, waiting scroll, selection and page all belonged to the old blocks. The
// listener is told of the empty selection only after the new page stands.
void OCRBlockSelectionView::setBlocks(const std::vector<OCRTextBlock>& blocks,
                                      const std::optional<Size>& sourceSize) {
    blocks_.clear();
    blocks_.reserve(blocks.size());
    QSet<QUuid> seen;
    seen.reserve(qsizetype(blocks.size()));
    for (const OCRTextBlock& block : blocks) {
        // The first block with an id wins, so ids A, B, A leave two blocks. Unique ids let the
        // size of `selected_` be compared with the number of blocks.
        if (seen.contains(block.id))
            continue;
        seen.insert(block.id);
        blocks_.push_back(block);
    }
    sourceSize_ = sourceSize;
    flow_->setSourceSize(sourceSize);
    // Looks at the blocks of all pages, so the zoom controls do not switch on and off while
    // paging.
    spatialAvailable_ = OCRBlockGeometry::usableSourceSize(sourceSize) &&
                        std::any_of(blocks_.begin(), blocks_.end(), [](const OCRTextBlock& block) {
                            return OCRBlockGeometry::usableImageBox(block.normalizedBounds).has_value();
                        });
    explicitZoom_.reset();
    scrollAfterZoom_.reset();
    selected_.clear();
    page_ = 0;
    rebuild(false);
    notifySelection();
}

// Ids that belong to no block are dropped, which keeps `selected_` a subset of the blocks. The
// listener is called even if nothing changed.
void OCRBlockSelectionView::setSelected(const QSet<QUuid>& ids) {
    selected_.clear();
    for (const OCRTextBlock& block : blocks_)
        if (ids.contains(block.id))
            selected_.insert(block.id);
    refreshSelection();
    notifySelection();
}

// A partial selection becomes a full one, and only a full one is cleared: 2 of 3 goes to 3, then
// to 0. Comparing sizes is enough because `selected_` holds nothing but ids of these blocks.
void OCRBlockSelectionView::toggleAllBlocks() {
    if (qsizetype(blocks_.size()) == selected_.size()) {
        setSelected({});
        return;
    }
    QSet<QUuid> everything;
    everything.reserve(qsizetype(blocks_.size()));
    for (const OCRTextBlock& block : blocks_)
        everything.insert(block.id);
    setSelected(everything);
}

void OCRBlockSelectionView::toggle(OCRBlockButton* chip) {
    // Qt changes the check state before it emits `clicked`, so this reads the new state.
    if (chip->isChecked())
        selected_.insert(chip->block().id);
    else
        selected_.remove(chip->block().id);
    refreshSelection();
    notifySelection();
}

void OCRBlockSelectionView::notifySelection() {
    // The listener is optional and receives the whole selection, not just the change or the
    // current page.
    if (selectionChanged)
        selectionChanged(selected_);
}

void OCRBlockSelectionView::showPreviousPage() {
    page_ = std::max(page_ - 1, 0);
    rebuild(true);
}

void OCRBlockSelectionView::showNextPage() {
    // May step past the end; `rebuild` clamps the page before using it.
    page_ = page_ + 1;
    rebuild(true);
}

void OCRBlockSelectionView::rebuild(bool scrollToFirstBlock) {
    // Chips go away after the current event: the click that led here may still be running in one.
    for (OCRBlockButton* chip : flow_->buttons()) {
        // Deletion waits for the event loop, so the old chips are hidden at once or they would
        // show among the new ones. Clearing the list keeps the layout and selection code from
        // touching them.
        chip->hide();
        chip->deleteLater();
    }
    flow_->buttons().clear();

    const qsizetype total = qsizetype(blocks_.size());
    // Must come before the range and the page buttons, which rely on a page that exists.
    page_ = OCRBlockGeometry::clampedPage(page_, total);
    const OCRBlockGeometry::PageRange range = OCRBlockGeometry::pageRange(page_, total);
    for (qsizetype i = range.first; i < range.first + range.count; ++i) {
        auto* chip = new OCRBlockButton(blocks_[std::size_t(i)], flow_);
        chip->setFocusPolicy(Qt::ClickFocus);
        chip->setFocusProxy(this);
        // The captured chip is also the sender, so the connection ends with it and the pointer is
        // not used afterwards.
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { toggle(chip); });
        flow_->buttons().push_back(chip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    // The chips have changed even where the sheet's width has not, so the flow is told explicitly.
    flow_->setNeedsArrange();

    const int pages = OCRBlockGeometry::pageCount(total);
    // `page_` counts from 0 and the label from 1: the first of 250 blocks' pages reads "1 / 3".
    pages_->setText(OCRBlockGeometry::fraction(page_ + 1, pages));
    previous_->setCommandEnabled(page_ > 0);
    next_->setCommandEnabled(page_ + 1 < pages);
    pagination_->setVisible(pages >= 2);

    // The first chip's position is known only after layout, so paging leaves a flag for
    // `layoutSheet`. New content goes straight to the top left corner.
    scrollToPageStartAfterLayout_ = scrollToFirstBlock;
    if (!scrollToFirstBlock) {
        scroll_->horizontalScrollBar()->setValue(0);
        scroll_->verticalScrollBar()->setValue(0);
    }
    refreshSelection();
    refreshZoomControls();
    layoutSheet();
}

void OCRBlockSelectionView::refreshSelection() {
    const qsizetype total = qsizetype(blocks_.size());
    all_->setEnabled(total > 0);
    // The empty case is tested first: with no blocks at all, 0 equals the total and the box would
    // otherwise show as checked.
    if (selected_.isEmpty())
        all_->setCheckState(Qt::Unchecked);
    else if (selected_.size() == total)
        all_->setCheckState(Qt::Checked);
    else
        all_->setCheckState(Qt::PartiallyChecked);
    const QString count = OCRBlockGeometry::fraction(selected_.size(), total);
    count_->setText(count);
    count_->setAccessibleValue(count);
    const QString help = localized(QString::fromLatin1(OCRBlockButton::helpKey));
    const QString on = localized(selectedKey), off = localized(notSelectedKey);
    for (OCRBlockButton* chip : flow_->buttons()) {
        const bool selected = selected_.contains(chip->block().id);
        // `setChecked` does not emit `clicked`, so this does not lead back into `toggle`.
        chip->setChecked(selected);
        chip->setAccessibleTexts(help, selected ? on : off);
        chip->update();
    }
}

// Worked out from the viewport on each call, so it follows a resize. It is empty without a usable
// source size, which also keeps the division from a zero width.
std::optional<double> OCRBlockSelectionView::fitZoom() const {
    if (!OCRBlockGeometry::usableSourceSize(sourceSize_))
        return std::nullopt;
    return OCRBlockGeometry::fitZoom(scroll_->viewport()->width(), sourceSize_->width);
}

double OCRBlockSelectionView::zoom() const {
    return OCRBlockGeometry::currentZoom(explicitZoom_, fitZoom());
}

void OCRBlockSelectionView::refreshZoomControls() {
    const double current = zoom();
    // Without a source size there is no fit zoom; the current zoom fills its place, and the
    // buttons stay off because `spatialAvailable_` is false.
    const OCRBlockGeometry::ZoomControls controls = OCRBlockGeometry::zoomControls(
        spatialAvailable_, explicitZoom_, fitZoom().value_or(current), current);
    fit_->setCommandEnabled(controls.fitEnabled);
    fit_->setCommandSelected(controls.fitSelected);
    zoomOut_->setCommandEnabled(controls.zoomOutEnabled);
    zoomIn_->setCommandEnabled(controls.zoomInEnabled);
    zoomLabel_->setText(controls.label);
    zoomLabel_->setAccessibleValue(controls.label);
}

void OCRBlockSelectionView::zoomBy(double factor) {
    if (!spatialAvailable_)
        return;
    const std::optional<double> fit = fitZoom();
    if (!fit)
        return;
    // Steps from the zoom on show, so the first step after fitting starts at the fit: 0.5 times
    // 1.25 becomes 0.625.
    applyZoom(OCRBlockGeometry::zoomedBy(zoom(), factor, *fit));
}

void OCRBlockSelectionView::zoomToFit() {
    // Clearing the user's zoom, rather than storing the fit as a number, lets the image follow
    // later changes of the view's width.
    applyZoom(std::nullopt);
}

void OCRBlockSelectionView::applyZoom(const std::optional<double>& zoom) {
    // Keeps the point at the middle of the view in place, as a fraction of the sheet, and must run
    // before the sheet changes size. Scrolled to 100 in a view of 400 on a sheet of 1000, it is
    // 0.3; on a sheet of 2000 the bar then goes to 600 - 200 = 400. An empty sheet is skipped, as
    // it would divide by 0.
    if (flow_->width() > 0 && flow_->height() > 0) {
        const QWidget* viewport = scroll_->viewport();
        const double x = scroll_->horizontalScrollBar()->value() + viewport->width() * 0.5;
        const double y = scroll_->verticalScrollBar()->value() + viewport->height() * 0.5;
        scrollAfterZoom_ = QPointF(x / flow_->width(), y / flow_->height());
    }
    explicitZoom_ = zoom;
    layoutSheet();
}

// Runs on a rebuild, a zoom, a change of language and a viewport resize. The scroll steps below
// read the flow's size and chip positions, so they must follow both setters.
void OCRBlockSelectionView::layoutSheet() {
    const QWidget* viewport = scroll_->viewport();
    const OCRBlockGeometry::SheetSize sheet =
        OCRBlockGeometry::sheetSize(viewport->width(), sourceSize_, spatialAvailable_, explicitZoom_);
    flow_->setImageWidth(sheet.imageWidth);
    flow_->setSheetWidth(sheet.width);
    // The fit zoom moves with the viewport's width, so the label and buttons may be out of date
    // after a mere resize.
    refreshZoomControls();
    // A zoom's target goes before a page start, whose flag then waits for a later layout. Either
    // one also waits while the viewport lacks the size it needs. The target is cleared once used,
    // so a later resize does not jump back to it; the scroll bars clamp values outside their
    // range.
    if (scrollAfterZoom_ && viewport->width() > 0) {
        const QPointF centre = *scrollAfterZoom_;
        scrollAfterZoom_.reset();
        scroll_->horizontalScrollBar()->setValue(
            int(std::round(centre.x() * flow_->width() - viewport->width() * 0.5)));
        scroll_->verticalScrollBar()->setValue(
            int(std::round(centre.y() * flow_->height() - viewport->height() * 0.5)));
    } else if (scrollToPageStartAfterLayout_ && viewport->height() > 0) {
        scrollToPageStartAfterLayout_ = false;
        const int top = flow_->buttons().empty() ? 0 : flow_->buttons().front()->y();
        scroll_->horizontalScrollBar()->setValue(0);
        // Leaves 8 points above the first chip in view; a chip at 8 or higher up scrolls to 0.
        scroll_->verticalScrollBar()->setValue(std::max(top - 8, 0));
    }
}

void OCRBlockSelectionView::refreshLanguage() {
    all_->setText(localized(selectAllKey));
    all_->setAccessibleName(localized(selectAllKey));
    count_->setAccessibleName(localized(countKey));
    zoomLabel_->setAccessibleName(localized(zoomKey));
    // Also renews the chips' accessible texts, which are translated there.
    refreshSelection();
    layoutSheet();
}

bool OCRBlockSelectionView::event(QEvent* event) {
    // The page's own keys win over the window's shortcuts for the same keys while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (keyCommandOf(*key) != OCRBlockGeometry::KeyCommand::none) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void OCRBlockSelectionView::keyPressEvent(QKeyEvent* event) {
    switch (keyCommandOf(*event)) {
    case OCRBlockGeometry::KeyCommand::selectAll: {
        QSet<QUuid> everything;
        for (const OCRTextBlock& block : blocks_)
            everything.insert(block.id);
        // Unlike the check box this never clears: pressing the keys again leaves the full
        // selection as it is.
        setSelected(everything);
        event->accept();
        return;
    }
    case OCRBlockGeometry::KeyCommand::copy:
        // The key counts as handled even when no copy handler is set.
        if (onCopy)
            onCopy();
        event->accept();
        return;
    case OCRBlockGeometry::KeyCommand::none:
        QWidget::keyPressEvent(event);
        return;
    }
}

bool OCRBlockSelectionView::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed; the event still goes on to the viewport.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layoutSheet();
    return QWidget::eventFilter(watched, event);
}

} // namespace zavo
