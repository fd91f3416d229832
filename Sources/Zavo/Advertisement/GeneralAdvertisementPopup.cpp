/*
 * Builds the fixed-size window that shows a notice and hands its ways of closing back to whoever
 * made it. The constructor does all the layout once: a header and a command row that stay in view,
 * with the title and message scrolling between them. The two commands run the callbacks passed in,
 * while a close event goes through closeEvent to the third one, which the window keeps as its only
 * state.
 */
#include "Advertisement/GeneralAdvertisementPopup.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {

namespace {

// The text is shown as plain text, so markup in a notice appears literally. The Ignored width
// policy lets the label be narrower than its longest word, so that a long word cannot widen the
// scrolling page.
QLabel* wrappingLabel(const QString& text, int pixels, QFont::Weight weight, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// An owner of 1000 x 400 leaves 952 x 304, which is clamped to 560 x 304. The lower limits win
// over the owner's size: an owner 300 wide still gets a popup 320 wide.
QSize GeneralAdvertisementPopup::sizeFor(QSize ownerFrame) {
    return {std::clamp(ownerFrame.width() - 48, 320, 560), std::clamp(ownerFrame.height() - 96, 240, 360)};
}

GeneralAdvertisementPopup::GeneralAdvertisementPopup(const GeneralAdvertisementConfiguration& configuration,
                                                     bool preview, QSize size,
                                                     std::function<void()> closeAction,
                                                     std::function<void()> open,
                                                     std::function<void()> closing)
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      closing_(std::move(closing)) {
    setObjectName(QStringLiteral("general-ad-popup"));
    const KitServices& kit = KitServices::current();
    setWindowTitle(
        kit.tr(preview ? QStringLiteral("Advertisement preview") : QStringLiteral("Advertisement")));
    setFixedSize(size);

    auto* page = new ProductPageView();
    auto* header = new QLabel(kit.tr(QStringLiteral("Advertisement")));
    header->setObjectName(QStringLiteral("general-ad-popup-header"));
    QFont headerFont = QApplication::font();
    headerFont.setPixelSize(11);
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);

    auto* labels = new QWidget();
    auto* labelStack = new QVBoxLayout(labels);
    labelStack->setContentsMargins(0, 0, 0, 0);
    labelStack->setSpacing(12);
    labelStack->addWidget(wrappingLabel(configuration.title, 20, QFont::DemiBold, "general-ad-popup-title"));
    labelStack->addWidget(wrappingLabel(configuration.body, 14, QFont::Normal, "general-ad-popup-body"));
    // Takes up the spare height below a short message, so that both labels stay at the top.
    labelStack->addStretch(1);
    QScrollArea* scroll = productScrollingPage(labels, 0);

    ActionButton* close = commandTextButton(QStringLiteral("Close advertisement"), QStringLiteral("xmark"),
                                            std::move(closeAction));
    close->setObjectName(QStringLiteral("general-ad-popup-close"));
    ActionButton* link = commandTextButton(QStringLiteral("Open advertisement link"),
                                           QStringLiteral("arrow.up.right"), std::move(open));
    link->setObjectName(QStringLiteral("general-ad-popup-link"));
    link->setVisible(GeneralAdvertisementConfiguration::webURL(configuration.link).has_value());
    auto* row = new ProductAdaptiveRow({close, link}, 10);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 18, 18, 16);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addSpacing(12);
    // The only stretching row: the scrolling text gets whatever height the fixed window has left.
    layout->addWidget(scroll, 1);
    layout->addSpacing(16);
    layout->addWidget(row);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
}

// Any close() on the window arrives here too, not just the title bar's button; hiding it does not.
// The callback may be empty, and it runs last, after the base class has handled the event.
void GeneralAdvertisementPopup::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (closing_)
        closing_();
}

} // namespace zavo
