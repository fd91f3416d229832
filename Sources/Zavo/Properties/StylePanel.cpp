/*
 * Shows the annotation style, or the text background alone, in a window whose controls write back
 * live. The constructor fills the controls from a snapshot of the style in panel scale, and every
 * bound change then runs apply(). That method checks the input, gathers the controls with
 * builtStyle(), compares the result with the style in force and hands a differing one to the
 * canvas, or to the model when there is no canvas. The revision, selection, tool and text-editor
 * state noted at construction decide whether the panel may still write. Done adds a check that
 * marks and names the refused field.
 */
#include "Properties/StylePanel.h"

#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Document/InkColorHex.h"
#include "Editing/SceneModel.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Properties/CaptureColorWell.h"
#include "Properties/NumberingControls.h"
#include "Properties/PropertyControls.h"
#include "Properties/StyleLiveInputBinding.h"
#include "Properties/StylePanelPresets.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {
namespace {

// Sliders count in hundredths, so fractional widths and opacities survive.
constexpr double sliderScale = 100;

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

using propertyText::shortest;

// Scales the four measures the panel keeps in its own units: with s = 2 a model width of 3 becomes
// 6, and toModel() turns 6 back into 3. The other values pass through unchanged, so a measure
// added here must be added there too.
InkStyle toPanel(InkStyle style, double s) {
    style.width *= s;
    style.fontSize *= s;
    style.decorationScale *= s;
    style.mosaicBlockSize *= s;
    return style;
}

// The inverse of toPanel(), so s must not be zero. Every style written through here is flagged as
// using pixel metrics, which apply() has to allow for when it compares styles.
InkStyle toModel(InkStyle style, double s) {
    style.width /= s;
    style.fontSize /= s;
    style.decorationScale /= s;
    style.mosaicBlockSize /= s;
    style.usesPixelMetrics = true;
    return style;
}

} // namespace

// The allowed range of a numeric field of the panel.
std::pair<double, double> StylePanel::rangeOf(const QLineEdit* field) const {
    if (field == fontSize_)
        return {6, 400};
    if (field == outlineWidth_)
        return {0.25, 100};
    // Both background fields end here: the opacity counts in percent, the padding in pixels.
    return {0, 100};
}

namespace {

// The base is the value from the panel's own style. It is accepted even when it lies outside the
// limits.
struct NumericField {
    double base;
    double minimum;
    double maximum;
};

} // namespace

