/*
 * Holds a draft of the scene's image frame in a window and turns it into a new frame on Apply or a
 * rendered picture on Preview. The two colours live in color_ and contrast_, while widths, opacity
 * and the enabled state are read from the controls when needed. parsedWidths() is the shared check
 * on the widths, and taskReady() guards applying, restoring and previewing. A preview renders on
 * the work queue from copied values, and a request id decides whether its result is still wanted
 * when it comes back.
 */
#include "Properties/ImageFrameWindow.h"

#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Capture/CaptureResult.h"
#include "Document/ImageFrameStyle.h"
#include "Document/InkColorHex.h"
#include "Editing/SceneModel.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageWorkQueue.h"
#include "Properties/CaptureColorWell.h"
#include "Properties/PropertyControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {
namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// Slider steps per percent. An opacity of 0.255 stands at 2550 on the range of 0 to 10000 and is
// read back as 2550 / 10000.
constexpr int sliderSteps = 100;

// The percent the slider stands at, to the nearest whole number (halves away from zero).
QString percentText(int sliderValue) {
    return QString::number(std::round(double(sliderValue) / sliderSteps), 'f', 0);
}

using propertyText::shortest;

} // namespace

// hadCanvas_ is kept apart from canvas_, which turns null when the canvas is destroyed:
// isCurrent() has to tell that case from a window opened without a canvas.
ImageFrameWindow::ImageFrameWindow(SceneModel& model, CanvasView* canvas, OperationRegistry* operations,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), canvas_(canvas), hadCanvas_(canvas != nullptr),
      operations_(operations) {
    setObjectName(identifierPrefix + QString::number(quintptr(&model), 16));
    setWindowTitle(localized(QStringLiteral("Image frame")));
    setMinimumSize(540, 420);
    // Recorded once, at opening. isCurrent() compares the canvas with this revision for as long as
    // the window lives.
    if (canvas)
        revision_ = canvas->currentRevision();

    // With no stored frame the draft starts from the member colours, width 4, full opacity and
    // contrast width 0, with the checkbox off.
    const std::optional<ImageFrameStyle> frame = model.scene().imageFrame;
    if (frame) {
        color_ = frame->color;
        contrast_ = frame->contrastColor;
    }
    enabled_ = new QCheckBox(localized(QStringLiteral("Image frame")));
    enabled_->setObjectName(QStringLiteral("image-frame-enabled"));
    enabled_->setChecked(frame.has_value());
    colorWell_ = colorWell(QStringLiteral("image-frame-color"), QStringLiteral("Color"), &color_);
    hex_ = new QLineEdit(hexString(color_));
    hex_->setObjectName(QStringLiteral("image-frame-hex"));
    hex_->setAccessibleName(localized(QStringLiteral("HEX")));
    hex_->setFixedWidth(95);
    // Text that does not parse leaves the last good colour in color_; apply() parses the field
    // again and refuses such text with a message. The current alpha is handed in with the text.
    connect(hex_, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<InkColor> parsed = inkColorFromHex(hex_->text(), color_.a)) {
            color_ = *parsed;
            showColor(colorWell_, color_);
        }
    });
    width_ = new QLineEdit(shortest(frame ? frame->width : 4));
    width_->setObjectName(QStringLiteral("image-frame-width"));
    width_->setAccessibleName(localized(QStringLiteral("Line width")));
    sizePropertyFieldToContents(width_, 32, 16);
    opacity_ = new QSlider(Qt::Horizontal);
    opacity_->setObjectName(QStringLiteral("image-frame-alpha"));
    opacity_->setAccessibleName(localized(QStringLiteral("Opacity")));
    // The slider counts hundredths of a percent, so a stored opacity keeps its fractions.
    opacity_->setRange(0, 100 * sliderSteps);
    // Rounded because a bare cast truncates: 0.29 * 100 * 100 comes out just below 2900 and would
    // land on 2899.
    opacity_->setValue(int(std::round((frame ? frame->opacity : 1) * 100 * sliderSteps)));
    opacity_->setFixedWidth(110);
    percent_ = new QLineEdit(percentText(opacity_->value()));
    percent_->setObjectName(QStringLiteral("image-frame-opacity-percent"));
    percent_->setAccessibleName(localized(QStringLiteral("Opacity")));
    sizePropertyFieldToContents(percent_, 32, 16);
    // Follows drags and setValue() alike. The text is whole even where the slider holds a
    // fraction: 2550 shows as 26.
    connect(opacity_, &QSlider::valueChanged, this,
            [this](int value) { percent_->setText(percentText(value)); });
    connect(percent_, &QLineEdit::editingFinished, this, [this] {
        const std::optional<double> typed = propertyText::parseNumber(percent_->text());
        if (!typed) {
            QApplication::beep();
            return;
        }
        // A number out of range is clamped, not refused: 150 becomes 100, which is 10000 steps.
        opacity_->setValue(int(std::round(std::clamp(*typed, 0.0, 100.0) * sliderSteps)));
        // Written here as well because valueChanged fires only on a change: with the slider
        // already at 10000, a typed 150 would otherwise stay in the field.
        percent_->setText(percentText(opacity_->value()));
    });
    contrastWell_ =
        colorWell(QStringLiteral("image-frame-contrast-color"), QStringLiteral("Contrast color"), &contrast_);
    contrastWidth_ = new QLineEdit(shortest(frame ? frame->contrastWidth : 0));
    contrastWidth_->setObjectName(QStringLiteral("image-frame-contrast-width"));
    contrastWidth_->setAccessibleName(localized(QStringLiteral("Contrast width")));
    sizePropertyFieldToContents(contrastWidth_, 32, 16);
    // Only the widths and the checkbox change the final size, so the colour and opacity controls
    // are not connected to it.
    for (QLineEdit* field : {width_, contrastWidth_})
        connect(field, &QLineEdit::editingFinished, this, &ImageFrameWindow::refreshFinalSize);
    connect(enabled_, &QCheckBox::toggled, this, &ImageFrameWindow::refreshFinalSize);

    finalSize_ = new QLabel;
    finalSize_->setObjectName(QStringLiteral("image-frame-final-size"));
    finalSize_->setWordWrap(true);
    QFont digits = finalSize_->font();
    digits.setPointSizeF(12);
    finalSize_->setFont(digits);
    previewView_ = new QLabel;
    previewView_->setObjectName(QStringLiteral("image-frame-output-preview"));
    previewView_->setMinimumHeight(140);
    previewView_->setAlignment(Qt::AlignCenter);
    ActionButton* previewButton = commandTextButton(QStringLiteral("Preview final image"),
                                                    QStringLiteral("eye"), [this] { preview(); });
    previewButton->setObjectName(QStringLiteral("image-frame-preview-button"));
    auto* note = new QLabel(localized(QStringLiteral(
        "Borders extend outside the content. Widths use final output pixels, after resizing.")));
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(12);
    note->setFont(small);
    QPalette quiet = note->palette();
    quiet.setColor(QPalette::WindowText, ProductColors::forAppearance(false).secondaryLabel);
    note->setPalette(quiet);
    // Shared by apply() and preview() for their refusals; a finished preview or Restore defaults
    // empties it.
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("image-frame-error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: rgb(255, 59, 48)"));

    QWidget* appearance =
        stack({enabled_, panelRow({panelCaption("Color"), colorWell_, panelCaption("HEX"), hex_}),
               panelRow({panelCaption("Line width"), width_, panelUnit("px")}),
               panelRow({panelCaption("Opacity"), opacity_, percent_, panelUnit("%")})},
              true, 12);
    QWidget* outline = stack({panelRow({panelCaption("Contrast color"), contrastWell_}),
                              panelRow({panelCaption("Contrast width"), contrastWidth_, panelUnit("px")})},
                             true, 12);
    QWidget* output = stack({finalSize_, previewView_, previewButton, note, error_}, true, 12);
    ActionButton* restore =
        commandTextButton(QStringLiteral("Restore defaults"), QStringLiteral("zavo.reset-initial"),
                          [this] { restoreDefaults(); });
    restore->setObjectName(QStringLiteral("image-frame-restore-defaults"));
    // The expanding gap takes the spare width of the footer and so keeps Restore defaults apart
    // from Cancel and Apply.
    auto* gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Closing is enough to discard the draft, since it exists only in this window's controls and
    // members.
    ActionButton* cancel =
        commandTextButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), [this] { close(); });
    ActionButton* applyButton =
        commandPrimaryButton(QStringLiteral("Apply"), QStringLiteral("checkmark"), [this] { apply(); });
    applyButton->setObjectName(QStringLiteral("image-frame-apply"));
    QWidget* footer = panelRow({restore, gap, cancel, applyButton});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        productSettingsPanel(QStringLiteral("Image frame"),
                             {productSection(QStringLiteral("Frame appearance"), std::nullopt, appearance),
                              productSection(QStringLiteral("Outline"), std::nullopt, outline),
                              productSection(QStringLiteral("Preview final image"), std::nullopt, output)},
                             footer));
    // As tall as 660 points, or the main screen's visible height less 50 when that is lower.
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(640, screen ? std::min(screen->availableGeometry().height() - 50, 660) : 660);
    // The checkbox was set before its signal was connected, so nothing has filled the size text
    // yet.
    refreshFinalSize();
}

