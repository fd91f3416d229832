// The task settings' selection page: the frame and output size of the selection, its ratio and swap.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureRatioPreferences.h"
#include "Document/ProjectValidation.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/OutputPreferences.h"
#include "Settings/CaptureSettingsGroup.h"
#include "Settings/CaptureSettingsLayout.h"
#include "Settings/CaptureSettingsPreview.h"
#include "Settings/LiveAspectRatioEditor.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/OutputSettingsView.h"
#include "Settings/SettingsControls.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Settings/TaskSettingsPieces.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace zavo {

namespace {

using taskSettings::label;
using taskSettings::localizedText;
using taskSettings::onSurface;

constexpr const char* dimensionToast = "Enter valid output pixel dimensions within the image safety limits.";

// Halves round away from zero, so 562.5 becomes 563.
std::int64_t rounded(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

// Ratios are width divided by height, and the empty value stands for a free selection.
const std::vector<std::pair<const char*, std::optional<double>>>& presets() {
    static const std::vector<std::pair<const char*, std::optional<double>>> list{
        {"Free", std::nullopt}, {"1:1", 1.0}, {"4:3", 4.0 / 3.0}, {"16:9", 16.0 / 9.0}};
    return list;
}

} // namespace

// ---- the selection page

QWidget* TaskGeneralSettingsController::selectionPanel() {
    // Builds either a short page offering Crop, for a canvas that is not in region capture, or the
    // full page with ratio, pixel size and restore groups. The full page also fills width_,
    // height_, summary_ and steppers_, which the other methods here read.
    const QPointer<TaskGeneralSettingsController> self(this);
    if (!canvas_)
        return new QWidget;
    if (!canvas_->regionCaptureMode()) {
        QLabel* text = label(
            localizedText(
                "Selection dimensions are available in a region screenshot. Use Crop to select an area in "
                "an opened image."),
            13);
        text->setWordWrap(true);
        ActionButton* crop = commandTextButton(QStringLiteral("Crop"), QStringLiteral("crop"), [self] {
            if (!self || !self->prepare() || !self->canvas_)
                return;
            // The canvas and the callback are copied out before the window closes, because the
            // controller belongs to that window. Cropping starts only if the canvas is still there
            // afterwards.
            const QPointer<CanvasView> canvas = self->canvas_;
            const auto begin = self->services_.beginCrop;
            self->closeWindow();
            if (canvas && begin)
                begin(*canvas);
        });
        CommandStack* column = stack({text, crop}, true, 14);
        column->setFillsAcross(text, true);
        return productSection(QStringLiteral("Screenshot area"), std::nullopt, column);
    }

    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    QList<QWidget*> presetButtons;
    for (const auto& [title, value] : presets()) {
        const std::optional<double> preset = value;
        ActionButton* button = commandTextButton(QString::fromUtf8(title), QString(), [self, preset] {
            if (self)
                self->changeRatio(preset);
        });
        // The tolerance absorbs small rounding differences: a ratio of 1.3333 is about 0.00003
        // from 4:3 and still selects it. Without a ratio the 0 matches no preset, and only Free is
        // selected.
        const bool selected = preset ? std::abs(ratio.value_or(0) - *preset) < 0.0001 : !ratio.has_value();
        button->setCommandSelected(selected);
        button->setAccessibleDescription(selected ? QStringLiteral("true") : QStringLiteral("false"));
        button->setObjectName(QStringLiteral("capture-ratio-") + QString::fromUtf8(title));
        presetButtons.append(button);
    }
    CommandStack* presetRow = stack(presetButtons, false, 5);
    presetRow->setDistributesEqually(true);

    // Item 0 is just the caption, so the ratio at position i sits at index i + 1 and the custom
    // item comes last. With two remembered ratios the list has the caption at 0, ratios at 1 to 5
    // and the custom item at 6.
    QStringList titles{localizedText("More ratios")};
    const std::vector<double> ratios = popupRatios();
    // The order must match the first three values of popupRatios, since titles and values are
    // paired by position alone.
    static const char* const fixedTitles[] = {"3:2", "2:3", "9:16"};
    for (std::size_t i = 0; i < ratios.size(); ++i)
        titles.append(i < 3 ? localizedText(fixedTitles[i])
                            : KitServices::current().tr(CaptureRatioPreferences::title(ratios[i])));
    titles.append(localizedText("Custom ratio…"));
    // The ratios are captured by value, so an index still means the ratio shown at that place even
    // if the stored ones change later.
    auto* popup = new SettingsPopup([self, ratios](int index) {
        if (!self || index <= 0)
            return;
        if (index <= static_cast<int>(ratios.size()))
            self->changeRatio(ratios[static_cast<std::size_t>(index - 1)]);
        else
            self->customRatio();
    });
    popup->setObjectName(QStringLiteral("capture-ratio-popup"));
    popup->fill(titles, 0);
    auto* popupRow = stack({popup}, false, 8);

    QList<QWidget*> ratioViews{presetRow, popupRow};
    if (customRatioVisible_) {
        // The editor changes the ratio and leaves the stored width and height as they are, where
        // changeRatio would work out a new height. It ends in refreshSelection rather than a
        // rebuild, so the editor stays open for more input.
        auto* editor = new LiveAspectRatioEditor(
            ratio, true,
            [self](double value) {
                if (!self)
                    return false;
                const CaptureSelectionDefaults current = self->currentSelection();
                const bool done =
                    self->changeParameters(CaptureSelectionDefaults{current.width, current.height, value},
                                           std::nullopt, std::nullopt);
                self->refreshSelection();
                return done;
            },
            services_.general.defaults);
        ActionButton* finished =
            commandTextButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [self] {
                // Hiding the editor rebuilds the page, so a value still being typed has to be
                // settled first.
                if (self && self->prepare() && self->canEndEditing()) {
                    self->customRatioVisible_ = false;
                    self->rebuild();
                }
            });
        ratioViews.append(stack({label(localizedText("Custom ratio"), 12), editor, finished}, true, 10));
    }