// referenceStyle() runs in the initialiser list and reads the model and the canvas, so both
// members have to be declared before panelStyle_.
StylePanel::StylePanel(SceneModel& model, CanvasView* canvas, bool textBackgroundOnly, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), canvas_(canvas), backgroundOnly_(textBackgroundOnly),
      panelStyle_(referenceStyle()) {
    // The model's address ends the name, so panels of two models that exist at the same time can
    // be told apart.
    setObjectName(identifierPrefix +
                  (textBackgroundOnly ? QStringLiteral("background") : QStringLiteral("all")) +
                  QLatin1Char('-') + QString::number(quintptr(&model), 16));
    setWindowTitle(localized(textBackgroundOnly ? QStringLiteral("Text background settings…")
                                                : QStringLiteral("Annotation style")));
    setMinimumSize(textBackgroundOnly ? QSize(520, 360) : QSize(640, 480));
    resize(textBackgroundOnly ? QSize(560, 420) : QSize(680, 740));
    // From here on, the state is noted that isCurrent() later compares. Without a canvas there is
    // no revision to note, and that comparison is skipped.
    if (canvas)
        revision_ = canvas->currentRevision();
    selection_ = model.selected();
    tool_ = int(model.tool());
    hadTextEditor_ = propertyCanvas::hasTextEditor(canvas);

    const InkStyle& p = panelStyle_;
    auto numberField = [](const QString& text, const char* name, const char* label) {
        auto* field = new QLineEdit(text);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(localized(QString::fromLatin1(label)));
        sizePropertyFieldToContents(field, 32, 16);
        return field;
    };
    // The wells keep pointers to these three members and show their values at once, so the members
    // are filled before any well is built.
    fillColor_ = p.color;
    outlineWellColor_ = p.outlineColor;
    backgroundColor_ = p.textBackgroundColor;
    // A colour picked in a well shows in its hex field and opacity slider.
    fillWell_ = colorWell(&fillColor_, QStringLiteral("Color"), [this] {
        // With the custom colour ticked, builtStyle() prefers the hex text to the well, so an old
        // text would undo the pick. The text is also set before the slider, whose change may apply
        // at once.
        hex_->setText(hexString(fillColor_));
        opacity_->setValue(int(std::round(fillColor_.a * sliderScale)));
    });
    outlineWell_ = colorWell(&outlineWellColor_, QStringLiteral("Contrast color"), [this] {
        outlineHex_->setText(hexString(outlineWellColor_));
        outlineOpacity_->setValue(int(std::round(outlineWellColor_.a * sliderScale)));
    });
    // The background opacity has its own field, so a pick has no other control to bring up to
    // date.
    backgroundWell_ = colorWell(&backgroundColor_, QStringLiteral("Background color"), {});
    backgroundWell_->setObjectName(QStringLiteral("style-background-color"));
    customColor_ = new QCheckBox(localized(QStringLiteral("Custom color")));
    hex_ = new QLineEdit(hexString(p.color));
    hex_->setObjectName(QStringLiteral("style-hex"));
    hex_->setFixedWidth(100);
    opacity_ = new QSlider(Qt::Horizontal);
    opacity_->setRange(0, int(sliderScale));
    opacity_->setValue(int(std::round(p.color.a * sliderScale)));
    opacity_->setFixedWidth(180);
    hexRow_ = panelRow({panelCaption("HEX"), hex_, panelCaption("Opacity"), opacity_});
    hexRow_->setVisible(false);
    connect(customColor_, &QCheckBox::toggled, hexRow_, &QWidget::setVisible);
    // A hex text that parses shows in the well; anything else changes nothing.
    connect(hex_, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<InkColor> typed =
                inkColorFromHex(hex_->text(), opacity_->value() / sliderScale)) {
            fillColor_ = *typed;
            showWellColor(fillWell_, fillColor_);
        }
    });

    lineWidth_ = new QSlider(Qt::Horizontal);
    lineWidth_->setObjectName(QStringLiteral("style-line-width"));
    // Normally 100 to 10000, for widths 1 to 100. A style outside that widens the range: width 0.5
    // gives 50 to 10000. Otherwise setValue() would clamp, and builtStyle() would take the slider
    // for moved.
    lineWidth_->setRange(int(std::round(std::min(p.width, 1.0) * sliderScale)),
                         int(std::round(std::max(p.width, 100.0) * sliderScale)));
    lineWidth_->setValue(int(std::round(p.width * sliderScale)));
    lineWidth_->setFixedWidth(180);
    fontSize_ = numberField(shortest(p.fontSize), "style-font-size", "Text size");
    font_ = new ContentSizedPropertyPopup;
    font_->setObjectName(QStringLiteral("style-font"));
    // Only the first item is translated; family names read the same everywhere.
    font_->addItem(localized(QStringLiteral("System font")));
    for (const char* family : {"PingFang SC", "Thonburi", "Helvetica Neue", "Menlo"})
        font_->addItem(QString::fromLatin1(family));
    // An empty name stands for the system font at index 0, and builtStyle() maps that index back
    // to an empty name.
    if (p.fontName.isEmpty()) {
        font_->setCurrentIndex(0);
    } else {
        int index = -1;
        // Starts at 1, because the first item is a translated label and must not be matched as a
        // family name.
        for (int i = 1; i < font_->count(); ++i)
            if (font_->itemText(i) == p.fontName)
                index = i;
        if (index < 0) {
            // A family that is not on the list is added for this panel, so opening it does not
            // change the style's font.
            font_->addItem(p.fontName);
            index = font_->count() - 1;
        }
        font_->setCurrentIndex(index);
    }
    bold_ = new QCheckBox(localized(QStringLiteral("Bold")));
    bold_->setChecked(p.bold);
    italic_ = new QCheckBox(localized(QStringLiteral("Italic")));
    italic_->setChecked(p.italic);

    background_ = new QCheckBox(localized(QStringLiteral("Text background")));
    background_->setChecked(p.textBackgroundEnabled);
    // The style stores a fraction and the field shows percent: 0.5 appears as 50.
    backgroundOpacity_ = numberField(shortest(p.textBackgroundOpacity * 100), "style-background-opacity",
                                     "Background opacity");
    backgroundPadding_ =
        numberField(shortest(p.textBackgroundPadding), "style-background-padding", "Background padding");
    backgroundDetails_ =
        stack({panelRow({panelCaption("Background color"), backgroundWell_, panelCaption("Opacity"),
                         new ProductNumberControl(backgroundOpacity_, 0, 100, 1), panelUnit("%")}),
               panelRow({panelCaption("Background padding"),
                         new ProductNumberControl(backgroundPadding_, 0, 100, 1), panelUnit("px")})},
              true, 8);
    backgroundDetails_->setObjectName(QStringLiteral("style-background-details"));

    outline_ = new QCheckBox(localized(QStringLiteral("Contrast outline")));
    outline_->setChecked(p.outline);
    outlineHex_ = new QLineEdit(hexString(p.outlineColor));
    outlineHex_->setFixedWidth(100);
    connect(outlineHex_, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<InkColor> typed =
                inkColorFromHex(outlineHex_->text(), outlineOpacity_->value() / sliderScale)) {
            outlineWellColor_ = *typed;
            showWellColor(outlineWell_, outlineWellColor_);
        }
    });
    outlineWidth_ = numberField(shortest(p.outlineWidth), "style-outline-width", "Outline width");
    outlineOpacity_ = new QSlider(Qt::Horizontal);
    outlineOpacity_->setRange(0, int(sliderScale));
    outlineOpacity_->setValue(int(std::round(p.outlineColor.a * sliderScale)));
    outlineOpacity_->setFixedWidth(180);
    outlineDetails_ =
        stack({panelRow({outlineWell_, panelCaption("HEX"), outlineHex_, panelCaption("Line width"),
                         new ProductNumberControl(outlineWidth_, 0.25, 100, 0.25)}),
               panelRow({panelCaption("Opacity"), outlineOpacity_})},
              true, 8);
    outlineDetails_->setObjectName(QStringLiteral("style-outline-details"));
    connect(background_, &QCheckBox::toggled, this, &StylePanel::refreshDetails);
    connect(outline_, &QCheckBox::toggled, this, &StylePanel::refreshDetails);

    layOut(model, canvas);

    // The binding comes last for two reasons. The initial values set above cannot start an apply,
    // and Qt calls slots in the order they were connected, so a well has stored its picked colour
    // before apply() reads it.
    new StyleLiveInputBinding(
        this,
        {fillWell_, customColor_, hex_, opacity_, outlineWell_, outlineHex_, outlineOpacity_, outlineWidth_,
         lineWidth_, fontSize_, outline_, bold_, italic_, background_, backgroundWell_, backgroundOpacity_,
         backgroundPadding_, font_},
        [this] { return apply(); }, [this](QLineEdit* field) { return validate(field); },
        [this](QLineEdit* field) { return current(field); });
}

