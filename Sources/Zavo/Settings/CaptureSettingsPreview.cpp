#include "Settings/CaptureSettingsPreview.h"

#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Foundation/OperationCancellation.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageOutputError.h"
#include "Output/ImageWorkQueue.h"
#include "Rendering/SceneRenderer.h"
#include "Settings/GeneralCaptureSettings.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

QString pixels(Size size) {
    return QStringLiteral("%1 \u00D7 %2")
        .arg(static_cast<std::int64_t>(size.width))
        .arg(static_cast<std::int64_t>(size.height));
}

QString localizedText(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

} // namespace

void CapturePreviewImageView::paintEvent(QPaintEvent*) {
    const QPixmap shown = pixmap();
    if (shown.isNull())
        return;
    const QRect area = contentsRect();
    QRect target(QPoint(0, 0),
                 shown.deviceIndependentSize().toSize().scaled(area.size(), Qt::KeepAspectRatio));
    target.moveCenter(area.center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, shown);
}

bool CaptureSettingsPreview::RenderInput::operator==(const RenderInput& other) const {
    const bool sameBase =
        base.has_value() == other.base.has_value() && (!base || base->cacheKey() == other.base->cacheKey());
    return sameBase && size == other.size && roi == other.roi && scene == other.scene &&
           options == other.options && frame == other.frame;
}

CaptureSettingsPreview::CaptureSettingsPreview(CanvasView* canvas,
                                               std::function<ImageOutputOptions()> options,
                                               std::function<std::optional<ImageFrameStyle>()> frame,
                                               QWidget* parent)
    : QWidget(parent), canvas_(canvas), image_(new CapturePreviewImageView), sizeLabel_(new QLabel),
      metrics_(new QLabel), generation_(QUuid::createUuid()), options_(std::move(options)),
      readFrame_(std::move(frame)) {
    image_->setAlignment(Qt::AlignCenter);
    auto* surface = new ProductSurfaceView;
    pin(image_, surface, 15);
    surface->setFixedHeight(234);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setWeight(QFont::Medium);
    sizeLabel_->setFont(mono);
    sizeLabel_->setObjectName(QStringLiteral("capture-preview-size"));
    QFont small = metrics_->font();
    small.setPixelSize(12);
    metrics_->setFont(small);
    metrics_->setForegroundRole(QPalette::PlaceholderText);
    metrics_->setWordWrap(true);
    auto* title = new QLabel(localizedText("Live preview"));
    title->setFont(small);
    CommandStack* column = stack({title, surface, sizeLabel_, metrics_}, true, 12);
    column->setFillsAcross(surface, true);
    column->setFillsAcross(metrics_, true);
    pin(column, this, 0);
    setAccessibleName(localizedText("Live preview"));
    refresh();
}

CaptureSettingsPreview::~CaptureSettingsPreview() {
    if (cancellation_)
        cancellation_->cancel();
}

void CaptureSettingsPreview::invalidatePreview() {
    generation_ = QUuid::createUuid();
    if (cancellation_)
        cancellation_->cancel();
    cancellation_.reset();
    renderInput_.reset();
    shown_.reset();
    image_->clear();
}

