/*
 * Shows one shared caption window for the control under the pointer, after a delay, or at once as
 * an explanation. Entering a control schedules a task that checks the control again and then shows
 * the caption; leaving, interaction, window changes and a repeating check take it down. Every way
 * out goes through dismiss, which raises the generation number, so a delayed task from an earlier
 * caption sees that it is outdated and stops. The owner pointer names the control that the waiting
 * or visible caption belongs to.
 */
#include "Kit/FastCommandTooltip.h"

#include "Application/NotificationCenter.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

// The caption's rounded card; it follows the appearance of the control it explains.
class FastCommandTooltipSurface : public QWidget {
public:
    // The window takes neither input nor focus, so a caption that appears near the pointer does
    // not pull hover or keyboard input away from the control it explains.
    FastCommandTooltipSurface()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ProductColors colors = ProductPalette::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.separator, 0.5));
        painter.setBrush(colors.controlBackground);
        // The inset is half the 0.5 pen width, which keeps the whole stroke inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    }
};

bool isInteraction(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        return true;
    // Plain hovering must not count, or moving the pointer would dismiss the caption it just
    // called up; only a move with a button held does.
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    // Only modifier releases count. Other keys were already noticed when pressed.
    case QEvent::KeyRelease: {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
    }
    default:
        return false;
    }
}

bool isWindowChange(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Close:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
        return true;
    default:
        return false;
    }
}

} // namespace

FastCommandTooltip::FastCommandTooltip(KitClock& clock, NotificationCenter* center, Environment environment)
    : clock_(clock), center_(center), environment_(std::move(environment)) {
    if (!environment_.applicationActive) {
        environment_.applicationActive = [] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive;
        };
    }
    if (center_) {
        // The caption holds text that was already translated, so a language change removes it
        // instead of leaving the old wording on screen.
        languageObserver_ = center_->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange),
                                                 nullptr, this, [this](const Notification&) { cancel(); });
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Hiding the application removes any caption. Merely becoming inactive removes it only
            // if the owner may no longer present, which spares windows that show without
            // activating.
            if (state == Qt::ApplicationHidden)
                cancel();
            else if (state != Qt::ApplicationActive && owner_ && !canPresent(owner_))
                cancel();
        });
    }
}

// Clears the alive flag first and cancels both tasks, because their callbacks hold a plain pointer
// to this object. The panel has no parent widget, so it is deleted here.
FastCommandTooltip::~FastCommandTooltip() {
    *alive_ = false;
    if (pending_)
        pending_->cancel();
    if (visibilityWatch_)
        visibilityWatch_->cancel();
    if (center_)
        center_->removeObserver(languageObserver_);
    delete panel_;
}

// Created on first use and never deleted. The application object must exist by then, since the
// constructor installs its event filter only if it finds one.
FastCommandTooltip& FastCommandTooltip::shared() {
    static auto* presenter = new FastCommandTooltip(KitClock::system(), &NotificationCenter::defaultCenter());
    return *presenter;
}

// The 20 is the panel's left and right margin together. An area 1904 wide gives 340, one 200 wide
// gives 180, and a very narrow one still gives 1.
qreal FastCommandTooltip::maximumTextWidth(qreal visibleAreaWidth) {
    return std::max<qreal>(1, std::min<qreal>(visibleAreaWidth - 20, 340));
}

// Take an area from (8, 8) to (1912, 1032), a 24 by 24 anchor at (1880, 1000) and a text of 100 by
// 15. The panel is 120 by 27. Centring gives x 1832, which is pulled back to 1792. Below the
// anchor y would be 1030 and the bottom 1057, past 1032, so the panel goes above, at 967.
QRectF FastCommandTooltip::panelFrame(const QRectF& anchor, const QRectF& area, qreal textWidth,
                                      qreal textHeight) {
    const qreal width = std::min(textWidth + 20, area.width());
    const qreal height = std::min(std::ceil(textHeight) + 12, area.height());
    qreal x = anchor.center().x() - width / 2;
    x = std::max(x, area.left());
    x = std::min(x, area.left() + area.width() - width);
    qreal y = anchor.top() + anchor.height() + 6;
    if (y + height > area.top() + area.height())
        y = anchor.top() - 6 - height;
    y = std::min(y, area.top() + area.height() - height);
    // The top edge is applied last, so it wins when the panel fits neither below nor above.
    y = std::max(y, area.top());
    return {x, y, width, height};
}