// The panel's sections, shown over its footer with the presets' restore command and Done.
void StylePanel::layOut(SceneModel& model, CanvasView* canvas) {
    auto section = [](const QString& title, const QList<QWidget*>& views, const char* identifier) {
        QWidget* content = stack(views, true, 12);
        QWidget* result = productSection(title, std::nullopt, content);
        result->setObjectName(QString::fromLatin1(identifier));
        return result;
    };
    QList<QWidget*> sections;
    // Needed in the background-only panel too: the presets section is left out there, but the
    // footer still takes the restore button from this object.
    presets_ = new StylePanelPresets(*this);
    QWidget* backgroundSection = section(QStringLiteral("Text background"), {background_, backgroundDetails_},
                                         "style-background-section");
    if (backgroundOnly_) {
        sections = {backgroundSection};
    } else {
        // The numbering section writes on its own, so it gets a check whether the panel may still
        // write and a callback that notes the new revision afterwards. Without the second, its
        // change would make this panel stale.
        QWidget* numbering = numberingSettings(
            model, canvas, [this] { return isCurrent() && !propertyCanvas::hasMarkedFieldText(canvas_); },
            [this] {
                if (canvas_)
                    revision_ = canvas_->currentRevision();
            },
            // The opener names where the panel's notices go only after building it.
            [this](const QString& message) {
                if (toast)
                    toast(message);
            });
        if (numbering)
            sections.append(numbering);
        sections.append(section(QStringLiteral("Color"),
                                {panelRow({panelCaption("Color"), fillWell_}), customColor_, hexRow_},
                                "style-color-section"));
        sections.append(section(QStringLiteral("Line width"),
                                {panelRow({panelCaption("Line width"), lineWidth_})},
                                "style-stroke-section"));
        auto* fontGap = new QWidget;
        fontGap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sections.append(section(
            QStringLiteral("Text"),
            {panelRow({panelCaption("Text size"), new ProductNumberControl(fontSize_, 6, 400, 1)}),
             panelRow({font_, fontGap}), panelRow({bold_, italic_}), textEditingToolbarPreferenceControl()},
            "style-text-section"));
        sections.append(backgroundSection);
        sections.append(
            section(QStringLiteral("Outline"), {outline_, outlineDetails_}, "style-outline-section"));
        sections.append(presets_->section());
    }
    // acceptedForCommand() goes first because apply() refuses a bad field without marking it. An
    // unchanged style also counts as applied, so Done then simply closes the panel.
    ActionButton* done = commandPrimaryButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [this] {
        // A stale or refused panel stays open, even when nothing in it was changed.
        if (acceptedForCommand() && apply())
            close();
    });
    done->setObjectName(QStringLiteral("style-done"));
    auto* gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(productSettingsPanel(backgroundOnly_ ? QStringLiteral("Text background")
                                                           : QStringLiteral("Annotation style"),
                                           sections, panelRow({presets_->restoreButton(), gap, done})));
    // Sets the first visibility of the detail blocks, since the boxes were ticked before
    // refreshDetails was connected.
    refreshDetails();
}