// A colour well for `color`: the shared colour panel's over a region overlay, a button opening the colour
// dialog otherwise. Choosing the frame colour also shows it as HEX.
QWidget* ImageFrameWindow::colorWell(const QString& name, const QString& label, InkColor* color) {
    // Decided when the window is built, so the kind of well does not change later. `color` points
    // at a member of this window, and both connections use the window as their context, so they
    // end with it.
    if (canvas_ && canvas_->regionCaptureMode()) {
        // Over a region overlay the shared colour panel comes up above this window; a chosen colour
        // is taken as the dialog's would be.
        auto* captureWell = new CaptureColorWell(canvas_);
        captureWell->setObjectName(name);
        captureWell->setAccessibleName(localized(label));
        showColor(captureWell, *color);
        connect(captureWell, &ColorWell::colorChanged, this, [this, color](const QColor& chosen) {
            const QColor rgb = chosen.toRgb();
            *color = InkColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
            // The address tells the two wells apart, as only the frame colour has a HEX field. The
            // text is made from an opaque copy; the chosen alpha stays in color_, from where
            // apply() hands it to the parser.
            if (color == &color_)
                hex_->setText(hexString(InkColor(color->r, color->g, color->b, 1)));
        });
        return captureWell;
    }
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setAccessibleName(localized(label));
    button->setFixedSize(44, 24);
    connect(button, &QPushButton::clicked, this, [this, button, color] {
        const QColor chosen = QColorDialog::getColor(
            QColor::fromRgbF(float(color->r), float(color->g), float(color->b), float(color->a)), this,
            QString(), QColorDialog::ShowAlphaChannel);
        // A cancelled dialog returns an invalid colour, and the old one stays.
        if (!chosen.isValid())
            return;
        *color = InkColor(chosen.redF(), chosen.greenF(), chosen.blueF(), chosen.alphaF());
        showColor(button, *color);
        if (color == &color_)
            hex_->setText(hexString(InkColor(color->r, color->g, color->b, 1)));
    });
    showColor(button, *color);
    return button;
}

