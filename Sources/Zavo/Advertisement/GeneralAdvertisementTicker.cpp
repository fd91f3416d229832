/*
 * Moves a line of text through a widget, and keeps a timer only while that movement is wanted and
 * can be seen. Storing a text does nothing visible by itself: rebuildText must follow, which
 * measures the line, rewinds it and ends in refreshAnimation. That method is the one place where
 * the timer is made or deleted, and widget, window, focus and preference changes all lead to it.
 * Each tick decides again before it advances the offset, and paint turns the offset into at most
 * two copies of the line, one following the other.
 */
#include "Advertisement/GeneralAdvertisementTicker.h"

#include "Advertisement/GeneralAdvertisementMotion.h"
#include "Application/NotificationCenter.h"
#include "Kit/KitClock.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

namespace zavo {

namespace {

// Layout, picture and direct drawing all take the font from here. They must agree, since
// textWidth_ is measured with it and every position is worked out from that width.
QFont tickerFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

// Screen readers meet the ticker as static text whose value is the whole notice, wherever the scroll
// stands.
class TickerAccessible : public QAccessibleWidget {
public:
    explicit TickerAccessible(GeneralAdvertisementTicker* ticker)
        : QAccessibleWidget(ticker, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<const GeneralAdvertisementTicker*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* tickerAccessibleFactory(const QString&, QObject* object) {
    if (auto* ticker = qobject_cast<GeneralAdvertisementTicker*>(object))
        return new TickerAccessible(ticker);
    return nullptr;
}

} // namespace

GeneralAdvertisementTicker::GeneralAdvertisementTicker(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    // The factory is global to the program, so the static installs it with the first ticker only,
    // however many are made.
    static const bool accessible = [] {
        QAccessible::installFactory(tickerAccessibleFactory);
        return true;
    }();
    (void)accessible;
    // Later code uses the clock without testing it, so it must be set before the first refresh.
    if (!environment_.clock)
        environment_.clock = &KitClock::system();
    setObjectName(QStringLiteral("general-ad-ticker"));
    // Presses go to the widget beneath, as if the ticker were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    rendered_.setTextFormat(Qt::PlainText);
    rendered_.setPerformanceHint(QStaticText::AggressiveCaching);
    // Activity, focus and window changes of the whole program may start or stop the scroll.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { refreshAnimation(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { refreshAnimation(); });
    if (NotificationCenter* center = KitServices::current().center)
        for (const char* name : {KitKeys::productPreferencesDidChange, KitKeys::defaultsDidChange,
                                 KitKeys::interfaceLanguageDidChange})
            observers_.push_back(center->addObserver(QString::fromLatin1(name), nullptr, this,
                                                     [this](const Notification&) { refreshAnimation(); }));
}

GeneralAdvertisementTicker::~GeneralAdvertisementTicker() {
    delete timer_.data();
    if (NotificationCenter* center = KitServices::current().center)
        for (const QUuid& token : observers_)
            center->removeObserver(token);
}

bool GeneralAdvertisementTicker::motionReduced() {
    return KitServices::current().boolForKey(QStringLiteral("reducedMotion"));
}

// Run this after every setText: until then the old layout, width and accessible name stay in use.
void GeneralAdvertisementTicker::rebuildText() {
    rendered_.setText(text_);
    QFont font = tickerFont();
    rendered_.prepare(QTransform(), font);
    textWidth_ = std::ceil(rendered_.size().width());
    // The picture must go explicitly: picture() compares scale, size and colour but not the text,
    // so a new text of the same pixel size would go on showing the old glyphs.
    picture_ = QImage();
    offset_ = 0;
    setAccessibleName(text_);
    update();
    refreshAnimation();
}

// The native handle is missing until the window has been created, and an existing one may still
// not be exposed; both count as not showing.
bool GeneralAdvertisementTicker::windowShowing() const {
    const QWidget* top = window();
    if (!top || !top->isVisible() || top->isMinimized())
        return false;
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed();
}

// Keeps the event filter on the window the ticker is in now. The ticker can be moved to another
// window, and the native handle can appear later than the widget or be replaced, so both are
// compared at each refresh.
void GeneralAdvertisementTicker::watchWindow() {
    QWidget* top = window();
    if (top != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        // A ticker that is itself the window needs no filter, because its own events already reach
        // event().
        watchedWindow_ = top != this ? top : nullptr;
        if (watchedWindow_)
            watchedWindow_->installEventFilter(this);
    }
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (handle != watchedHandle_) {
        if (watchedHandle_)
            watchedHandle_->removeEventFilter(this);
        watchedHandle_ = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

void GeneralAdvertisementTicker::refreshAnimation() {
    watchWindow();
    GeneralAdvertisementMotion::Situation situation;
    situation.motionReduced = motionReduced();
    situation.applicationShowing = environment_.applicationShowing ? environment_.applicationShowing() : true;
    situation.windowShowing = windowShowing();
    situation.shown = isVisible();
    // Parents can clip the ticker, so what counts is the part left visible and not its own size.
    const QRect visible = visibleRegion().boundingRect().intersected(rect());
    situation.visibleWidth = visible.width();
    situation.visibleHeight = visible.height();
    situation.boundsWidth = width();
    situation.textWidth = textWidth_;
    if (GeneralAdvertisementMotion::mayScroll(situation)) {
        // A running timer is left alone. Starting again here would reset lastTick_ at each
        // refresh, and tick itself calls this method.
        if (timer_)
            return;
        // Counting starts now, so the time spent at rest does not show up as a jump in the first
        // frame.
        lastTick_ = environment_.clock->now();
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(qRound(GeneralAdvertisementMotion::frameInterval * 1000));
        connect(timer_, &QTimer::timeout, this, &GeneralAdvertisementTicker::tick);
        timer_->start();
        return;
    }
    // Deleting the timer also clears the QPointer, which is what isAnimating and tick look at.
    delete timer_.data();
    const double resting = GeneralAdvertisementMotion::restingOffset(situation, offset_);
    if (resting != offset_) {
        offset_ = resting;
        update();
    }
}

void GeneralAdvertisementTicker::tick() {
    refreshAnimation();
    // The refresh may just have ended the scroll; the offset it settled on must not be advanced.
    if (!timer_)
        return;
    const auto step =
        GeneralAdvertisementMotion::step(offset_, lastTick_, environment_.clock->now(), textWidth_);
    offset_ = step.offset;
    lastTick_ = step.lastTick;
    update();
}

void GeneralAdvertisementTicker::paintEvent(QPaintEvent*) {
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    paint(painter);
}

// The laid-out text drawn once into a picture at the painter's scale, so that a frame only copies the
// visible stretch of it instead of drawing every glyph of a long notice again. Too wide a line for one
// picture is drawn directly.
const QImage& GeneralAdvertisementTicker::picture(qreal scale) const {
    const QSize pixels(int(std::ceil(textWidth_ * scale)), int(std::ceil(rendered_.size().height() * scale)));
    if (!text_.isEmpty() && pixels.width() <= maximumPictureWidth &&
        (picture_.isNull() || picture_.devicePixelRatio() != scale || picture_.size() != pixels ||
         pictureColor_ != ProductPalette::colors(this).label)) {
        pictureColor_ = ProductPalette::colors(this).label;
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so that it draws in the ticker's own units at any scale.
        picture_.setDevicePixelRatio(scale);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setFont(tickerFont());
        painter.setPen(pictureColor_);
        painter.drawStaticText(QPointF(0, 0), rendered_);
    } else if (pixels.width() > maximumPictureWidth) {
        // A null picture tells paint to draw the text directly.
        picture_ = QImage();
    }
    return picture_;
}

void GeneralAdvertisementTicker::paint(QPainter& painter) const {
    painter.save();
    painter.setClipRect(rect());
    const double y = std::max(0.0, (height() - rendered_.size().height()) / 2);
    // With a text 300 wide and an offset of 100, the first copy starts at -100 and the following
    // one at 200 plus the gap. Once the offset reaches 300 the first copy has left entirely.
    const double following = textWidth_ + GeneralAdvertisementMotion::gap - offset_;
    const bool first = offset_ < textWidth_;
    // A copy wholly outside the bounds would be clipped away: it is not drawn at all.
    const bool second =
        GeneralAdvertisementMotion::drawsFollowingCopy(offset_, textWidth_, width()) && following < width();
    const QImage& image = picture(painter.device() ? painter.device()->devicePixelRatioF() : 1);
    if (!image.isNull()) {
        const double scale = image.devicePixelRatio();
        const double lineHeight = image.height() / scale;
        // For a ticker 200 wide, a text of 300 and x = -100, from is 100 and to is 300, so a
        // stretch 200 wide is drawn at 0. The source rectangle is in picture pixels: at scale 2 it
        // starts at 200 and is 400 wide.
        auto copy = [&](double x) {
            // Only the stretch of the line that falls inside the ticker.
            const double from = std::max(0.0, -x);
            const double to = std::min(textWidth_, width() - x);
            if (to > from)
                painter.drawImage(QRectF(x + from, y, to - from, lineHeight), image,
                                  QRectF(from * scale, 0, (to - from) * scale, image.height()));
        };
        if (first)
            copy(-offset_);
        if (second)
            copy(following);
    } else {
        painter.setFont(tickerFont());
        painter.setPen(ProductPalette::colors(this).label);
        if (first)
            painter.drawStaticText(QPointF(-offset_, y), rendered_);
        if (second)
            painter.drawStaticText(QPointF(following, y), rendered_);
    }
    painter.restore();
}

void GeneralAdvertisementTicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label colour follows the light and dark appearance.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        rebuildText();
}

// The width decides whether the text fits, so a resize can start or stop the scroll.
void GeneralAdvertisementTicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshAnimation();
}

// The base class goes first, so that the refresh sees the new visibility or parent.
bool GeneralAdvertisementTicker::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        refreshAnimation();
        break;
    default:
        break;
    }
    return handled;
}

// Both the window and its native handle are watched, so one change may queue several refreshes;
// repeating them does no harm. The event is passed on to the base class and not swallowed.
bool GeneralAdvertisementTicker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::PlatformSurface:
        // After the window has handled it, so that its state is the new one.
        QMetaObject::invokeMethod(this, &GeneralAdvertisementTicker::refreshAnimation, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavo
