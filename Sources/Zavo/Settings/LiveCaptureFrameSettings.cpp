/*
 * Lets the user switch an image frame on or off and edit its width, colour, opacity and contrast
 * outline, applying each change through a callback. Two states drive the controls: the frame in
 * force, which is empty when the frame is off, and the remembered style, which survives switching
 * off. Edits from fields, steppers, slider and colour wells meet in commit, which builds a
 * complete style from the controls, offers it to the callback and stores it only if accepted.
 * refresh then writes the stored state back to the controls, so a refused change disappears from
 * them. Texts are left alone while a field is being edited, and a deferred refresh catches up
 * afterwards.
 */
#include "Settings/LiveCaptureFrameSettings.h"

#include "Document/InkColorHex.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Settings/CaptureSettingsGroup.h"
#include "Settings/PreferenceColorWell.h"
#include "Settings/SettingsControls.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

// The slider moves in tenths of a percent, so a drag lands between the whole percentages the field shows.
constexpr int sliderScale = 10;

QString localized(const char* english) {
    return KitServices::current().tr(QString::fromUtf8(english));
}

QLabel* smallLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

// Fifteen significant digits print 4 as "4" and 0.1 as "0.1", without the trailing noise of a full
// binary expansion.
QString number(double value) {
    return QString::number(value, 'g', 15);
}

// Checks only that the text is a number; empty text gives nullopt. Range checks are left to
// ImageFrameStyle::isValid in commit.
std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// An invalid QColor becomes opaque white. Converting to RGB first lets colours held in another
// model, such as HSV, be read by component.
InkColor inkColor(const QColor& color) {
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::white);
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

// A number field with its stepper, as wide as the two.
ProductNumberControl* numberControl(QLineEdit* field, double minimum, double maximum,
                                    std::function<void()> stepped) {
    auto* control = new ProductNumberControl(field, minimum, maximum, 1, std::move(stepped));
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return control;
}

SettingsTextField* field(const char* name, const char* accessible) {
    auto* result = new SettingsTextField;
    result->setObjectName(QString::fromLatin1(name));
    result->setFixedWidth(76);
    result->setAlignment(Qt::AlignRight);
    result->setAccessibleName(localized(accessible));
    return result;
}

} // namespace

