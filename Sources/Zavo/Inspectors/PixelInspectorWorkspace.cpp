/*
 * Shows an image, samples the pixel under the pointer and lets the user copy its colour as
 * hexadecimal text. The image view owns the sampling: it publishes each new sample through its
 * changed callback, from which the workspace fills the loupe, the swatch and the labels. Copying
 * starts either from a press on the image or from the button, and both report through the same
 * feedback, a temporary button title ended by a timer. The callbacks have to be connected before
 * the first pixel is inspected, since that first sample is what fills the detail panel.
 */
#include "Inspectors/PixelInspectorWorkspace.h"

#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zavo {

namespace {

QFont systemFont(int size, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(int size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QLabel* label(const QString& name, const QFont& font, bool secondary, QWidget* parent) {
    auto* text = new QLabel(parent);
    text->setObjectName(name);
    text->setFont(font);
    if (secondary) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, ProductPalette::colors(parent).secondaryLabel);
        text->setPalette(palette);
    }
    return text;
}

// Qt's widgets are y-down; the detail panel's layout is given y-up.
QRect flipped(const QRectF& rect, double height) {
    // Mirrors the rectangle inside a panel of the given height, then rounds it to whole pixels: in
    // a panel 462 high, y = 230 with height 216 becomes y = 16.
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()).toRect();
}

// A black line of width 1 lies over a white one of width 3, so the mark stands out on dark and
// light pixels alike.
void strokeTwice(QPainter& painter, const QRectF& rect, bool ellipse) {
    for (const auto& [color, width] :
         {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
        painter.setPen(QPen(color, width));
        painter.setBrush(Qt::NoBrush);
        if (ellipse)
            painter.drawEllipse(rect);
        else
            painter.drawRect(rect);
    }
}

} // namespace

// The writer counts as successful when the clipboard exists and reads back exactly the text just
// set, so a clipboard that did not take the text is reported as a failed copy.
PixelInspectorTextWriter systemPixelInspectorTextWriter() {
    return [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->clear();
        clipboard->setText(text);
        return clipboard->text() == text;
    };
}

// ---- image stage

PixelInspectorView::PixelInspectorView(QImage image, PixelInspectorTextWriter writer, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), writer_(std::move(writer)) {
    setObjectName(QStringLiteral("pixel-inspector-image"));
    setAccessibleName(KitServices::current().tr(QStringLiteral("Image preview")));
    // Without tracking, Qt delivers move events only while a button is held, and samples would not
    // follow a hovering pointer.
    setMouseTracking(true);
}

QRectF PixelInspectorView::imageRect() const {
    return pixelInspection::imageRect(QSizeF(size()), image_.size());
}

void PixelInspectorView::inspectPixel(int x, int y) {
    if (image_.isNull() || image_.width() <= 0 || image_.height() <= 0)
        return;
    // Clamping comes before the comparison, so a request outside the image that lands on the pixel
    // already shown is recognised as a repeat and publishes nothing.
    x = std::clamp(x, 0, image_.width() - 1);
    y = std::clamp(y, 0, image_.height() - 1);
    if (sample_ && sample_->x == x && sample_->y == y)
        return;
    std::optional<PixelInspectorSample> fresh = pixelInspection::sample(image_, x, y);
    if (!fresh)
        return;
    // The sample is stored before the callback runs, so a listener that asks this view for its
    // sample gets the new one.
    sample_ = std::move(fresh);
    if (changed)
        changed(*sample_);
    // Counts published samples, not paint events; repeats and failed samples leave it unchanged.
    ++redraws_;
    update();
}

// A position outside the fitted image changes nothing, so the last sample stays current when the
// pointer leaves the picture.
void PixelInspectorView::sampleAt(QPointF position) {
    if (const auto pixel = pixelInspection::pixelAt(position, imageRect(), image_.size()))
        inspectPixel(pixel->x(), pixel->y());
}

void PixelInspectorView::mouseMoveEvent(QMouseEvent* event) {
    // Samples follow the pointer only while the inspector window is the active one.
    if (window()->isActiveWindow())
        sampleAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void PixelInspectorView::mousePressEvent(QMouseEvent* event) {
    // A press samples first, so the colour copied is the one under the pointer. Unlike a move, it
    // does so without asking whether the window is active. A press beside the image copies the
    // last sample.
    sampleAt(event->position());
    if (sample_) {
        // A missing writer is reported as a failed copy, not passed over in silence.
        const bool written = writer_ && writer_(sample_->hex);
        if (copied)
            copied(written);
    }
    event->accept();
}

void PixelInspectorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ProductPalette::colors(this).controlBackground);
    const QRectF target = imageRect();
    if (image_.isNull() || target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image_);
    if (!sample_)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The added half aims at the middle of the pixel: pixel 10 of 200, drawn 400 wide from 0, is
    // marked at 21.
    const QPointF centre(target.left() + (sample_->x + 0.5) / image_.width() * target.width(),
                         target.top() + (sample_->y + 0.5) / image_.height() * target.height());
    strokeTwice(painter, QRectF(centre.x() - 5, centre.y() - 5, 10, 10), true);
}

