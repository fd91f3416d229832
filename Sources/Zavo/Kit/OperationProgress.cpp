/*
 * Runs a long operation's floating panel from registration to removal. beginOperation() lists the
 * operation and, unless its title is the capture's, starts the delay after which show() builds the
 * panel or waits for a modal to end. Cancel in the panel only asks the shared token; the operation
 * stays listed until finish() drops the panel and runs the callback that erases it. The timer, the
 * modal queue and the button hold weak pointers, so none of them keeps an operation alive.
 */
#include "Kit/OperationProgress.h"

#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

namespace zavo {

namespace {

// The panel's width less the layout margin on both sides: 350 - 2 * 18 = 314.
constexpr int contentWidth = 314;

// The floating card of one operation; it never takes focus from the window the user works in.
class OperationPanel : public QWidget {
public:
    OperationPanel()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Zavo"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ProductColors colors = ProductPalette::colors(this);
        painter.fillRect(rect(), colors.surface);
        painter.setPen(QPen(colors.separator, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

std::optional<QRect> primaryScreenFrame() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

} // namespace

OperationProgress::OperationProgress(Context context, QString title, QString detail, int offset,
                                     std::function<void()> onFinish)
    : context_(std::move(context)), title_(std::move(title)), detail_(std::move(detail)), offset_(offset),
      onFinish_(std::move(onFinish)) {}

OperationProgress::~OperationProgress() {
    // The panel has no parent widget, so it is deleted here; the pointer is already null when
    // finish() ran or no panel was built.
    delete panel_.data();
}

QPoint OperationProgress::panelOrigin(const QRect& frame, int offset) {
    // The second modulo brings negative offsets into 0..4 too: -1 gives 4. On a 1920 by 1080 frame
    // at the origin, offset 0 lands at (1550, 930) and offset 1 at (1550, 906).
    const int place = ((offset % 5) + 5) % 5;
    const int bottom = frame.y() + frame.height() - (24 + place * 24);
    return {frame.x() + frame.width() - 370, bottom - panelHeight};
}

void OperationProgress::schedulePresentation() {
    if (finished_ || presentationScheduled_)
        return;
    presentationScheduled_ = true;
    std::weak_ptr<OperationProgress> weak = weak_from_this();
    context_.clock->schedule(presentationDelay, [weak] {
        if (auto operation = weak.lock())
            operation->show();
    });
}

void OperationProgress::show() {
    // The delay or a deferred call can arrive after finish() while someone still holds the
    // operation; no panel may come up then.
    if (finished_)
        return;
    if (!context_.modal || !context_.modal->isModalRunning()) {
        if (!panel_)
            makePanel();
        panel_->show();
        panel_->raise();
        return;
    }
    if (deferredForModal_)
        return;
    deferredForModal_ = true;
    std::weak_ptr<OperationProgress> weak = weak_from_this();
    context_.modal->deferUntilFinished([weak] {
        if (auto operation = weak.lock()) {
            // Cleared before the retry, because another modal may be up by then and show() must be
            // able to queue itself again.
            operation->deferredForModal_ = false;
            operation->show();
        }
    });
}

void OperationProgress::makePanel() {
    KitServices& services = KitServices::current();
    auto* panel = new OperationPanel;
    panel->setObjectName(QStringLiteral("operation-progress"));
    panel->setFixedSize(panelWidth, panelHeight);

    auto* title = new QLabel(services.tr(title_));
    title->setObjectName(QStringLiteral("operation-progress-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto* detail = new QLabel;
    detail->setObjectName(QStringLiteral("operation-progress-detail"));
    // Shortened with the label's own font to the content width; the accessible name keeps the full
    // text.
    detail->setText(detail->fontMetrics().elidedText(detail_, Qt::ElideMiddle, contentWidth));
    detail->setAccessibleName(detail_);
    detail->setMaximumWidth(contentWidth);

    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(contentWidth);
    bar->setFixedHeight(6);

    auto* status =
        new QLabel(services.tr(QStringLiteral("Preparing. You can cancel before the result is committed.")));
    status->setObjectName(QStringLiteral("operation-progress-status"));
    status->setWordWrap(true);
    QFont statusFont = status->font();
    statusFont.setPixelSize(11);
    status->setFont(statusFont);
    // Ignoring the text's width hint makes the label wrap in the space the button leaves, so a
    // long translation does not squeeze the button.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    std::weak_ptr<OperationProgress> weak = weak_from_this();
    auto* cancel = new ActionButton(QStringLiteral("Cancel"), QString(), [weak] {
        if (auto operation = weak.lock())
            operation->cancelFromPanel();
    });
    cancel->setObjectName(QStringLiteral("operation-progress-cancel"));

    auto* buttonRow = new QWidget;
    buttonRow->setFixedWidth(contentWidth);
    auto* rowLayout = new QHBoxLayout(buttonRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    rowLayout->addWidget(status, 1, Qt::AlignVCenter);
    rowLayout->addWidget(cancel, 0, Qt::AlignVCenter);

    auto* content = new QVBoxLayout(panel);
    content->setContentsMargins(18, 18, 18, 18);
    content->setSpacing(8);
    content->addWidget(title, 0, Qt::AlignLeft);
    content->addWidget(detail, 0, Qt::AlignLeft);
    content->addWidget(bar, 0, Qt::AlignLeft);
    content->addWidget(buttonRow, 0, Qt::AlignLeft);

    const auto frame = context_.mainScreenFrame ? context_.mainScreenFrame() : std::nullopt;
    panel->move(frame ? panelOrigin(*frame, offset_) : QPoint(0, 0));
    panel_ = panel;
    status_ = status;
    cancelButton_ = cancel;
}

// The token decides: when cancel() returns false, the status speaks of finishing the commit and
// onCancel is not called. Either way the button is disabled and the panel stays up until finish().
void OperationProgress::cancelFromPanel() {
    const bool cancelled = cancellation_->cancel();
    if (status_) {
        status_->setText(KitServices::current().tr(cancelled ? QStringLiteral("Cancelling…")
                                                             : QStringLiteral("Finishing commit…")));
    }
    if (cancelButton_)
        cancelButton_->setCommandEnabled(false);
    if (cancelled && onCancel)
        onCancel();
}

QString OperationProgress::statusText() const {
    return status_ ? status_->text() : QString();
}

void OperationProgress::finish() {
    if (finished_)
        return;
    finished_ = true;
    // Unregistering may drop the last owner of this object; keep it until the step is over.
    const auto keep = weak_from_this().lock();
    if (panel_) {
        panel_->hide();
        // Deleted later because finish() may be reached from the Cancel button's own handler
        // through onCancel, where deleting at once would destroy the button still running it.
        panel_->deleteLater();
        panel_ = nullptr;
    }
    if (auto done = std::exchange(onFinish_, nullptr))
        done();
}

OperationRegistry::OperationRegistry(KitClock& clock, ModalPresentationState& modal,
                                     std::function<std::optional<QRect>()> mainScreenFrame)
    : self_(std::make_shared<OperationRegistry*>(this)) {
    // Clock and modal state are kept as plain pointers and copied into each operation, so both
    // must outlive the registry and its operations.
    context_.clock = &clock;
    context_.modal = &modal;
    context_.mainScreenFrame = mainScreenFrame ? std::move(mainScreenFrame) : primaryScreenFrame;
}

OperationRegistry::~OperationRegistry() {
    // Operations handed out may outlive the registry; with this pointer gone, their finish
    // callbacks find it expired and leave the list alone.
    self_.reset();
}

std::shared_ptr<OperationProgress> OperationRegistry::beginOperation(const QString& title,
                                                                     const QString& detail) {
    const int offset = static_cast<int>(operations_.size());
    std::weak_ptr<OperationRegistry*> registry = self_;
    // The callback is made before the operation has an id, so it reads the id from this holder,
    // filled right after construction. Capturing the operation's shared pointer instead would make
    // it own itself through onFinish_.
    auto holder = std::make_shared<QUuid>();
    auto operation = std::make_shared<OperationProgress>(context_, title, detail, offset, [registry, holder] {
        auto self = registry.lock();
        if (!self)
            return;
        auto& list = (*self)->operations_;
        std::erase_if(list, [&](const auto& entry) { return entry->id() == *holder; });
    });
    *holder = operation->id();
    if (title != QString::fromUtf8(capturingTitle))
        operation->schedulePresentation();
    operations_.push_back(operation);
    return operation;
}

void OperationRegistry::showOperations() {
    // A copy, so that a list changed while panels come up does not break the loop.
    const auto snapshot = operations_;
    for (const auto& operation : snapshot)
        operation->show();
}

} // namespace zavo
