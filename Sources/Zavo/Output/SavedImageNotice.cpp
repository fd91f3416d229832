/*
 * Builds the card that reports a saved image, with its title, elided file name, thumbnail and two
 * action buttons, and the floating panel that hosts it. The view shows a placeholder at once and
 * swaps in the thumbnail when a background read succeeds. Each button runs its asynchronous action
 * if one was given and its synchronous one otherwise. Success ends in the close callback, and a
 * reported failure changes the title and leaves the card up. Callbacks that may outlive the view
 * hold a guarded pointer to it.
 */
#include "Output/SavedImageNotice.h"

#include "Desktop/SymbolIcons.h"
#include "Desktop/WindowLevel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/MonochromePropertyControls.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

namespace zavo {

namespace {

// Draws the rounded, bordered card the notice sits on.
class NoticeBackground : public QWidget {
public:
    explicit NoticeBackground(QWidget* parent) : QWidget(parent) {
        // The card is pure decoration, so mouse events pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The one-pixel pen is centred on the path, so the half-pixel inset keeps the whole border
        // inside the widget: at a width of 400 the path runs from 0.5 to 399.5 and the stroke
        // covers 0 to 1 and 399 to 400.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        painter.fillPath(card, palette().color(QPalette::Window));
        painter.setPen(QPen(QColor(255, 255, 255, 128), 1));
        painter.drawPath(card);
    }
};

} // namespace

// At the level of a pop-up menu, the window manager does not stack it, as it does not stack a menu: a
// capture overlay covers its monitor without a frame and has the focus, which puts it in a layer above
// every stay-on-top window the window manager keeps, and a notice shown over it would stay hidden under
// it. Unmanaged, the notice is also never given the focus, so the keyboard stays with the overlay.
SavedImageNoticePanel::SavedImageNoticePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets what lies behind show through at the corners outside the rounded card.
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the panel; whoever created it still has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("saved-image-notice-panel"));
    platform::WindowLevel::set(this, platform::WindowLevel::popUpMenu);
}

// The width is the area less both margins, held between the two limits. An area 1920 wide at the
// origin gives min(1888, 400) = 400 and x = 1504; one 300 wide gives 268 and x = 16. Below 232 the
// minimum of 200 wins and the left margin shrinks. With no screen, an 800 by 600 area stands in.
QRect SavedImageNoticePanel::frame(std::optional<QRect> visible) {
    const QRect area = visible.value_or(QRect(0, 0, 800, 600));
    const int width = std::min(std::max(area.width() - 2 * margin, minimumWidth), maximumWidth);
    // Computed by hand because QRect::right() is one less than x plus width.
    const int right = area.x() + area.width();
    return {right - width - margin, area.y() + margin, width, height};
}