void CaptureSettingsPreview::refresh() {
    if (!canvas_) {
        invalidatePreview();
        return;
    }
    const ImageOutputOptions options = options_ ? options_() : ImageOutputOptions{};
    const std::optional<ImageFrameStyle> frame = readFrame_ ? readFrame_() : std::nullopt;
    const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
    Size content;
    Size final;
    try {
        if (!std::isfinite(options.quality) || options.quality < 0.01 || options.quality > 1)
            throw ImageOutputError::invalidQuality();
        const ImageOutputEncoder encoder(options);
        content = encoder.contentSize(native);
        final = encoder.finalSize(native, frame);
    } catch (const std::exception& error) {
        invalidatePreview();
        sizeLabel_->setText(QString());
        metrics_->setText(localizedText(error.what()));
        return;
    }
    sizeLabel_->setText(pixels(final) + QStringLiteral(" px"));
    QString format = QString::fromLatin1(toString(options.format).data()).toUpper();
    if (supportsQuality(options.format))
        format += QStringLiteral(" \u00B7 %1%").arg(std::llround(options.quality * 100));
    const QString gap = QStringLiteral("    ");
    QString text = localizedText("Original selection") + gap + pixels(native) + QStringLiteral("\n\n") +
                   localizedText("Content pixels") + gap + pixels(content) + QStringLiteral("\n\n") +
                   localizedText("Final pixels") + gap + pixels(final) + QStringLiteral("\n\n") +
                   localizedText("Image format") + gap + format + QStringLiteral("\n\n");
    if (frame)
        text += localizedText("Frame padding per side") + gap +
                QString::number(static_cast<std::int64_t>(std::ceil(frame->width + frame->contrastWidth))) +
                QStringLiteral(" px");
    else
        text += localizedText("No image frame");
    metrics_->setText(text);

    RenderInput input{canvas_->base(),
                      canvas_->logicalSize(),
                      canvas_->regionCaptureMode() ? canvas_->selectionRect() : std::nullopt,
                      canvas_->model().scene(),
                      options,
                      frame};
    if (renderInput_ && *renderInput_ == input)
        return;
    generation_ = QUuid::createUuid();
    if (cancellation_)
        cancellation_->cancel();
    cancellation_ = std::make_shared<OperationCancellation>();
    renderInput_ = input;
    ++rendersStarted_;
    const QUuid generation = generation_;
    const std::shared_ptr<OperationCancellation> token = cancellation_;
    const QPointer<CaptureSettingsPreview> self(this);
    ImageWorkQueue::shared().perform<QImage>(
        token, [input, final, content] { return render(input, final, content); }, this,
        [self, generation, token](AsyncResult<QImage> result) {
            if (!self || token->isCancelled() || self->generation_ != generation)
                return;
            if (result.hasValue())
                self->finished(generation, result.get(), false);
            else
                self->finished(generation, std::nullopt, true);
        });
}

void CaptureSettingsPreview::finished(const QUuid&, std::optional<QImage> image, bool failed) {
    cancellation_.reset();
    if (failed || !image || image->isNull()) {
        renderInput_.reset();
        shown_.reset();
        image_->clear();
        return;
    }
    shown_ = image;
    image_->setPixmap(QPixmap::fromImage(*image));
}

QImage CaptureSettingsPreview::render(const RenderInput& input, Size finalSize, Size contentSize) {
    Scene scene = input.scene;
    scene.imageFrame.reset();
    std::optional<QImage> base = input.base;
    Size size = input.size;
    if (input.roi && input.base) {
        const double sx = input.base->width() / input.size.width;
        const double sy = input.base->height() / input.size.height;
        const Rect& roi = *input.roi;
        base = SceneRenderer::crop(
            *input.base, Rect(roi.minX() * sx, roi.minY() * sy, roi.size.width * sx, roi.size.height * sy));
        scene.translate(-roi.minX(), -roi.minY());
        scene.captureRegion.reset();
        size = roi.size;
    }
    const double s = std::min({512.0 / finalSize.width, 384.0 / finalSize.height, 1.0});
    const QSize pixelSize(std::max<int>(1, static_cast<int>(std::llround(contentSize.width * s))),
                          std::max<int>(1, static_cast<int>(std::llround(contentSize.height * s))));
    std::optional<InkColor> background = InkColor::white();
    if (supportsTransparency(input.options.format) && input.options.transparent)
        background = std::nullopt;
    QImage image =
        SceneRenderer::compositeContent(base, scene, size, 1, background, input.roi.has_value(), pixelSize);
    if (!input.frame)
        return image;
    ImageFrameStyle style = *input.frame;
    style.width = std::max(1.0, style.width * s);
    style.contrastWidth = style.contrastWidth * s;
    return SceneRenderer::addFrame(image, style, 1);
}

} // namespace zavo
