/*
 * Works out the size of a small floating card from its texts and fonts, then builds the card to
 * exactly that size. ReadingPromptLayout::make comes first and measures subtitle and body; the
 * panel's constructor takes the result and pins every row to it, so both sides must agree on
 * fonts, insets and line limits. The panel decides nothing about reading itself: its three buttons
 * only run the callbacks it was given.
 */
#include "Reading/PersonalReadingPrompt.h"

#include "Desktop/WindowLevel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/MonochromePropertyControls.h"
#include "Kit/ProductPage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace zavo {

namespace {

// make() has the same amounts written out, as 56 (28 + 2 * 14) and 24 (3 * 8), so a change to
// these three must be carried over there.
constexpr int contentInset = 14;
constexpr int spacing = 8;
constexpr int headerHeight = 28;

// Height of a text wrapped at `width`, clamped to `minimumLines`...`maximumLines` of its font.
int measured(const QString& text, const QFont& font, int width, int minimumLines, int maximumLines) {
    const QFontMetricsF metrics(font);
    const int line = int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, std::max(width, 1), double(INT_MAX)), Qt::TextWordWrap, text);
    const int height = int(std::ceil(bounds.height())) + 2;
    return std::clamp(height, line * minimumLines, line * maximumLines);
}

// `text` wrapped at `width` into at most `maximumLines` lines, the last one cut at its tail when the text
// goes on beyond it.
QString truncatedLines(const QString& text, const QFont& font, int width, int maximumLines) {
    QString shown = text;
    // QTextLayout handles one paragraph and breaks it at line separators. The swap is one
    // character for one, so positions in the layout stay valid in `shown`.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters the line takes, so it must be set before textStart
        // and textLength are read.
        line.setLineWidth(width);
        // A further valid line after `maximumLines` have been collected is the proof that text is
        // left over; its own content is never used.
        if (lines.size() == maximumLines) {
            cut = true;
            break;
        }
        lines.append(shown.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (!cut)
        return text;
    QString& last = lines.last();
    // If the line and its ellipsis fit, they stay as they are; otherwise elidedText cuts further
    // back and puts its own ellipsis at the end.
    last = QFontMetrics(font).elidedText(last.trimmed() + QChar(0x2026), Qt::ElideRight, width);
    // The lines are joined with newlines below, so a separator left inside one would break it
    // twice.
    for (QString& line : lines)
        line.remove(QChar::LineSeparator);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ReadingPromptLayout ReadingPromptLayout::make(int visibleWidth, const QString& subtitle,
                                              const QFont& subtitleFont, const QString& body,
                                              const QFont& bodyFont, bool largeControls) {
    ReadingPromptLayout layout;
    // A visible width of 1440 gives 1408 and is capped at 430; 400 gives 368; 200 gives 168 and is
    // raised to 200, so the side margins yield on very narrow screens.
    const int available = std::max(visibleWidth - 2 * screenMargin, minimumAvailableWidth);
    layout.width = std::min(available, maximumWidth);
    // The insets take 28; measuring 2 narrower makes the text wrap no later here than in the
    // labels.
    const int textWidth = layout.width - 30;
    layout.subtitleHeight = measured(subtitle, subtitleFont, textWidth, 1, 2);
    layout.bodyHeight = measured(body, bodyFont, textWidth, 1, 3);
    layout.buttonRowHeight = largeControls ? 40 : 34;
    // The header, three spacings and the two insets make up the constant.
    layout.height = layout.buttonRowHeight + layout.subtitleHeight + 56 + layout.bodyHeight + 24;
    return layout;
}

QRect ReadingPromptLayout::frame(const QRect& visible) const {
    // A 430 wide panel on an area starting at 0 and 1440 wide lands at 720 - 215 = 505.
    const int x = visible.x() + visible.width() / 2 - width / 2;
    return {x, visible.y() + topOffset, width, height};
}

QFont PersonalReadingPromptPanel::titleFont() {
    // Size and weight are replaced on a copy, so the family still follows the application font.
    QFont font = QApplication::font();
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont PersonalReadingPromptPanel::subtitleFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

QFont PersonalReadingPromptPanel::bodyFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    return font;
}

// The widget has no parent, so its creator must destroy it. `layout` should come from make() with
// the same subtitle and body, or the fixed rows will not suit their texts.
PersonalReadingPromptPanel::PersonalReadingPromptPanel(const Texts& texts, const ReadingPromptLayout& layout,
                                                       bool canRead, std::function<void()> close,
                                                       std::function<void()> read,
                                                       std::function<void()> configure)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("personal-reading-prompt"));
    setFixedSize(layout.width, layout.height);
    platform::WindowLevel::set(this, platform::WindowLevel::popUpMenu);
    platform::WindowLevel::setOnAllDesktops(this);

    auto* surface = new ProductSurfaceView(this);
    surface->setGeometry(0, 0, layout.width, layout.height);
    auto* stack = new QVBoxLayout(surface);
    stack->setContentsMargins(contentInset, contentInset, contentInset, contentInset);
    stack->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(spacing);
    auto* title = new QLabel(surface);
    title->setObjectName(QStringLiteral("personal-reading-prompt-title"));
    title->setFont(titleFont());
    // What remains beside the 28 wide close button: 430 - 28 - 8 - 28 = 366.
    const int titleWidth = layout.width - 2 * contentInset - spacing - 28;
    title->setText(QFontMetrics(titleFont()).elidedText(texts.title, Qt::ElideRight, titleWidth));
    // Ignored keeps the label's size hint from pushing the close button out of the row.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    close_ = new GlassCloseButton(std::move(close), surface);
    close_->setFixedSize(28, 28);
    header->addWidget(title, 1);
    header->addWidget(close_);

    auto* subtitle = new QLabel(texts.subtitle, surface);
    subtitle->setObjectName(QStringLiteral("personal-reading-prompt-subtitle"));
    subtitle->setFont(subtitleFont());
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    subtitle->setFixedHeight(layout.subtitleHeight);

    // The limit of 3 matches the one make() gives the body, so the cut text fits the height
    // reserved for it.
    auto* body = new QLabel(truncatedLines(texts.body, bodyFont(), layout.width - 28, 3), surface);
    body->setObjectName(QStringLiteral("personal-reading-prompt-body"));
    body->setFont(bodyFont());
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->setFixedHeight(layout.bodyHeight);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(spacing);
    configure_ = commandTextButton(QStringLiteral("Configure"), QStringLiteral("slider.horizontal.3"),
                                   std::move(configure));
    configure_->setObjectName(QStringLiteral("personal-reading-prompt-configure"));
    read_ = commandPrimaryButton(QStringLiteral("Read"), QStringLiteral("book"), std::move(read));
    read_->setObjectName(QStringLiteral("personal-reading-prompt-read"));
    read_->setUnavailableReason(QStringLiteral("Configure a reading link first."));
    read_->setCommandEnabled(canRead);
    buttons->addWidget(configure_);
    buttons->addStretch(1);
    buttons->addWidget(read_);

    // Wrapping header and buttons in widgets lets their heights be fixed, so the stack adds up to
    // layout.height. setLayout also makes the row the parent of the buttons inside it.
    auto* headerRow = new QWidget(surface);
    headerRow->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    headerRow->setFixedHeight(headerHeight);
    auto* buttonRow = new QWidget(surface);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttonRow->setLayout(buttons);
    buttonRow->setFixedHeight(layout.buttonRowHeight);
    stack->addWidget(headerRow);
    stack->addWidget(subtitle);
    stack->addWidget(body);
    stack->addWidget(buttonRow);
}

} // namespace zavo