// The action callbacks and the close callback may be empty; each is tested before it is called.
// The localizer is not owned and is used again when an action fails, so it must outlive the view.
SavedImageNoticeView::SavedImageNoticeView(const QString& path, std::function<bool()> openImage,
                                           std::function<void()> revealImage, AsyncAction openImageAsync,
                                           AsyncAction revealImageAsync, std::function<void()> close,
                                           const Localizer* localizer, QWidget* parent)
    : QWidget(parent), path_(path), localizer_(localizer), openImage_(std::move(openImage)),
      revealImage_(std::move(revealImage)), openImageAsync_(std::move(openImageAsync)),
      revealImageAsync_(std::move(revealImageAsync)), close_(std::move(close)) {
    setObjectName(QStringLiteral("saved-image-notice"));
    setFocusPolicy(Qt::NoFocus);
    // Created before its siblings, so it is stacked beneath them.
    auto* background = new NoticeBackground(this);
    background->setObjectName(QStringLiteral("saved-image-background"));

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(44, 44));
    icon->setScaledContents(true);
    icon->setAccessibleName(QStringLiteral("Zavo"));
    icon->setGeometry(16, 24, 44, 44);

    thumbnail_ = new QLabel(this);
    thumbnail_->setObjectName(QStringLiteral("saved-image-thumbnail"));
    thumbnail_->setAlignment(Qt::AlignCenter);
    thumbnail_->setAccessibleDescription(tr(savedTitle));
    // Stays in place when the file cannot be read as an image.
    thumbnail_->setPixmap(QPixmap::fromImage(SymbolIcons::image(QStringLiteral("photo"))));

    titleField_ = new QLabel(tr(savedTitle), this);
    titleField_->setObjectName(QStringLiteral("saved-image-title"));
    titleField_->setWordWrap(true);
    QFont titleFont = titleField_->font();
    titleFont.setPointSizeF(15);
    titleFont.setWeight(QFont::DemiBold);
    titleField_->setFont(titleFont);

    filenameField_ = new QLabel(this);
    filenameField_->setObjectName(QStringLiteral("saved-image-filename"));
    // The label may show a shortened name, so the tooltip gives the full path.
    filenameField_->setToolTip(path_);
    QFont nameFont = filenameField_->font();
    nameFont.setPointSizeF(13);
    filenameField_->setFont(nameFont);
    filenameField_->setForegroundRole(QPalette::PlaceholderText);

    QPointer<SavedImageNoticeView> self(this);
    closeButton_ = new GlassCloseButton(
        [self] {
            if (self && self->close_)
                self->close_();
        },
        this);
    closeButton_->setObjectName(QStringLiteral("saved-image-close"));

    revealButton_ = commandTextButton(QStringLiteral("Show in folder"), QString(), [self] {
        if (self)
            self->pressReveal();
    });
    revealButton_->setObjectName(QStringLiteral("saved-image-reveal"));
    openButton_ = commandTextButton(QStringLiteral("Open"), QString(), [self] {
        if (self)
            self->pressOpen();
    });
    openButton_->setObjectName(QStringLiteral("saved-image-open"));
    for (ActionButton* button : {revealButton_, openButton_}) {
        button->setParent(this);
        // A click on a button must not take the keyboard focus either.
        button->setFocusPolicy(Qt::NoFocus);
    }

    resize(SavedImageNoticePanel::frame(std::nullopt).size());

    // The thumbnail is read off the main thread, small and without caching the full image.
    thumbnailTask_ = OperationCancellation::make();
    // The worker gets its own copy of the path and so never touches the view, which may be
    // destroyed while the read runs.
    const QString file = path_;
    ImageWorkQueue::shared().perform<QImage>(
        thumbnailTask_, [file] { return readThumbnail(file, thumbnailPixels); }, this,
        [self](AsyncResult<QImage> result) {
            // A cancelled or failed read, or a null image, leaves the placeholder and
            // showsThumbnail() false.
            if (!self || !result.hasValue() || result.get().isNull())
                return;
            const QImage& image = result.get();
            self->thumbnail_->setPixmap(QPixmap::fromImage(image).scaled(
                self->thumbnail_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            self->showsThumbnail_ = true;
        });
}

SavedImageNoticeView::~SavedImageNoticeView() {
    // Nobody is left to show the result, so the read need not go on.
    if (thumbnailTask_)
        thumbnailTask_->cancel();
}

// Lays everything out by hand. At a width of 400 the thumbnail starts at 336 and the text at 72,
// which leaves 336 - 12 - 72 = 252 for the text. The buttons are (400 - 36) / 2 = 182 wide and
// start at 14 and 204, so the second ends 14 short of the edge.
void SavedImageNoticeView::resizeEvent(QResizeEvent*) {
    // The places follow the notice's width, which depends on the screen.
    const int width = this->width();
    for (QObject* child : children())
        if (auto* card = qobject_cast<QWidget*>(child);
            card && card->objectName() == QStringLiteral("saved-image-background"))
            card->setGeometry(rect());
    thumbnail_->setGeometry(width - 16 - 48, 42, 48, 48);
    closeButton_->setGeometry(width - 10 - 28, 8, 28, 28);
    const int textLeft = 16 + 44 + 12;
    const int textWidth = std::max(0, thumbnail_->x() - 12 - textLeft);
    // The title may wrap, but to two lines at most; the geometry below also keeps room for at
    // least one.
    const int titleHeight =
        std::min(titleField_->heightForWidth(textWidth), 2 * titleField_->fontMetrics().lineSpacing());
    titleField_->setGeometry(textLeft, 27, textWidth,
                             std::max(titleHeight, titleField_->fontMetrics().lineSpacing()));
    // QRect::bottom() is the last row inside the title, so 1 is added before the gap of 4.
    filenameField_->setGeometry(textLeft, titleField_->geometry().bottom() + 1 + 4, textWidth,
                                filenameField_->fontMetrics().lineSpacing());
    // Shortened afresh from the path, not from the label's text, so a wider notice shows more of
    // the name again. Cutting the middle keeps the extension visible.
    filenameField_->setText(
        filenameField_->fontMetrics().elidedText(QFileInfo(path_).fileName(), Qt::ElideMiddle, textWidth));
    const int buttonHeight = std::max(revealButton_->sizeHint().height(), 30);
    const int buttonWidth = (width - 14 - 8 - 14) / 2;
    revealButton_->setGeometry(14, height() - 14 - buttonHeight, buttonWidth, buttonHeight);
    openButton_->setGeometry(14 + buttonWidth + 8, height() - 14 - buttonHeight, buttonWidth, buttonHeight);
}

// Without a localizer the English text, which is also the lookup key, is shown as it is.
QString SavedImageNoticeView::tr(const QString& english) const {
    return localizer_ ? localizer_->string(english) : english;
}

QString SavedImageNoticeView::title() const {
    return titleField_->text();
}

// Runs on a worker thread, so it touches no member and returns a QImage; the pixmap is made on the
// main thread.
QImage SavedImageNoticeView::readThumbnail(const QString& path, int maximumPixels) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // Orientation may swap the sides; scaling keeps the proportions either way.
    reader.setScaledSize(size.scaled(maximumPixels, maximumPixels, Qt::KeepAspectRatio).boundedTo(size));
    return reader.read();
}