    const auto field = [this](const char* accessibility) {
        auto* text = new SettingsTextField;
        text->setAlignment(Qt::AlignRight);
        text->setFixedWidth(76);
        text->setAccessibleName(localizedText(accessibility));
        // textEdited reports typing but not setText, so the writes in refreshSelection and in the
        // steppers do not come back through fieldTextChanged.
        connect(text, &QLineEdit::textEdited, this, [this, text] { fieldTextChanged(text); });
        connect(text, &SettingsTextField::editingReleased, this, [this, text] { fieldEditingEnded(text); });
        return text;
    };
    width_ = field("Selection width (px)");
    width_->setObjectName(QStringLiteral("capture-selection-width"));
    height_ = field("Selection height (px)");
    height_->setObjectName(QStringLiteral("capture-selection-height"));
    // Braced lists are evaluated from left to right, so the width stepper is added to steppers_
    // before the height one. refreshSelection relies on that order.
    CommandStack* fields =
        stack({stack({label(localizedText("Pixel width"), 12), stepped(width_, true)}, true, 6),
               stack({label(localizedText("Height"), 12), stepped(height_, false)}, true, 6)},
              false, 12);
    ActionButton* swap = commandTextButton(QStringLiteral("Swap width and height"),
                                           QStringLiteral("arrow.left.arrow.right"), [self] {
                                               if (self)
                                                   self->swapSelection();
                                           });
    auto* summary = new QLabel;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setWeight(QFont::Medium);
    summary->setFont(mono);
    summary->setWordWrap(true);
    summary->setObjectName(QStringLiteral("capture-selection-summary"));
    summary_ = summary;
    ActionButton* restore = commandTextButton(QStringLiteral("Restore initial selection"),
                                              QStringLiteral("zavo.reset-initial"), [self] {
                                                  if (self)
                                                      self->restoreSelection();
                                              });
    QList<QWidget*> groups{captureSettingsGroup(QStringLiteral("Aspect ratio"), ratioViews,
                                                QStringLiteral("capture-selection-ratio")),
                           captureSettingsGroup(QStringLiteral("Pixel size"), {fields, swap, summary},
                                                QStringLiteral("capture-selection-size")),
                           captureSettingsGroup(QStringLiteral("Restore initial selection"), {restore},
                                                QStringLiteral("capture-selection-restore"))};
    CommandStack* column = stack(groups, true, 14);
    for (QWidget* group : groups)
        column->setFillsAcross(group, true);
    QWidget* surface = onSurface(column, 14);
    // Called once the fields, steppers and summary exist. None of the new fields can have the
    // focus yet, so both receive their numbers.
    refreshSelection();
    return surface;
}

