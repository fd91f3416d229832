/*
 * Paints a rounded strip and places a badge, a scrolling notice, a link button and a round close
 * button on it. Content enters through setConfiguration, which keeps it in value_, or empties
 * value_ when there is nothing to show, and derives height, visibility and texts from that. New
 * content, resizes and language changes run through layoutParts, which asks BannerLayout for the
 * rectangles. Clicks leave through the two callbacks given at construction; the banner does not
 * hide itself on a close, its creator does that by setting another configuration.
 */
#include "Advertisement/GeneralAdvertisementBannerView.h"

#include "Advertisement/GeneralAdvertisementMotion.h"
#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/MonochromePropertyControls.h"
#include "Kit/ProductPalette.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zavo {

using BannerLayout = GeneralAdvertisementBannerLayout;

// The parts are made first and setConfiguration runs last, because it writes to the ticker, the
// badge, the link and the close button. `dismiss` goes straight to the close button; `open` is
// kept, as openLink has to check the address before calling it.
GeneralAdvertisementBannerView::GeneralAdvertisementBannerView(
    const std::optional<GeneralAdvertisementConfiguration>& configuration,
    std::function<void(const QUrl&)> open, std::function<void()> dismiss,
    GeneralAdvertisementTicker::Environment environment)
    : open_(std::move(open)) {
    setObjectName(QStringLiteral("general-ad-banner"));
    ticker_ = new GeneralAdvertisementTicker(std::move(environment));
    badge_ = new QLabel();
    badge_->setObjectName(QStringLiteral("general-ad-label"));
    QFont badgeFont = QApplication::font();
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::DemiBold);
    badge_->setFont(badgeFont);
    badge_->setTextInteractionFlags(Qt::NoTextInteraction);
    badge_->setForegroundRole(QPalette::PlaceholderText);
    // Turns null when the banner is destroyed, so a link callback that outlives it does nothing.
    const QPointer<GeneralAdvertisementBannerView> self(this);
    link_ = commandIconButton(QStringLiteral("Open advertisement link"), QStringLiteral("arrow.up.right"),
                              [self] {
                                  if (self)
                                      self->openLink();
                              });
    link_->setObjectName(QStringLiteral("general-ad-link"));
    // The fill behind the round close button; drawn glass here, as no desktop offers a native material.
    closeGlass_ = new GlassCloseBackground();
    close_ = new GlassCloseButton(std::move(dismiss));
    close_->setObjectName(QStringLiteral("general-ad-close"));
    // Later children lie above earlier ones, so the glass has to come before the close button; the
    // other way round the fill would cover it. As children the parts are deleted with the banner.
    for (QWidget* part : {static_cast<QWidget*>(badge_), static_cast<QWidget*>(ticker_),
                          static_cast<QWidget*>(link_), closeGlass_, static_cast<QWidget*>(close_)})
        part->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
    if (NotificationCenter* center = KitServices::current().center)
        languageObserver_ =
            center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, this,
                                [this](const Notification&) { refreshLanguage(); });
    setConfiguration(configuration);
}

// The language callback captures the bare `this`, so it must be gone from the center before the
// banner is.
GeneralAdvertisementBannerView::~GeneralAdvertisementBannerView() {
    if (NotificationCenter* center = KitServices::current().center)
        center->removeObserver(languageObserver_);
}

void GeneralAdvertisementBannerView::setConfiguration(
    const std::optional<GeneralAdvertisementConfiguration>& configuration) {
    // Holds a notice only while it may be shown: one with text but bannerEnabled false is stored
    // as nullopt, so value() reads as empty too.
    value_ = configuration && configuration->hasContent() && configuration->bannerEnabled ? configuration
                                                                                          : std::nullopt;
    height_ = value_ ? int(BannerLayout::height) : 0;
    setFixedHeight(height_);
    if (value_ && !parentWidget()) {
        // Not in its page yet: shown now it would flash up as a window of its own (one that a window
        // manager may even hand the focus to). It is only marked to show with the page that takes it.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        setAttribute(Qt::WA_WState_Hidden, false);
    } else {
        setVisible(value_.has_value());
    }
    ticker_->setText(value_ ? value_->bannerText() : QString());
    ticker_->rebuildText();
    // A link that webURL refuses hides the button. This has to precede layoutParts, which passes
    // the button's hidden state to the layout.
    link_->setVisible(value_ && GeneralAdvertisementConfiguration::webURL(value_->link));
    refreshLanguage();
    // The page around the banner gains or loses the strip's height, so the parent has to measure
    // again as well.
    updateGeometry();
    if (parentWidget())
        parentWidget()->updateGeometry();
    layoutParts();
    ticker_->refreshAnimation();
}

void GeneralAdvertisementBannerView::openLink() {
    if (!value_)
        return;
    // The address is parsed again at the click, so open_ receives only what webURL accepts.
    if (const auto url = GeneralAdvertisementConfiguration::webURL(value_->link); url && open_)
        open_(*url);
}

// Called by setConfiguration and by the language observer. The badge's text changes its width,
// hence the new layout at the end.
void GeneralAdvertisementBannerView::refreshLanguage() {
    const KitServices& kit = KitServices::current();
    badge_->setText(kit.tr(QStringLiteral("Advertisement")));
    const QString close = kit.tr(QStringLiteral("Close advertisement"));
    close_->setToolTip(close);
    close_->setAccessibleName(close);
    layoutParts();
}

QSize GeneralAdvertisementBannerView::sizeHint() const {
    return {320, height_};
}

void GeneralAdvertisementBannerView::layoutParts() {
    const QSize natural = badge_->sizeHint();
    // isHidden rather than isVisible: while the page is not on screen isVisible is false even for
    // a link that is meant to show, and the link would lose its place.
    const BannerLayout layout = BannerLayout::compute(QSizeF(size()), QSizeF(natural), !link_->isHidden());
    badge_->setGeometry(layout.badge.toRect());
    close_->setGeometry(layout.close.toRect());
    closeGlass_->setGeometry(layout.close.toRect());
    link_->setGeometry(layout.link.toRect());
    ticker_->setGeometry(layout.ticker.toRect());
    ticker_->refreshAnimation();
}

void GeneralAdvertisementBannerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void GeneralAdvertisementBannerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The fill colour is picked while painting, so a switch between light and dark needs only a
    // repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
}

void GeneralAdvertisementBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // At the full height of 50 this fills 42; a banner of height 0 gets an empty path.
    path.addRoundedRect(QRectF(0, 0, width(), std::min<double>(height(), BannerLayout::paintedHeight)),
                        BannerLayout::cornerRadius, BannerLayout::cornerRadius);
    // The lowest 8 points stay unpainted and part the banner from the page below it.
    painter.fillPath(path,
                     ProductPalette::dark(this) ? QColor::fromRgbF(0.13f, 0.16f, 0.21f) : QColor(Qt::white));
}

} // namespace zavo