bool FastCommandTooltip::canPresent(QWidget* view) const {
    auto* source = dynamic_cast<FastCommandTooltipSource*>(view);
    if (!source || !source->fastCommandTooltipAllowsPresentation())
        return false;
    // A widget can count as visible while it is scrolled out or clipped away entirely; the empty
    // region catches that.
    if (!view->isVisible() || view->visibleRegion().isEmpty())
        return false;
    QWidget* window = view->window();
    if (!window || !window->isVisible() || window->isMinimized() ||
        window->windowFlags().testFlag(Qt::WindowTransparentForInput))
        return false;
    // A window that never activates (a floating toolbar) keeps its captions while another program is active.
    return environment_.applicationActive() || window->testAttribute(Qt::WA_ShowWithoutActivating);
}

// Starts the wait for a new caption, replacing whatever was waiting or shown. A view that may not
// present or has no text cancels the current caption instead.
void FastCommandTooltip::enter(QWidget* view) {
    auto* source = dynamic_cast<FastCommandTooltipSource*>(view);
    const auto text = source ? source->fastCommandTooltipText() : std::nullopt;
    if (!canPresent(view) || !text || text->isEmpty()) {
        cancel();
        return;
    }
    double delay = hoverDelay;
    // Must be decided before the dismissal below, which hides the panel that this test looks at.
    if ((panel_ && panel_->isVisible()) || clock_.now() < quickReplacementDeadline_)
        delay = quickDelay;
    dismiss(false);
    owner_ = view;
    // Taken after dismiss has raised the number, so it identifies this wait alone.
    const quint64 generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    QPointer<QWidget> target = view;
    pending_ = clock_.schedule(delay, [this, alive, target, generation] {
        if (alive.expired() || !*alive.lock() || !target || generation_ != generation || owner_ != target)
            return;
        // Text and permission are read again because both may have changed during the delay.
        auto* source = dynamic_cast<FastCommandTooltipSource*>(target.data());
        const auto text = source ? source->fastCommandTooltipText() : std::nullopt;
        if (canPresent(target) && text && !text->isEmpty()) {
            pending_.reset();
            show(*text, target);
        } else {
            cancel(target);
        }
    });
}

// Calls for a view that is not the owner are ignored, so a late leave cannot remove the next
// control's caption. Only a caption that was really visible opens the quick window: leaving at
// 10.0 lets a control entered before 10.3 show after 0.03 s.
void FastCommandTooltip::exit(QWidget* view) {
    if (!view || owner_ != view)
        return;
    if (panel_ && panel_->isVisible())
        quickReplacementDeadline_ = clock_.now() + quickWindow;
    dismiss(false);
}

void FastCommandTooltip::cancel(QWidget* view) {
    if (view && owner_ != view)
        return;
    // With nothing waiting or shown, only the quick window is left to close.
    if (owner_ || pending_ || visibilityWatch_ || (panel_ && panel_->isVisible()))
        dismiss(true);
    else
        quickReplacementDeadline_ = 0;
}

// Returns to the idle state: no task, no owner, panel hidden. The caller chooses whether the quick
// window survives, as it must when the pointer moves from one control to the next.
void FastCommandTooltip::dismiss(bool resetReplacement) {
    ++generation_;
    if (pending_) {
        pending_->cancel();
        pending_.reset();
    }
    if (visibilityWatch_) {
        visibilityWatch_->cancel();
        visibilityWatch_.reset();
    }
    if (panel_)
        panel_->hide();
    owner_ = nullptr;
    if (resetReplacement)
        quickReplacementDeadline_ = 0;
}

void FastCommandTooltip::explain(const QString& text, QWidget* button) {
    dismiss(true);
    if (!button || !button->window() || !button->window()->isVisible() || !button->isVisible())
        return;
    owner_ = button;
    show(text, button);
    // Showing can fail for lack of a screen; it then cancels and clears the owner, and no timer is
    // wanted.
    if (!owner_)
        return;
    // Replaces the repeating check that show has just started. That check would cancel the
    // explanation as soon as the control did not qualify for a hover caption; a single timer ends
    // it instead.
    if (visibilityWatch_)
        visibilityWatch_->cancel();
    const quint64 generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    visibilityWatch_ = clock_.schedule(explanationDuration, [this, alive, generation] {
        if (alive.expired() || !*alive.lock() || generation_ != generation)
            return;
        cancel();
    });
}