// The fixed values are 3:2, 2:3 and 9:16, followed by the stored ones in their stored order.
// Without a defaults store only the three fixed ratios are offered.
std::vector<double> TaskGeneralSettingsController::popupRatios() const {
    std::vector<double> ratios{1.5, 2.0 / 3.0, 0.5625};
    if (services_.general.defaults)
        for (double remembered : CaptureRatioPreferences::stored(*services_.general.defaults))
            ratios.push_back(remembered);
    return ratios;
}

// Pairs a field with its stepper. A step is written into the field and then applied as if it had
// been typed, with isWidth naming the side that leads when a ratio is set.
QWidget* TaskGeneralSettingsController::stepped(SettingsTextField* field, bool isWidth) {
    const QPointer<TaskGeneralSettingsController> self(this);
    const QPointer<SettingsTextField> guard(field);
    auto* stepper = new SettingsStepper([self, guard, isWidth](double value) {
        // The field is guarded separately, because a rebuild can replace it while the controller
        // lives on.
        if (!self || !self->prepare() || !guard)
            return;
        guard->setText(QString::number(static_cast<std::int64_t>(value)));
        self->applyDimensions(isWidth);
    });
    stepper->configure(1, CaptureSelectionDefaults::maximumSide, 1, 1);
    stepper->setAccessibleName(field->accessibleName());
    steppers_.append(stepper);
    return stack({field, stepper}, false, 2);
}

// Writes the canvas's real size back into the controls, which also undoes a value that was
// refused. A field with the focus keeps its text so typing is not disturbed, while the steppers
// and the summary follow at once.
void TaskGeneralSettingsController::refreshSelection() {
    if (!canvas_ || !canvas_->regionCaptureMode())
        return;
    const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
    const auto w = static_cast<std::int64_t>(native.width);
    const auto h = static_cast<std::int64_t>(native.height);
    if (width_ && !width_->hasFocus())
        width_->setText(QString::number(w));
    if (height_ && !height_->hasFocus())
        height_->setText(QString::number(h));
    // Position 0 is the width stepper and the other one is the height, in the order selectionPanel
    // created them.
    for (int i = 0; i < steppers_.size(); ++i)
        if (steppers_[i])
            steppers_[i]->setValue(static_cast<double>(i == 0 ? w : h));
    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    // Three significant digits are shown, so 16:9 reads "1.78:1" and a square reads "1:1".
    const QString ratioText = ratio ? QString::asprintf("%.3g:1", *ratio) : localizedText("Free");
    if (summary_)
        summary_->setText(QStringLiteral("%1 \u00D7 %2 px \u00B7 %3").arg(w).arg(h).arg(ratioText));
}

// Keeps the width and derives the height: width 1000 at 16:9 gives 562.5 and so 563. The height
// never drops below 1, and a free ratio or a width of 0 leaves it as it was. The rebuild moves the
// highlight to the chosen preset.
void TaskGeneralSettingsController::changeRatio(std::optional<double> ratio) {
    if (!prepare())
        return;
    const CaptureSelectionDefaults current = currentSelection();
    std::int64_t height = current.height;
    if (ratio && current.width > 0)
        height = std::max<std::int64_t>(1, rounded(static_cast<double>(current.width) / *ratio));
    if (changeParameters(CaptureSelectionDefaults{current.width, height, ratio}, std::nullopt, std::nullopt))
        rebuild();
}

// Only shows the editor; nothing is applied until a value is entered there. A field in use is
// released first because the rebuild replaces it.
void TaskGeneralSettingsController::customRatio() {
    if (!prepare() || !canEndEditing())
        return;
    customRatioVisible_ = true;
    rebuild();
}

// The sides come from the canvas's effective size and the ratio from the shared selection. 1920 by
// 1080 at 16:9 becomes 1080 by 1920 with the ratio inverted to 0.5625, and a free selection stays
// free.
void TaskGeneralSettingsController::swapSelection() {
    if (!prepare() || !canvas_)
        return;
    const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
    const CaptureSelectionDefaults current = currentSelection();
    std::optional<double> ratio;
    if (current.ratio)
        ratio = 1.0 / *current.ratio;
    if (changeParameters(CaptureSelectionDefaults{static_cast<std::int64_t>(native.height),
                                                  static_cast<std::int64_t>(native.width), ratio},
                         std::nullopt, std::nullopt))
        rebuild();
}