// In the synchronous case an empty callback counts as a failure, just like one that returns false:
// the notice stays up with the failure title and is marked as interacted with.
void SavedImageNoticeView::pressOpen() {
    if (openImageAsync_) {
        press(openImageAsync_);
        return;
    }
    if (openImage_ && openImage_()) {
        if (close_)
            close_();
        return;
    }
    hasInteracted_ = true;
    titleField_->setText(tr(failedTitle));
}

void SavedImageNoticeView::pressReveal() {
    if (revealImageAsync_) {
        press(revealImageAsync_);
        return;
    }
    // The synchronous reveal reports no result, so the notice closes whatever happened.
    if (revealImage_)
        revealImage_();
    if (close_)
        close_();
}

void SavedImageNoticeView::press(const AsyncAction& action) {
    // The disabled buttons stop clicks, but pressOpen() and pressReveal() can also be called
    // directly; this keeps a second action from starting before the first has reported.
    if (actionInFlight_)
        return;
    // The state is set before the action starts, because the action may call its completion before
    // it returns. Set afterwards, it would overwrite what performed() had just reset and leave the
    // buttons disabled.
    hasInteracted_ = true;
    actionInFlight_ = true;
    openButton_->setEnabled(false);
    revealButton_->setEnabled(false);
    QPointer<SavedImageNoticeView> self(this);
    action([self](bool success) {
        if (self)
            self->performed(success);
    });
}

// On success the buttons stay disabled, since the notice is closing. On failure they work again
// for another try, while hasInteracted() stays true.
void SavedImageNoticeView::performed(bool success) {
    actionInFlight_ = false;
    if (success) {
        if (close_)
            close_();
        return;
    }
    titleField_->setText(tr(failedTitle));
    openButton_->setEnabled(true);
    revealButton_->setEnabled(true);
}

} // namespace zavo