// ---- loupe and swatch

PixelLoupeView::PixelLoupeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pixel-inspector-loupe"));
}

void PixelLoupeView::setSample(std::optional<PixelInspectorSample> sample) {
    sample_ = std::move(sample);
    update();
}

void PixelLoupeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ProductColors colors = ProductPalette::colors(this);
    painter.fillRect(rect(), colors.controlBackground);
    if (sample_ && !sample_->crop.isNull()) {
        const double cell = pixelInspection::loupeCell(QSizeF(size()));
        const QRectF target = pixelInspection::loupeCropRect(QSizeF(size()), sample_->crop.size());
        // Smoothing is turned off so that each image pixel appears as a hard-edged cell.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, sample_->crop);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The grid is drawn from 6 points per cell upwards, which a 150-point view just reaches.
        // The inclusive loops add the closing line, so 25 columns get 26 lines.
        if (cell >= 6) {
            painter.setPen(QPen(QColor(0, 0, 0, 26), 0.5));
            for (int i = 0; i <= sample_->crop.width(); ++i)
                painter.drawLine(QPointF(target.left() + i * cell, target.top()),
                                 QPointF(target.left() + i * cell, target.bottom()));
            for (int j = 0; j <= sample_->crop.height(); ++j)
                painter.drawLine(QPointF(target.left(), target.top() + j * cell),
                                 QPointF(target.right(), target.top() + j * cell));
        }
        // The sample's cell is its distance from the crop's origin, which is not the middle near
        // an edge: x = 95 with a region from 83 is cell 12, x = 5 with a region from 0 is cell 5.
        const QRectF sampled(target.left() + (sample_->x - sample_->region.x()) * cell,
                             target.top() + (sample_->y - sample_->region.y()) * cell, cell, cell);
        strokeTwice(painter, sampled.adjusted(-1, -1, 1, 1), false);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colors.separator, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the line of width 1 on whole pixels along the widget's edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

PixelColorSwatch::PixelColorSwatch(QWidget* parent) : QWidget(parent) {}

// Repaints with the new colour; until the first call the swatch holds a transparent one and shows
// just its outline.
void PixelColorSwatch::setColor(const QColor& color) {
    color_ = color;
    update();
}

void PixelColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    painter.fillPath(path, color_);
    painter.strokePath(path, QPen(ProductPalette::colors(this).separator, 1));
}

// ---- workspace

