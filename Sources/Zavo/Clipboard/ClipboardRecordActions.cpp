/*
 * Lays record buttons out in one line inside a scroll area and lays them out again whenever
 * something changes their widths. Frames come from the shared list layout functions and are
 * recomputed from the buttons on each pass, so none are stored that could go stale. Resizes,
 * layout requests and preference notices all lead to the same placement method.
 */
#include "Clipboard/ClipboardRecordActions.h"

#include "Application/NotificationCenter.h"
#include "Clipboard/ClipboardListLayout.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace zavo {

ClipboardRecordActions::ClipboardRecordActions(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)), content_(new QWidget) {
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is sized by layoutButtons; a resizable scroll area would override that size.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // The bar shows the row beneath it.
    scroll_->viewport()->setAttribute(Qt::WA_NoSystemBackground);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll_->setWidget(content_);
    // A button's new title or image reaches its parent, the content, as a layout request.
    content_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Titles and the large-controls height may change with these notices.
    if (NotificationCenter* center = KitServices::current().center)
        for (const char* name :
             {KitKeys::interfaceLanguageDidChange, KitKeys::annotationToolbarPreferencesDidChange,
              KitKeys::productPreferencesDidChange, KitKeys::defaultsDidChange})
            observers_ << center->addObserver(QString::fromLatin1(name), nullptr, this,
                                              [this](const Notification&) { layoutButtons(); });
}

ClipboardRecordActions::~ClipboardRecordActions() = default;

void ClipboardRecordActions::configure(const QList<QWidget*>& buttons) {
    // Buttons that drop out are detached, not deleted, so they can be configured again later.
    // Those in the new list keep their parent, and ones already destroyed read as null.
    for (const QPointer<QWidget>& old : buttons_)
        if (old && !buttons.contains(old.data()))
            old->setParent(nullptr);
    buttons_.clear();
    for (QWidget* button : buttons) {
        button->setParent(content_);
        // Changing the parent hides a widget, so it is shown again. This also reveals a button
        // hidden beforehand: hiding one has to follow this call.
        button->show();
        buttons_ << button;
    }
    layoutButtons();
}

QList<std::pair<QWidget*, QRectF>> ClipboardRecordActions::metrics() const {
    QList<QWidget*> shown;
    QList<double> widths;
    // isHidden tells only of a button hidden itself, so frames are also right while the bar or its
    // window is not on screen yet.
    for (const QPointer<QWidget>& button : buttons_)
        if (button && !button->isHidden()) {
            shown << button.data();
            widths << commandContentWidth(button.data());
        }
    const QList<QRectF> frames = ClipboardListLayout::actionFrames(
        widths, KitServices::current().boolForKey(QString::fromLatin1(KitKeys::largeControls)));
    QList<std::pair<QWidget*, QRectF>> result;
    for (qsizetype i = 0; i < shown.size(); ++i)
        result.append({shown[i], frames[i]});
    return result;
}

// The height is fixed to the bar and the width left to the expanding policy; buttons that need
// more room scroll.
QSize ClipboardRecordActions::sizeHint() const {
    return {0, int(ClipboardListLayout::actionBarHeight)};
}

void ClipboardRecordActions::layoutButtons() {
    scroll_->setGeometry(rect());
    const auto frames = metrics();
    const double right = frames.isEmpty() ? 0 : frames.last().second.right();
    // The content is never narrower than the bar: buttons ending at 89 in a bar 300 wide give 300,
    // in one 60 wide they give 89 and scrolling.
    content_->resize(int(std::max(right, double(width()))), int(ClipboardListLayout::actionBarHeight));
    for (const auto& [button, frame] : frames)
        button->setGeometry(frame.toAlignedRect());
    // Once everything fits, an earlier scroll offset would leave the first buttons out of view.
    if (right <= width())
        scroll_->horizontalScrollBar()->setValue(0);
}

void ClipboardRecordActions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

// Covers layout requests sent to the bar itself; those for the content arrive through the event
// filter.
bool ClipboardRecordActions::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        layoutButtons();
    return QWidget::event(event);
}

bool ClipboardRecordActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        layoutButtons();
    // The request is observed, not consumed, so the content still receives it.
    return QWidget::eventFilter(watched, event);
}

} // namespace zavo