// Brings back the size and ratio from the opening of the window; the position of the region is not
// part of the change. Without an initial region the user is told and nothing happens.
void TaskGeneralSettingsController::restoreSelection() {
    if (!prepare())
        return;
    if (!initialRegion_ || !canvas_) {
        if (services_.general.toast)
            services_.general.toast(QStringLiteral("No initial region is available for this task."));
        return;
    }
    // The region is multiplied by the capture scale to get pixels: 400 by 300 at a scale of 2
    // gives 800 by 600.
    const Size scale = canvas_->capturePixelScale();
    const CaptureSelectionDefaults selection{rounded(initialRegion_->width() * scale.width),
                                             rounded(scale.height * initialRegion_->height()), initialRatio_};
    if (changeParameters(selection, std::nullopt, std::nullopt))
        rebuild();
}

// Applies the two fields as one change. With a fixed ratio the side named by widthDrives is kept
// and the other is recalculated, so what its field says has no effect beyond having to be a
// positive number.
void TaskGeneralSettingsController::applyDimensions(bool widthDrives) {
    if (!prepare() || !canvas_)
        return;
    // Unreadable text counts as 0: both are refused alike.
    std::int64_t width = width_ ? readPixelText(width_->text()).value_or(0) : 0;
    std::int64_t height = height_ ? readPixelText(height_->text()).value_or(0) : 0;
    if (width <= 0 || height <= 0) {
        if (services_.general.toast)
            services_.general.toast(QString::fromUtf8(dimensionToast));
        // Puts the current size back in place of the refused text, except in a field that still
        // has the focus.
        refreshSelection();
        return;
    }
    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    // At 16:9 a width of 1280 gives a height of 720, and when the height leads, 720 gives 1280.
    // The derived side is held at 1 or more, since an extreme ratio could round it to 0.
    if (ratio) {
        if (widthDrives)
            height = std::max<std::int64_t>(1, rounded(static_cast<double>(width) / *ratio));
        else
            width = std::max<std::int64_t>(1, rounded(static_cast<double>(height) * *ratio));
    }
    changeParameters(CaptureSelectionDefaults{width, height, ratio}, std::nullopt, std::nullopt);
    // Runs whether or not the change was accepted, so the controls show the size actually in
    // force.
    refreshSelection();
}

// Applies a size while it is being typed. Text that is not yet usable is passed over in silence,
// because a half-typed number is no mistake; complaints wait for fieldEditingEnded.
void TaskGeneralSettingsController::fieldTextChanged(QLineEdit* field) {
    // Ignores events during a rebuild and from fields of a page that has already been replaced.
    if (rebuilding_ || (field != width_ && field != height_))
        return;
    // Text under composition is not final, and applying it would only raise the message from
    // prepare.
    if (auto* text = qobject_cast<SettingsTextField*>(field); text && text->isComposing())
        return;
    if (!width_ || width_->text().isEmpty() || !height_)
        return;
    const std::optional<std::int64_t> w = readPixelText(width_->text());
    const std::optional<std::int64_t> h = readPixelText(height_->text());
    // Both sides must be between 1 and maximumSide, so an empty, unreadable or zero value in
    // either field stops here without a message.
    const auto inRange = [](std::optional<std::int64_t> v) {
        return v && *v >= 1 && *v <= CaptureSelectionDefaults::maximumSide;
    };
    if (!inRange(w) || !inRange(h))
        return;
    if (canvas_) {
        // Typing the size already in force changes nothing, and skipping it keeps a needless step
        // out of the undo list.
        const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
        if (*w == static_cast<std::int64_t>(native.width) && *h == static_cast<std::int64_t>(native.height))
            return;
    }
    applyDimensions(field == width_);
}

// The strict counterpart of fieldTextChanged: once editing is over, unreadable or non-positive
// text does go on to applyDimensions, which shows the message and restores the numbers.
void TaskGeneralSettingsController::fieldEditingEnded(QLineEdit* field) {
    if (rebuilding_ || (field != width_ && field != height_))
        return;
    if (canvas_ && width_ && height_) {
        const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
        const std::optional<std::int64_t> w = readPixelText(width_->text());
        const std::optional<std::int64_t> h = readPixelText(height_->text());
        // Unreadable text counts as -1, which equals no real size, so it is not mistaken for an
        // unchanged value and moves on to be refused.
        if (w.value_or(-1) == static_cast<std::int64_t>(native.width) &&
            h.value_or(-1) == static_cast<std::int64_t>(native.height))
            return;
    }
    applyDimensions(field == width_);
}

} // namespace zavo