PixelInspectorWorkspace::PixelInspectorWorkspace(QImage image, NotificationCenter& notifications,
                                                 PixelInspectorTextWriter writer, QWidget* parent)
    : QWidget(parent), notifications_(notifications), writer_(std::move(writer)) {
    setObjectName(QStringLiteral("pixel-inspector-workspace"));
    imageStage_ = new ProductSurfaceView(this);
    detail_ = new ProductSurfaceView(this);
    // The writer is copied, not moved, because copyColor needs the workspace's own one as well.
    canvas_ = new PixelInspectorView(std::move(image), writer_, imageStage_);
    loupe_ = new PixelLoupeView(detail_);
    swatch_ = new PixelColorSwatch(detail_);
    title_ = label(QStringLiteral("pixel-inspector-title"), systemFont(18, QFont::DemiBold), false, this);
    hint_ = label(QStringLiteral("pixel-inspector-hint"), systemFont(12, QFont::Normal), true, this);
    hint_->setWordWrap(true);
    colorTitle_ =
        label(QStringLiteral("pixel-inspector-color-title"), systemFont(12, QFont::DemiBold), false, detail_);
    hex_ = label(QStringLiteral("pixel-inspector-hex"), monospacedFont(20, QFont::DemiBold), false, detail_);
    rgb_ = label(QStringLiteral("pixel-inspector-rgb"), monospacedFont(12, QFont::Medium), true, detail_);
    position_ =
        label(QStringLiteral("pixel-inspector-position"), monospacedFont(12, QFont::Medium), true, detail_);
    // The dashes stand until the first sample arrives, and remain if the image has no pixels.
    for (QLabel* text : {hex_, rgb_, position_}) {
        text->setText(QStringLiteral("—"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    copy_ = new ActionButton(
        QStringLiteral("Copy HEX"), QString(), [this] { copyColor(); }, detail_);
    copy_->setObjectName(QStringLiteral("pixel-inspector-copy"));
    // There is nothing to copy yet; showSample enables the command.
    copy_->setCommandEnabled(false);

    feedback_.setSingleShot(true);
    feedback_.setInterval(feedbackMilliseconds);
    connect(&feedback_, &QTimer::timeout, this, [this] { restoreCopyTitle(); });

    // The callbacks live in the child view, so they hold a guarded pointer and do nothing once the
    // workspace is gone.
    const QPointer<PixelInspectorWorkspace> self(this);
    canvas_->changed = [self](const PixelInspectorSample& sample) {
        if (self)
            self->showSample(sample);
    };
    canvas_->copied = [self](bool written) {
        if (self)
            self->showCopyFeedback(written);
    };
    // The returned token is kept because the destructor needs it to remove the observer.
    languageObserver_ = notifications_.addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange),
                                                   nullptr, this, [this](const auto&) { localize(); });
    localize();
    // The middle pixel gives the panel a colour before the pointer moves, for example (100, 50) in
    // a 200 x 100 image. An empty image yields no sample and leaves the button disabled.
    canvas_->inspectPixel(canvas_->image().width() / 2, canvas_->image().height() / 2);
    resize(880, 580);
}

PixelInspectorWorkspace::~PixelInspectorWorkspace() {
    feedback_.stop();
    notifications_.removeObserver(languageObserver_);
}

void PixelInspectorWorkspace::localize() {
    const KitServices& kit = KitServices::current();
    const QString title = kit.tr(QStringLiteral("Magnifier and color picker"));
    // Without a parent, window() is the workspace itself and no window title is set. Once the
    // workspace sits inside another window, calling this again titles that window.
    if (window() != this)
        window()->setWindowTitle(title);
    title_->setText(title);
    hint_->setText(kit.tr(QStringLiteral("Move over the image; click to copy HEX color.")));
    colorTitle_->setText(kit.tr(QStringLiteral("Sampled color")));
    // A change of language also ends a copy message still on show, since this stops the timer.
    restoreCopyTitle();
    position_->setAccessibleName(kit.tr(QStringLiteral("Pixel coordinates")));
    layoutParts();
}

// Runs on timeout and from localize. Stopping the timer matters in the second case, where it may
// still be counting.
void PixelInspectorWorkspace::restoreCopyTitle() {
    feedback_.stop();
    const QString text = KitServices::current().tr(QStringLiteral("Copy HEX"));
    copy_->setTitle(text);
    copy_->setAccessibleName(text);
}

void PixelInspectorWorkspace::showSample(const PixelInspectorSample& sample) {
    // The workspace keeps its own copy, so the button copies the same sample that the labels show.
    sample_ = sample;
    hex_->setText(sample.hex);
    rgb_->setText(pixelInspection::rgbText(sample));
    position_->setText(pixelInspection::positionText(sample));
    swatch_->setColor(QColor(sample.red, sample.green, sample.blue));
    loupe_->setSample(sample);
    copy_->setCommandEnabled(true);
}

// The button's path to the writer. A press on the image uses the view's writer instead and reaches
// showCopyFeedback through the copied callback.
void PixelInspectorWorkspace::copyColor() {
    if (!sample_)
        return;
    showCopyFeedback(writer_ && writer_(sample_->hex));
}

void PixelInspectorWorkspace::showCopyFeedback(bool succeeded) {
    const QString key = succeeded ? QStringLiteral("Copied") : QStringLiteral("Copy failed");
    // Just the visible title changes; the accessible name goes on naming the command.
    copy_->setTitle(KitServices::current().tr(key));
    // Each copy restarts the wait.
    feedback_.start();
}

void PixelInspectorWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

// The surfaces are placed before their contents, because the image view and the detail parts are
// computed from the sizes the surfaces have just been given.
void PixelInspectorWorkspace::layoutParts() {
    const pixelInspection::WorkspaceLayout layout = pixelInspection::workspaceLayout(QSizeF(size()));
    title_->setGeometry(layout.title.toRect());
    hint_->setGeometry(layout.hint.toRect());
    imageStage_->setGeometry(layout.imageStage.toRect());
    detail_->setGeometry(layout.detail.toRect());
    // The image view sits 12 inside the stage on each side: a stage of 576 x 462 leaves it 552 x
    // 438.
    canvas_->setGeometry(QRect(QPoint(0, 0), imageStage_->size()).adjusted(12, 12, -12, -12));
    const pixelInspection::DetailLayout parts =
        pixelInspection::detailLayout(QSizeF(detail_->size()), layout.sideBySide);
    const double height = detail_->height();
    loupe_->setGeometry(flipped(parts.loupe, height));
    colorTitle_->setGeometry(flipped(parts.colorTitle, height));
    swatch_->setGeometry(flipped(parts.swatch, height));
    hex_->setGeometry(flipped(parts.hex, height));
    rgb_->setGeometry(flipped(parts.rgb, height));
    position_->setGeometry(flipped(parts.position, height));
    copy_->setGeometry(flipped(parts.button, height));
}

void PixelInspectorWorkspace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ProductPalette::colors(this).background);
}

} // namespace zavo