// Builds a well that edits *color in place, so the pointed-to colour must live as long as the
// well. The new colour is stored before `picked` runs, because that callback reads it.
QPushButton* StylePanel::colorWell(InkColor* color, const QString& label, std::function<void()> picked) {
    if (canvas_ && canvas_->regionCaptureMode()) {
        // Over a region overlay the shared colour panel must come up above this panel; each colour
        // chosen there is taken at once, as the live binding applies it.
        auto* well = new CaptureColorWell(canvas_);
        well->setAccessibleName(localized(label));
        showWellColor(well, *color);
        connect(well, &ColorWell::colorChanged, this, [color, picked](const QColor& chosen) {
            const QColor rgb = chosen.toRgb();
            *color = InkColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
            if (picked)
                picked();
        });
        return well;
    }
    auto* well = new QPushButton;
    well->setAccessibleName(localized(label));
    well->setFixedSize(44, 24);
    showWellColor(well, *color);
    connect(well, &QPushButton::clicked, this, [this, well, color, picked = std::move(picked)] {
        std::optional<InkColor> chosen;
        // A colorChooser that is set takes the place of the dialog. No value from it, or an
        // invalid colour from a cancelled dialog, leaves everything as it was.
        if (colorChooser) {
            chosen = colorChooser(*color);
        } else {
            const QColor dialog = QColorDialog::getColor(
                QColor::fromRgbF(float(color->r), float(color->g), float(color->b), float(color->a)), this,
                QString(), QColorDialog::ShowAlphaChannel);
            if (dialog.isValid())
                chosen = InkColor(dialog.redF(), dialog.greenF(), dialog.blueF(), dialog.alphaF());
        }
        if (!chosen)
            return;
        *color = *chosen;
        showWellColor(well, *color);
        if (picked)
            picked();
    });
    return well;
}

