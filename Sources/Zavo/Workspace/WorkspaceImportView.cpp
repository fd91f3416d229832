/*
 * Builds the page offered when no image is open, where the user can open, paste or drop one. The
 * buttons, the paste key and drops all end in the workspace controller's actions, so the view does
 * no importing itself. A host widget sizes the card inside the scrolling page, and a notification
 * observer renews the texts when the interface language changes.
 */
#include "Workspace/WorkspaceImportView.h"

#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Workspace/HomeCards.h"
#include "Workspace/HomeView.h"
#include "Workspace/WorkspaceController.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

namespace zavo {

namespace {

// These keys serve twice, for the labels' first texts and for finding the labels again in collect,
// so both uses stay in step.
const char* const headingKey = "Image editor";
const char* const titleKey = "No image open";
const char* const explanationKey = "Open, paste or drop an existing image or project.";

} // namespace

WorkspaceImportCardHost::WorkspaceImportCardHost(QWidget* card) : card_(card) {
    card_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The height follows the card's current width, because wrapped text needs more lines in a narrower
// card. cardWidth_ holds the width from the last resize.
QSize WorkspaceImportCardHost::sizeHint() const {
    const int width = cardWidth_;
    const int height = card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
    return {width, height};
}

QSize WorkspaceImportCardHost::minimumSizeHint() const {
    // A minimum width of 1 lets the layout make the host narrower than its card, and the next
    // resize then fits the card to it.
    return {1, sizeHint().height()};
}

void WorkspaceImportCardHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The new width is stored first, since sizeHint reads it. updateGeometry then tells the parent
    // layout that the hint may have changed, so the height is worked out again for this width.
    cardWidth_ = cardWidthFor(width());
    card_->setGeometry(0, 0, cardWidth_, height());
    updateGeometry();
}

WorkspaceImportView::WorkspaceImportView(WorkspaceController* workspace) : workspace_(workspace) {
    const KitServices& kit = KitServices::current();
    setObjectName(QStringLiteral("workspace-image-import"));
    setAcceptDrops(true);
    // Key presses reach keyPressEvent only with keyboard focus, which presentWorkspace gives to
    // this view as its content.
    setFocusPolicy(Qt::StrongFocus);

    QLabel* heading = homeLabel(kit.tr(QString::fromLatin1(headingKey)), 24, QFont::DemiBold, false);
    heading->setObjectName(QStringLiteral("image-workspace-heading"));

    auto* card = new ProductSurfaceView;
    card->setObjectName(QStringLiteral("image-import-card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* placeholder = new QLabel;
    placeholder->setObjectName(QStringLiteral("image-empty-placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setFixedHeight(52);
    placeholder->setPixmap(QPixmap::fromImage(tintedSymbol(
        QStringLiteral("photo.on.rectangle.angled"), ProductColors::forAppearance(false).systemBlue, 52)));
    placeholder_ = placeholder;
    QLabel* title = homeLabel(kit.tr(QString::fromLatin1(titleKey)), 17, QFont::DemiBold, true);
    title->setAlignment(Qt::AlignHCenter);
    QLabel* explanation = homeLabel(kit.tr(QString::fromLatin1(explanationKey)), 12, QFont::Normal, true);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    QPointer<WorkspaceController> ws = workspace_;
    ActionButton* open = commandPrimaryButton(QStringLiteral("Open…"), QStringLiteral("folder"), [ws] {
        if (ws)
            WorkspaceActions::run(ws->actions().openPanel);
    });
    ActionButton* paste = onePerDoubleClick(
        commandTextButton(QStringLiteral("Paste image"), QStringLiteral("doc.on.clipboard"), [ws] {
            if (ws)
                WorkspaceActions::run(ws->actions().pasteImage);
        }));
    column->addWidget(placeholder);
    column->addWidget(title);
    column->addWidget(explanation);
    column->addWidget(stack({open, paste}, true, 8));

    cardHost_ = new WorkspaceImportCardHost(card);
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(18);
    pageColumn->addWidget(heading);
    pageColumn->addWidget(cardHost_);
    pageColumn->addStretch(1);
    pin(productScrollingPage(page, 0), this, 0);

    // Runs after the page is pinned into this view, because collect is given the view and not the
    // labels themselves.
    localizedFields_ = ProductPageLocalizedField::collect(this, {QString::fromLatin1(headingKey),
                                                                 QString::fromLatin1(titleKey),
                                                                 QString::fromLatin1(explanationKey)});
    refreshLanguage();
    if (NotificationCenter* center = kit.center)
        observer_ = center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr,
                                        this, [this](const Notification&) { refreshLanguage(); });
}

// The observer's callback captures this, so it is removed before the view is gone. A null
// identifier means that no center existed at construction and nothing was registered.
WorkspaceImportView::~WorkspaceImportView() {
    if (NotificationCenter* center = KitServices::current().center; center && !observer_.isNull())
        center->removeObserver(observer_);
}

void WorkspaceImportView::refreshLanguage() {
    ProductPageLocalizedField::apply(localizedFields_);
    // The placeholder shows only a pixmap, so it has no text for a screen reader and borrows the
    // title instead.
    if (placeholder_)
        placeholder_->setAccessibleName(KitServices::current().tr(QString::fromLatin1(titleKey)));
}

void WorkspaceImportView::paste() {
    if (workspace_)
        WorkspaceActions::run(workspace_->actions().pasteImage);
}

bool WorkspaceImportView::importDroppedContent(const QMimeData* data) {
    // Once the program is going away a drop is taken and ignored, so nothing is bounced back.
    if (!workspace_)
        return true;
    return zavo::importDroppedContent(workspace_->actions(), data);
}

// Qt delivers the drop only if the drag was accepted on entering, so this test decides which
// content can reach dropEvent.
void WorkspaceImportView::dragEnterEvent(QDragEnterEvent* event) {
    if (HomeView::acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WorkspaceImportView::dropEvent(QDropEvent* event) {
    if (importDroppedContent(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WorkspaceImportView::keyPressEvent(QKeyEvent* event) {
    // Matches the platform's own paste shortcut. Other keys go to QWidget, which ignores them so
    // that the parent can handle them.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zavo