void ImageFrameWindow::showColor(QWidget* well, InkColor color) {
    // A ColorWell takes the colour itself, alpha included; the plain button shows it through the
    // style sheet alone.
    if (auto* colorWell = qobject_cast<ColorWell*>(well))
        colorWell->setColor(QColor::fromRgbF(float(color.r), float(color.g), float(color.b), float(color.a)));
    // name() gives the #rrggbb form, so the swatch shows the colour without its alpha.
    const QColor shown = QColor::fromRgbF(float(color.r), float(color.g), float(color.b), 1);
    well->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid gray; border-radius: 4px").arg(shown.name()));
}

void ImageFrameWindow::closeEvent(QCloseEvent* event) {
    // Set before the base class handles the event, so closed() already answers true to anything
    // that runs from there.
    closed_ = true;
    QWidget::closeEvent(event);
}

// A window opened without a canvas has nothing to compare and counts as current. One that had a
// canvas stops being current when the canvas is destroyed, when its revision is not the recorded
// one, or when ownerCurrent is set and answers false.
bool ImageFrameWindow::isCurrent() const {
    if (!hadCanvas_)
        return true;
    if (!canvas_ || canvas_->currentRevision() != revision_)
        return false;
    return !ownerCurrent || ownerCurrent();
}

bool ImageFrameWindow::isComposing() const {
    // This is the child that holds the focus within this window, even while another window is the
    // active one.
    const QWidget* focused = focusWidget();
    return focused && FieldCompositionWatch::shared().composing(focused);
}