void StylePanel::showWellColor(QPushButton* well, const InkColor& color) {
    // A ColorWell gets the colour with its alpha and then the style sheet as well; a plain button
    // has the style sheet alone.
    if (auto* colorWell = qobject_cast<ColorWell*>(well))
        colorWell->setColor(QColor::fromRgbF(float(color.r), float(color.g), float(color.b), float(color.a)));
    // The swatch is drawn opaque, so a colour at opacity 0 can still be recognised.
    const QColor shown = QColor::fromRgbF(float(color.r), float(color.g), float(color.b), 1);
    well->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid gray; border-radius: 4px").arg(shown.name()));
}

void StylePanel::refreshDetails() {
    outlineDetails_->setVisible(outline_->isChecked());
    // The background-only panel shows the details even while the box is unticked.
    backgroundDetails_->setVisible(backgroundOnly_ || background_->isChecked());
}

// While a text editor is open, the model's own style counts. Otherwise the selection's ink does,
// with the model's style as the fallback. The result is in panel scale, so it can be compared
// directly with builtStyle().
InkStyle StylePanel::referenceStyle() const {
    InkStyle style = model_.style();
    if (!propertyCanvas::hasTextEditor(canvas_))
        style = model_.selectedStyle().ink.value_or(model_.style());
    return toPanel(style, model_.stylePixelScale());
}

// Compares the present state with what was noted when the panel was built, so a panel left open
// cannot restyle a mark selected later. A mismatch is only reported, not repaired; apply() and the
// numbering section renew revision_ after their own writes.
bool StylePanel::isCurrent() const {
    if (canvas_ && canvas_->currentRevision() != revision_)
        return false;
    if (model_.selected() != selection_ || int(model_.tool()) != tool_)
        return false;
    return !canvas_ || propertyCanvas::hasTextEditor(canvas_) == hadTextEditor_;
}

// Accepts a number inside the limits, or exactly the panel style's own value: a style with font
// size 450 keeps accepting 450, while 451 is refused. The hex fields return true, since their
// callers check them separately.
bool StylePanel::numberAccepted(QLineEdit* field) const {
    NumericField range{};
    // These limits also stand in rangeOf(), in builtStyle() and in the number controls. They must
    // change together, or a value accepted here would be clamped or described differently
    // elsewhere.
    if (field == fontSize_)
        range = {panelStyle_.fontSize, 6, 400};
    else if (field == outlineWidth_)
        range = {panelStyle_.outlineWidth, 0.25, 100};
    else if (field == backgroundOpacity_)
        range = {panelStyle_.textBackgroundOpacity * 100, 0, 100};
    else if (field == backgroundPadding_)
        range = {panelStyle_.textBackgroundPadding, 0, 100};
    else
        return true;
    const std::optional<double> value = propertyText::parseNumber(field->text());
    return value && (*value == range.base || (*value >= range.minimum && *value <= range.maximum));
}

// Uses the same tint as the live binding's feedback(), so the mark goes away when the field next
// passes there. The message also goes out as a toast, if the opener set one.
void StylePanel::markRefused(QLineEdit* field, const QString& message) {
    QPalette colours = field->palette();
    const QColor base = QApplication::palette().color(QPalette::Base);
    const double a = 0.12;
    colours.setColor(QPalette::Base, QColor::fromRgbF(float(1.0 * a + base.redF() * (1 - a)),
                                                      float(59 / 255.0 * a + base.greenF() * (1 - a)),
                                                      float(48 / 255.0 * a + base.blueF() * (1 - a))));
    field->setPalette(colours);
    field->setToolTip(message);
    field->setAccessibleDescription(message);
    if (toast)
        toast(message);
}