// A contrast width of 0 means no outline, so the default is a plain opaque blue frame 4 wide, with
// white ready as the outline colour.
ImageFrameStyle LiveCaptureFrameSettings::defaultStyle() {
    return {InkColor::blue(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside};
}

// Without a value the frame starts switched off, but remembered already holds the default style,
// so the hidden controls have something to show and switching on has something to apply.
LiveCaptureFrameSettings::LiveCaptureFrameSettings(std::optional<ImageFrameStyle> value, Apply apply,
                                                   QWidget* parent)
    : QWidget(parent), current(value), remembered(value.value_or(defaultStyle())), apply_(std::move(apply)) {
    QPointer<LiveCaptureFrameSettings> self(this);
    // Wraps a member function so that it does nothing once this widget is gone. The steppers, the
    // colour action and the restore button take plain callbacks, which Qt does not disconnect for
    // a destroyed receiver.
    const auto later = [self](void (LiveCaptureFrameSettings::*handler)()) {
        return [self, handler] {
            if (self)
                (self.data()->*handler)();
        };
    };

    enabled_ = new SettingsToggle(QStringLiteral("Image frame"), value.has_value(), {});
    enabled_->setObjectName(QStringLiteral("capture-frame-enabled"));
    // clicked comes only from the user, unlike toggled, so the setChecked calls in refresh cannot
    // start another apply.
    connect(enabled_, &QCheckBox::clicked, this, later(&LiveCaptureFrameSettings::toggleFrame));
    contrastEnabled_ =
        new SettingsToggle(QStringLiteral("Contrast outline"), value && value->contrastWidth > 0, {});
    contrastEnabled_->setObjectName(QStringLiteral("capture-frame-contrast-enabled"));
    connect(contrastEnabled_, &QCheckBox::clicked, this, later(&LiveCaptureFrameSettings::commit));

    width_ = field("capture-frame-width", "Frame width");
    alpha_ = field("capture-frame-alpha", "Frame opacity");
    hex_ = field("capture-frame-hex", "Frame color HEX");
    contrastWidth_ = field("capture-frame-contrast-width", "Contrast width");
    for (SettingsTextField* text : {width_, alpha_, hex_, contrastWidth_}) {
        // Return and loss of focus both end editing, so a typed value is committed then and not on
        // every keystroke.
        connect(text, &QLineEdit::editingFinished, this, later(&LiveCaptureFrameSettings::fieldEditingEnded));
        // Leaving a field after Return ended its editing brings no new end of editing: the controls still
        // go back to the frame in force.
        connect(text, &SettingsTextField::editingReleased, this,
                later(&LiveCaptureFrameSettings::refreshLater));
    }

    color_ = new PreferenceColorWell;
    color_->setObjectName(QStringLiteral("capture-frame-color"));
    color_->setFixedWidth(28);
    new SettingsColorAction(color_, [self] {
        if (!self)
            return;
        // commit takes the frame colour from the HEX field, not from the well, so the text must be
        // updated first. The contrast colour has no text field and is read straight from its well.
        self->hex_->setText(hexString(inkColor(self->color_->color())));
        self->commit();
    });
    contrast_ = new PreferenceColorWell;
    contrast_->setObjectName(QStringLiteral("capture-frame-contrast-color"));
    contrast_->setFixedWidth(28);
    new SettingsColorAction(contrast_, later(&LiveCaptureFrameSettings::commit));

    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("capture-frame-slider"));
    slider_->setFixedHeight(20);
    // The range is 0 to 1000 for 0 to 100 percent; an arrow key moves 10 units, or one percent,
    // and a page step 100 units, or ten percent.
    slider_->setRange(0, 100 * sliderScale);
    slider_->setSingleStep(sliderScale);
    slider_->setPageStep(10 * sliderScale);
    // With tracking off, valueChanged comes when the handle is released, so a drag causes one
    // commit and not one per pixel.
    slider_->setTracking(false);
    slider_->setAccessibleName(localized("Frame opacity"));
    connect(slider_, &QSlider::valueChanged, this, [self](int value) {
        if (!self)
            return;
        // Rounds to a whole percent, as commit reads the text and not the slider: position 456 is
        // 45.6 and becomes 46. After acceptance, refresh moves the handle to 460.
        self->alpha_->setText(number(std::round(static_cast<double>(value) / sliderScale)));
        self->commit();
    });

    const auto commitAfterStep = later(&LiveCaptureFrameSettings::commit);
    auto* widthColumn = stack(
        {smallLabel(localized("Frame width")), numberControl(width_, 1, 1000, commitAfterStep)}, true, 8);
    auto* colorColumn =
        stack({smallLabel(localized("Frame color HEX")), stack({color_, hex_}, false, 6)}, true, 8);
    auto* columns = stack({widthColumn, colorColumn}, false, 16);

    // The flexible view takes all the room the row leaves, so the field and its unit sit at the end.
    auto* flexible = new QWidget;
    QSizePolicy grows(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grows.setHorizontalStretch(1);
    flexible->setSizePolicy(grows);
    auto* opacityRow =
        stack({flexible, numberControl(alpha_, 0, 100, commitAfterStep), smallLabel(QStringLiteral("%"))},
              false, 8);
    opacityRow->setObjectName(QStringLiteral("capture-frame-opacity-row"));

    auto* trailing = new QWidget;
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outline = stack({numberControl(contrastWidth_, 0, 1000, commitAfterStep),
                           smallLabel(QStringLiteral("px")), contrast_, trailing},
                          false, 8);
    outline->setObjectName(QStringLiteral("capture-frame-outline"));
    // Kept so that refresh can hide the width and colour of the outline while its toggle stays
    // visible.
    outlineControls_ = outline;

    feedback_ = smallLabel(QString());
    feedback_->setObjectName(QStringLiteral("capture-frame-feedback"));
    feedback_->setWordWrap(true);
    QPalette red = feedback_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 59, 48));
    feedback_->setPalette(red);

    controls_ = new CommandStack(Qt::Vertical, 14);
    controls_->setObjectName(QStringLiteral("capture-frame-controls"));
    controls_->setFillsCrossAxis(true);
    controls_->addArrangedView(captureSettingsGroup(QStringLiteral("Frame appearance"), {columns},
                                                    QStringLiteral("capture-frame-appearance")));
    controls_->addArrangedView(captureSettingsGroup(QStringLiteral("Frame opacity"), {opacityRow, slider_},
                                                    QStringLiteral("capture-frame-opacity")));
    controls_->addArrangedView(captureSettingsGroup(QStringLiteral("Contrast outline"),
                                                    {contrastEnabled_, outline},
                                                    QStringLiteral("capture-frame-contrast")));
    controls_->addArrangedView(feedback_);

    auto* note =
        smallLabel(localized("The image frame expands the canvas and is included in Save and Copy."));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    // The ignored width hint keeps this long text from widening the page; it wraps to whatever
    // width the stack gives it.
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    ActionButton* restore =
        commandTextButton(QStringLiteral("Restore defaults"), QStringLiteral("zavo.reset-initial"),
                          later(&LiveCaptureFrameSettings::restoreDefaults));
    restore->setObjectName(QStringLiteral("capture-frame-restore-defaults"));

    auto* root = new CommandStack(Qt::Vertical, 14);
    root->addArrangedView(enabled_);
    root->addArrangedView(note);
    root->addArrangedView(controls_);
    root->addArrangedView(restore);
    root->setFillsAcross(note, true);
    root->setFillsAcross(controls_, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    // The fields are still empty here; this first refresh fills them from remembered and sets what
    // is visible.
    refresh();
}