// Ask again at each use, because the answer can change while the window is open: preview() checks
// before it starts and once more when the result arrives. Without a canvas there is no selection,
// editor or gesture to wait for.
bool ImageFrameWindow::taskReady() const {
    if (!isCurrent())
        return false;
    if (!canvas_)
        return true;
    return !canvas_->selectionMode() && !propertyCanvas::hasTextEditor(canvas_) &&
           !propertyCanvas::hasMarkedFieldText(canvas_) && !canvas_->gestureIsCurrent();
}

// Gives both widths or nothing. The frame width must be above 0 and at most 1000, while the
// contrast width may also be 0. The ranges are tested as negated conditions, so a NaN, which fails
// every comparison, would be refused too.
std::optional<ImageFrameWindow::Parsed> ImageFrameWindow::parsedWidths() const {
    const std::optional<double> width = propertyText::parseNumber(width_->text());
    const std::optional<double> contrast = propertyText::parseNumber(contrastWidth_->text());
    if (!width || !(*width > 0 && *width <= 1000) || !contrast || !(*contrast >= 0 && *contrast <= 1000))
        return std::nullopt;
    return Parsed{*width, *contrast};
}

// The content's size in pixels before the output options resize it. Without a canvas it comes from
// the history, or is 1 × 1 when that has no image size. A base image gives its own pixels;
// otherwise the logical size is rounded up.
Size ImageFrameWindow::basePixelSize() const {
    if (!canvas_)
        return model_.history().imageSize().value_or(Size{1, 1});
    Size size = canvas_->base()
                    ? Size{double(canvas_->base()->width()), double(canvas_->base()->height())}
                    : Size{std::ceil(canvas_->logicalSize().width), std::ceil(canvas_->logicalSize().height)};
    if (canvas_->regionCaptureMode() && canvas_->selectionRect()) {
        const Rect r = *canvas_->selectionRect();
        // Scales the selection from logical units to pixels, each axis on its own, and rounds up:
        // 100.3 units on a canvas 1000 wide with a base 2000 wide make 200.6, so 201 pixels.
        size = Size{std::ceil(r.size.width * size.width / canvas_->logicalSize().width),
                    std::ceil(r.size.height * size.height / canvas_->logicalSize().height)};
    }
    return size;
}

QString ImageFrameWindow::finalSizeText() const {
    return finalSize_->text();
}

QString ImageFrameWindow::errorText() const {
    return error_->text();
}