// Stops at the first refused field, so one message shows at a time. The numbers are checked before
// the hex texts.
bool StylePanel::acceptedForCommand() {
    for (QLineEdit* field : {fontSize_, outlineWidth_, backgroundOpacity_, backgroundPadding_}) {
        if (numberAccepted(field))
            continue;
        // Tells two cases apart for the font size: a text that is no number asks for a valid one,
        // while 500 names the range 6 to 400.
        const QString message = propertyText::parseNumber(field->text())
                                    ? propertyText::rangeMessage(localized(QStringLiteral("Allowed range")),
                                                                 rangeOf(field).first, rangeOf(field).second)
                                    : localized(QStringLiteral("Enter a valid number."));
        markRefused(field, message);
        // A field inside a hidden details block is marked and reported but does not get the
        // keyboard.
        if (field->isVisibleTo(this))
            field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A hex text counts only while its checkbox is ticked. The alpha of 1 passed below has no
    // bearing, since only whether the text parses matters.
    const std::pair<QLineEdit*, bool> hexFields[] = {{hex_, customColor_->isChecked()},
                                                     {outlineHex_, outline_->isChecked()}};
    for (const auto& [field, checked] : hexFields) {
        if (!checked || inkColorFromHex(field->text(), 1))
            continue;
        markRefused(field, localized(QStringLiteral("Enter a valid HEX color value.")));
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// The live binding asks this on each keystroke and shows the message as the field's tool tip. No
// message means the text is acceptable.
std::optional<QString> StylePanel::validate(QLineEdit* field) const {
    if (field == hex_ || field == outlineHex_)
        return inkColorFromHex(field->text(), 1)
                   ? std::nullopt
                   : std::optional(localized(QStringLiteral("Enter a valid HEX color value.")));
    if (numberAccepted(field))
        return std::nullopt;
    const auto [minimum, maximum] = rangeOf(field);
    return propertyText::rangeMessage(localized(QStringLiteral("Allowed range")), minimum, maximum);
}

QString StylePanel::current(QLineEdit* field) const {
    // Reads the style in force and not panelStyle_, so Escape goes back to the last applied value
    // even if the panel opened with another.
    const InkStyle reference = referenceStyle();
    if (field == fontSize_)
        return shortest(reference.fontSize);
    if (field == outlineWidth_)
        return shortest(reference.outlineWidth);
    if (field == backgroundOpacity_)
        return shortest(reference.textBackgroundOpacity * 100);
    if (field == backgroundPadding_)
        return shortest(reference.textBackgroundPadding);
    if (field == hex_)
        return hexString(reference.color);
    // The outline hex is the one bound text field left at this point.
    return hexString(reference.outlineColor);
}

InkStyle StylePanel::builtStyle() const {
    // Starts from the panel's style, so values without a control here, such as the mosaic block
    // size, are carried along unchanged.
    InkStyle style = panelStyle_;
    const double alpha = opacity_->value() / sliderScale;
    const std::optional<InkColor> typed = inkColorFromHex(hex_->text(), alpha);
    // The hex text wins only while the custom colour is ticked and the text parses; otherwise the
    // well gives red, green and blue. The alpha comes from the slider either way.
    if (customColor_->isChecked() && typed)
        style.color = *typed;
    else
        style.color = InkColor(fillColor_.r, fillColor_.g, fillColor_.b, alpha);
    style.fontName = font_->currentIndex() <= 0 ? QString() : font_->currentText();
    style.textBackgroundColor = backgroundColor_;
    style.bold = bold_->isChecked();
    style.italic = italic_->isChecked();
    style.outline = outline_->isChecked();
    style.textBackgroundEnabled = background_->isChecked();
    // Keeps an untouched out-of-range value: with a base of 450 and limits 6 to 400, 450 stays 450
    // but 500 becomes 400. apply() has already refused the 500, so for it the clamp changes
    // nothing.
    auto kept = [](double value, double base, double minimum, double maximum) {
        return value == base ? base : std::clamp(value, minimum, maximum);
    };
    // An untouched slider keeps the width as it was, even outside 1...100.
    style.width = lineWidth_->value() == int(std::round(panelStyle_.width * sliderScale))
                      ? panelStyle_.width
                      : std::clamp(lineWidth_->value() / sliderScale, 1.0, 100.0);
    // A text that does not parse leaves the value from panelStyle_ in place; the other number
    // fields below do the same.
    if (const std::optional<double> size = propertyText::parseNumber(fontSize_->text()))
        style.fontSize = kept(*size, panelStyle_.fontSize, 6, 400);
    const double outlineAlpha = outlineOpacity_->value() / sliderScale;
    if (const std::optional<InkColor> outline = inkColorFromHex(outlineHex_->text(), outlineAlpha))
        style.outlineColor = *outline;
    else
        style.outlineColor =
            InkColor(outlineWellColor_.r, outlineWellColor_.g, outlineWellColor_.b, outlineAlpha);
    if (const std::optional<double> width = propertyText::parseNumber(outlineWidth_->text()))
        style.outlineWidth = kept(*width, panelStyle_.outlineWidth, 0.25, 100);
    // An unchanged percentage returns the stored fraction itself. Dividing by 100 again could give
    // a slightly different double, which apply() would take for a change. A new entry of 85 gives
    // 0.85.
    if (const std::optional<double> opacity = propertyText::parseNumber(backgroundOpacity_->text()))
        style.textBackgroundOpacity = *opacity == panelStyle_.textBackgroundOpacity * 100
                                          ? panelStyle_.textBackgroundOpacity
                                          : std::clamp(*opacity / 100, 0.0, 1.0);
    if (const std::optional<double> padding = propertyText::parseNumber(backgroundPadding_->text()))
        style.textBackgroundPadding = kept(*padding, panelStyle_.textBackgroundPadding, 0, 100);
    return style;
}

// False means that nothing was written; true also covers a style that already matches. The checks
// run from the panel's own state to the canvas and then to the fields, and all of them come before
// any write.
bool StylePanel::apply() {
    if (!isCurrent())
        return false;
    // Holds back while an input method is composing, since the text is not final yet.
    if (propertyCanvas::hasMarkedFieldText(canvas_))
        return false;
    // Nothing is applied under a drag on the canvas.
    if (canvas_ && canvas_->gestureIsCurrent() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return false;
    for (QLineEdit* field : {fontSize_, outlineWidth_, backgroundOpacity_, backgroundPadding_})
        if (!numberAccepted(field))
            return false;
    // An unticked box lets its hex text pass, because that text then does not block the other
    // changes.
    if (customColor_->isChecked() && !inkColorFromHex(hex_->text(), 1))
        return false;
    if (outline_->isChecked() && !inkColorFromHex(outlineHex_->text(), 1))
        return false;
    const InkStyle built = builtStyle();
    InkStyle reference = referenceStyle();
    // toModel() sets this flag on every style it writes, so after a first apply the reference may
    // differ from the panel's style in the flag alone. Copying it over keeps that from counting as
    // a change.
    reference.usesPixelMetrics = built.usesPixelMetrics;
    if (built == reference)
        return true;
    const InkStyle next = toModel(built, model_.stylePixelScale());
    if (canvas_) {
        if (!propertyCanvas::updateEditingStyle(*canvas_, next))
            return false;
        // Notes the revision after the panel's own write; if that write moved it, isCurrent()
        // would otherwise refuse the next change.
        revision_ = canvas_->currentRevision();
    } else {
        model_.updateStyle(next);
    }
    return true;
}

} // namespace zavo