QString LiveCaptureFrameSettings::feedback() const {
    return feedback_->text();
}

// Besides the four fields, the widget that holds the window's focus is checked, so a composition
// in a field outside this group also holds back commit and restoreDefaults.
bool LiveCaptureFrameSettings::composing() const {
    for (const SettingsTextField* text : {width_, alpha_, hex_, contrastWidth_})
        if (text->isComposing())
            return true;
    QWidget* focus = window() ? window()->focusWidget() : nullptr;
    return fieldHasMarkedText(focus);
}

bool LiveCaptureFrameSettings::editingField() const {
    for (const SettingsTextField* text : {width_, alpha_, hex_, contrastWidth_})
        if (text->isBeingEdited())
            return true;
    return false;
}

// Toggle state and visibility follow the stored state even during editing; the values come after
// the early return, so typed text is not overwritten. Values are taken from remembered, not
// current, so they stay meaningful while the frame is off.
void LiveCaptureFrameSettings::refresh() {
    enabled_->setChecked(current.has_value());
    controls_->setHidden(!current);
    if (outlineControls_)
        outlineControls_->setHidden(remembered.contrastWidth <= 0);
    if (editingField())
        return;
    width_->setText(number(remembered.width));
    // Field and slider share the rounded percentage: an opacity of 0.333 shows as 33 and puts the
    // slider at 330. The stored opacity itself is not rounded.
    const double percent = std::round(remembered.opacity * 100);
    alpha_->setText(number(percent));
    {
        // Without the blocker, setValue would emit valueChanged, whose handler commits, so merely
        // showing a style would apply it again with a rounded opacity.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(percent) * sliderScale);
    }
    color_->setColor(remembered.color.toQColor());
    hex_->setText(hexString(remembered.color));
    contrast_->setColor(remembered.contrastColor.toQColor());
    // A switched-off outline has width 0 but shows 1, so ticking the toggle commits a visible
    // outline of width 1 and not another 0.
    contrastWidth_->setText(number(std::max(remembered.contrastWidth, 1.0)));
    contrastEnabled_->setChecked(remembered.contrastWidth > 0);
}

// Does nothing during a composition, whose text is unfinished. Otherwise the whole style is
// rebuilt from the controls, whichever one changed.
void LiveCaptureFrameSettings::commit() {
    if (composing())
        return;
    const auto color = inkColorFromHex(hex_->text(), 1);
    const auto width = parseNumber(width_->text());
    const auto percent = parseNumber(alpha_->text());
    const auto contrastWidth = parseNumber(contrastWidth_->text());
    std::optional<ImageFrameStyle> style;
    // All four texts must parse, the contrast width included even when the outline is off. A
    // percentage of 50 then becomes opacity 0.5, and an unticked outline is passed as width 0.
    if (color && width && percent && contrastWidth) {
        style =
            ImageFrameStyle(*color, *width, *percent / 100, inkColor(contrast_->color()),
                            contrastEnabled_->isChecked() ? *contrastWidth : 0, ImageFramePlacement::outside);
        if (!style->isValid())
            style.reset();
    }
    if (!style) {
        // The typed texts stay for correction.
        feedback_->setText(localized("Enter a valid frame width and opacity."));
        return;
    }
    // A missing callback counts as a refusal. After a refusal current and remembered are
    // unchanged, and the refresh below puts their values back into the controls.
    if (apply_ && apply_(style)) {
        current = style;
        remembered = *style;
        feedback_->clear();
    }
    refresh();
}

// Switching off applies nullopt but leaves remembered alone, so switching on again brings back the
// last style. If the callback refuses, refresh returns the checkbox to the state of current.
void LiveCaptureFrameSettings::toggleFrame() {
    const bool on = enabled_->isChecked();
    const std::optional<ImageFrameStyle> value =
        on ? std::optional<ImageFrameStyle>(remembered) : std::nullopt;
    if (apply_ && apply_(value))
        current = value;
    refresh();
}

// The initial state is no frame, so this applies nullopt and not the default style. The default
// style goes into remembered and is what the next switching on applies. On refusal nothing
// changes.
void LiveCaptureFrameSettings::restoreDefaults() {
    if (composing())
        return;
    if (apply_ && apply_(std::nullopt)) {
        current.reset();
        remembered = defaultStyle();
        feedback_->clear();
        refresh();
    }
}

// The refresh inside commit may skip the texts because the field still counts as being edited, so
// a second one is queued. It also runs when commit stopped early, on invalid input or a
// composition.
void LiveCaptureFrameSettings::fieldEditingEnded() {
    commit();
    refreshLater();
}

void LiveCaptureFrameSettings::refreshLater() {
    // The field lets go of the keyboard only after its notice; the controls follow on the next turn.
    QPointer<LiveCaptureFrameSettings> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refresh();
    });
}

} // namespace zavo