void ImageFrameWindow::refreshFinalSize() {
    const std::optional<Parsed> parsed = parsedWidths();
    // The widths have to parse even while the frame is switched off, as they do in apply() and
    // preview().
    if (!parsed) {
        finalSize_->setText(localized(QStringLiteral("Enter a valid pixel width")));
        return;
    }
    // The scene's own options come first, then the canvas's initial ones, then the defaults.
    const ImageOutputOptions options =
        model_.scene().outputOptions.value_or(canvas_ ? canvas_->initialOutputOptions : ImageOutputOptions());
    Size content;
    // An exception must not leave this method, which runs as a slot of the controls' signals; the
    // failure becomes the size text instead.
    try {
        content = ImageOutputEncoder(options).contentSize(basePixelSize());
    } catch (const std::exception&) {
        finalSize_->setText(localized(QStringLiteral("Invalid output dimensions")));
        return;
    }
    Size final = content;
    if (enabled_->isChecked()) {
        // This frame is built only to ask for its expansion, so the opacity is simply 1. The
        // expansion counts on both sides: content of 800 × 600 with an expansion of 5 gives 810 ×
        // 610.
        const int e = ImageFrameStyle(color_, parsed->width, 1, contrast_, parsed->contrastWidth,
                                      ImageFramePlacement::outside)
                          .pixelExpansion();
        final = Size{content.width + 2 * e, content.height + 2 * e};
    }
    auto whole = [](double v) {
        return QString::number(qint64(v));
    };
    finalSize_->setText(localized(QStringLiteral("Content size")) + QStringLiteral(": ") +
                        whole(content.width) + QStringLiteral(" \u00d7 ") + whole(content.height) +
                        QStringLiteral(" px\n") + localized(QStringLiteral("Final file size")) +
                        QStringLiteral(": ") + whole(final.width) + QStringLiteral(" \u00d7 ") +
                        whole(final.height) + QStringLiteral(" px"));
}

// Puts the draft into a copy of the model's current scene, so the other parts of the scene go back
// unchanged, and commits that copy.
void ImageFrameWindow::apply() {
    if (!taskReady())
        return;
    const std::optional<Parsed> parsed = parsedWidths();
    // Parsed from the text again instead of taken from color_, which keeps the last good colour
    // when the text is unreadable.
    const std::optional<InkColor> color = inkColorFromHex(hex_->text(), color_.a);
    if (!parsed || !color) {
        error_->setText(localized(QStringLiteral("Enter valid colors and pixel widths")));
        return;
    }
    Scene scene = model_.scene();
    // A slider at 2550 is stored as opacity 0.255. With the checkbox off the frame is removed from
    // the scene, not stored as disabled.
    if (enabled_->isChecked())
        scene.imageFrame = ImageFrameStyle(*color, parsed->width, opacity_->value() / (100.0 * sliderSteps),
                                           contrast_, parsed->contrastWidth, ImageFramePlacement::outside);
    else
        scene.imageFrame.reset();
    // Nothing to write is no answer: the window stays for the change the user came to make.
    if (scene == model_.scene())
        return;
    // The window stays open with its draft when the model does not take the scene.
    if (model_.commit(scene))
        close();
}

// Resets the draft only. Because the checkbox is switched off too, an Apply right after this
// removes the frame from the scene.
void ImageFrameWindow::restoreDefaults() {
    if (!taskReady())
        return;
    enabled_->setChecked(false);
    color_ = InkColor::blue();
    showColor(colorWell_, color_);
    hex_->setText(hexString(color_));
    width_->setText(shortest(4));
    opacity_->setValue(100 * sliderSteps);
    // Set directly as well, since a slider already at full opacity sends no signal and an
    // unfinished entry would stay in the field.
    percent_->setText(QStringLiteral("100"));
    contrast_ = InkColor::white();
    showColor(contrastWell_, contrast_);
    contrastWidth_->setText(shortest(0));
    // A fresh id makes a preview still being rendered out of date, so its result cannot refill the
    // picture cleared below.
    previewRequest_ = QUuid::createUuid();
    previewImage_ = QImage();
    previewView_->clear();
    error_->clear();
    refreshFinalSize();
}