void FastCommandTooltip::ensurePanel() {
    if (panel_)
        return;
    panel_ = new FastCommandTooltipSurface;
    panel_->setObjectName(QStringLiteral("fast-command-tooltip"));
    auto* layout = new QVBoxLayout(panel_);
    // These margins add up to the 20 and 12 that panelFrame adds to the text size, so the two
    // places must change together.
    layout->setContentsMargins(10, 6, 10, 6);
    caption_ = new QLabel(panel_);
    caption_->setObjectName(QStringLiteral("fast-command-tooltip-text"));
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = caption_->font();
    font.setPixelSize(12);
    caption_->setFont(font);
    layout->addWidget(caption_);
}

// Fills, places and shows the panel for the view. The caller must have set the owner already,
// because the check started at the end watches the owner, not the view passed here.
void FastCommandTooltip::show(const QString& text, QWidget* view) {
    QWidget* window = view ? view->window() : nullptr;
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!window || !screen) {
        cancel();
        return;
    }
    ensurePanel();
    ProductPalette::applyAppearance(panel_, ProductPalette::dark(view));
    QPalette labelPalette = caption_->palette();
    labelPalette.setColor(QPalette::WindowText, ProductPalette::colors(view).label);
    caption_->setPalette(labelPalette);
    caption_->setText(text);

    const QRectF area = visibleArea(screen->availableGeometry());
    const qreal maxWidth = maximumTextWidth(area.width());
    const QFontMetricsF metrics(caption_->font());
    // A text that would be 500 wide on one line is limited to 340 and wraps; the height is then
    // measured at that width in a rectangle tall enough not to limit it.
    const qreal textWidth = std::clamp<qreal>(std::ceil(metrics.horizontalAdvance(text)), 1, maxWidth);
    const qreal textHeight =
        metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, text).height();
    const QRectF anchor(view->mapToGlobal(QPointF(0, 0)), QSizeF(view->size()));
    // Rounds outward to whole pixels, so fractional sizes do not cut into the text.
    const QRect frame = panelFrame(anchor, area, textWidth, textHeight).toAlignedRect();
    panel_->setGeometry(frame);
    panel_->show();
    panel_->raise();
    startWatch(generation_);
}

// Checks the owner again every 0.06 s while the caption is up, which catches changes the event
// filter does not look for, such as the control itself being hidden or destroyed. Each run
// schedules the next, until the generation changes or a check fails.
void FastCommandTooltip::startWatch(quint64 generation) {
    std::weak_ptr<bool> alive = alive_;
    QPointer<QWidget> target = owner_;
    visibilityWatch_ = clock_.schedule(watchInterval, [this, alive, target, generation] {
        if (alive.expired() || !*alive.lock() || generation_ != generation)
            return;
        if (!target || owner_ != target || !canPresent(target)) {
            cancel();
            return;
        }
        startWatch(generation);
    });
}

bool FastCommandTooltip::isShowing() const {
    return panel_ && panel_->isVisible();
}

QString FastCommandTooltip::captionText() const {
    return caption_ ? caption_->text() : QString();
}

// The control is told first, because cancelling clears the owner.
void FastCommandTooltip::handleInteraction() {
    if (auto* source = dynamic_cast<FastCommandTooltipSource*>(owner_.data()))
        source->fastCommandTooltipInteractionBegan();
    cancel();
}

// Sees the events of the whole application and always lets them pass. An open quick window counts
// as well, so a click between two controls restores the full delay. The first interaction clears
// all four conditions, so the same press passed on to another object finds nothing left to do.
bool FastCommandTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (isInteraction(event)) {
        if (owner_ || pending_ || visibilityWatch_ || quickReplacementDeadline_ != 0)
            handleInteraction();
    } else if (owner_ && isWindowChange(event) && watched == owner_->window()) {
        cancel();
    }
    return false;
}

} // namespace zavo