void ImageFrameWindow::preview() {
    const std::optional<Parsed> parsed = parsedWidths();
    const std::optional<InkColor> color = inkColorFromHex(hex_->text(), 1);
    if (!taskReady() || !parsed || !color) {
        error_->setText(localized(QStringLiteral("Enter valid colors and pixel widths")));
        return;
    }
    Scene scene = model_.scene();
    if (enabled_->isChecked())
        scene.imageFrame = ImageFrameStyle(*color, parsed->width, opacity_->value() / (100.0 * sliderSteps),
                                           contrast_, parsed->contrastWidth, ImageFramePlacement::outside);
    else
        scene.imageFrame.reset();
    // Chosen in the same order as in refreshFinalSize(), so the picture and the size text rest on
    // the same options.
    const ImageOutputOptions options =
        scene.outputOptions.value_or(canvas_ ? canvas_->initialOutputOptions : ImageOutputOptions());
    // What the worker needs is gathered here and captured by value; the render step reads neither
    // the window nor the canvas nor the model.
    const std::optional<QImage> base = canvas_ ? canvas_->base() : std::nullopt;
    const Size size = canvas_ ? canvas_->logicalSize() : basePixelSize();
    // Over a region capture the output is the selected region cut from the frozen screen, with the
    // annotations moved into it, not the whole screen.
    std::optional<Rect> region;
    std::optional<CapturedFrame> frozen;
    if (canvas_ && canvas_->regionCaptureMode()) {
        region = canvas_->selectionRect();
        if (capturedFrame)
            frozen = capturedFrame();
    }
    const QUuid request = QUuid::createUuid();
    previewRequest_ = request;
    const std::shared_ptr<OperationProgress> operation =
        operations_ ? operations_->beginOperation(localized(QStringLiteral("Preparing image…")), QString())
                    : nullptr;
    // The queue and the commit step below need a cancellation object even when there is no
    // registry to supply one.
    const std::shared_ptr<OperationCancellation> cancellation =
        operation ? operation->cancellation() : OperationCancellation::make();
    // The window can be destroyed while the job runs. The callback is therefore bound to the
    // application object and reaches the window through this pointer, which is null by then.
    const QPointer<ImageFrameWindow> self(this);
    ImageWorkQueue::shared().perform<QImage>(
        cancellation,
        [options, base, scene, size, region, frozen] {
            const ImageOutputEncoder encoder(options);
            // Lacking either a selection or a frozen screen, the whole canvas is rendered instead.
            if (region && frozen) {
                const CaptureResult cut = CaptureResult::prepare(*frozen, scene, *region, std::nullopt);
                return encoder.render(cut.base, cut.scene, cut.size, false);
            }
            return encoder.render(base, scene, size, false);
        },
        QCoreApplication::instance(),
        [self, request, operation, cancellation](AsyncResult<QImage> result) {
            // Declared ahead of the early returns so that it covers each way out of the callback.
            OperationScope finishing(operation);
            // A newer request, Restore defaults, a hidden window or a task that moved on drops the result.
            if (!self || self->previewRequest_ != request || !self->isVisible())
                return;
            try {
                if (result.isCancelled())
                    throw CancellationError();
                // Rethrown here so that the handler below can show the message of a failed render.
                if (result.error())
                    std::rethrow_exception(result.error());
                // The task may have changed or become busy during the render; the earlier picture
                // and message then stay as they are.
                if (!self->taskReady())
                    return;
                cancellation->commit([&] {
                    // The full-size render is kept, and only the label's copy is scaled. In a
                    // label 600 wide, 1600 × 800 becomes 280 × 140.
                    self->previewImage_ = result.get();
                    self->previewView_->setPixmap(QPixmap::fromImage(self->previewImage_)
                                                      .scaled(self->previewView_->width(), 140,
                                                              Qt::KeepAspectRatio, Qt::SmoothTransformation));
                    self->error_->clear();
                });
            } catch (const std::exception& error) {
                // The exception's text serves as the localizer key. The last good picture stays in
                // place beside the message.
                self->error_->setText(localized(QString::fromUtf8(error.what())));
            }
        });
}

} // namespace zavo
