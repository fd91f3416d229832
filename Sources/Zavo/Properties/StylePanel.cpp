#include "Properties/StylePanel.h"

#include "Canvas/CanvasView.h"
#include "Document/InkColorHex.h"
#include "Editing/SceneModel.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Properties/NumberingControls.h"
#include "Properties/PropertyCanvasAccess.h"
#include "Properties/PropertyValueText.h"
#include "Properties/StyleLiveInputBinding.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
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

QLabel* caption(const char* key) {
    auto* label = new QLabel(localized(QString::fromUtf8(key)));
    QFont font = label->font();
    font.setPointSizeF(13);
    label->setFont(font);
    return label;
}

// Unit signs read the same in every language and are not translated.
QLabel* unit(const char* sign) {
    auto* label = new QLabel(QString::fromLatin1(sign));
    QFont font = label->font();
    font.setPointSizeF(13);
    label->setFont(font);
    return label;
}

QWidget* row(const QList<QWidget*>& views) {
    return stack(views, false, 8);
}

// The shortest text that reads back as the same double, "28.0" for 28.
QString shortest(double value) {
    QString text = QString::number(value, 'g', 17);
    for (int digits = 1; digits <= 17; ++digits)
        if (QString::number(value, 'g', digits).toDouble() == value) {
            text = QString::number(value, 'g', digits);
            break;
        }
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

InkStyle toPanel(InkStyle style, double s) {
    style.width *= s;
    style.fontSize *= s;
    style.decorationScale *= s;
    style.mosaicBlockSize *= s;
    return style;
}

InkStyle toModel(InkStyle style, double s) {
    style.width /= s;
    style.fontSize /= s;
    style.decorationScale /= s;
    style.mosaicBlockSize /= s;
    style.usesPixelMetrics = true;
    return style;
}

struct NumericField {
    double base;
    double minimum;
    double maximum;
};

} // namespace

StylePanel::StylePanel(SceneModel& model, CanvasView* canvas, bool textBackgroundOnly, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), canvas_(canvas), backgroundOnly_(textBackgroundOnly),
      panelStyle_(referenceStyle()) {
    setObjectName(identifierPrefix +
                  (textBackgroundOnly ? QStringLiteral("background") : QStringLiteral("all")) +
                  QLatin1Char('-') + QString::number(quintptr(&model), 16));
    setWindowTitle(localized(textBackgroundOnly ? QStringLiteral("Text background settings…")
                                                : QStringLiteral("Annotation style")));
    setMinimumSize(textBackgroundOnly ? QSize(520, 360) : QSize(640, 480));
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
    customColor_ = new QCheckBox(localized(QStringLiteral("Custom color")));
    hex_ = new QLineEdit(hexString(p.color));
    hex_->setObjectName(QStringLiteral("style-hex"));
    hex_->setFixedWidth(100);
    opacity_ = new QSlider(Qt::Horizontal);
    opacity_->setRange(0, int(sliderScale));
    opacity_->setValue(int(std::round(p.color.a * sliderScale)));
    opacity_->setFixedWidth(180);
    hexRow_ = row({caption("HEX"), hex_, caption("Opacity"), opacity_});
    hexRow_->setVisible(false);
    connect(customColor_, &QCheckBox::toggled, hexRow_, &QWidget::setVisible);

    lineWidth_ = new QSlider(Qt::Horizontal);
    lineWidth_->setObjectName(QStringLiteral("style-line-width"));
    lineWidth_->setRange(int(std::round(std::min(p.width, 1.0) * sliderScale)),
                         int(std::round(std::max(p.width, 100.0) * sliderScale)));
    lineWidth_->setValue(int(std::round(p.width * sliderScale)));
    lineWidth_->setFixedWidth(180);
    fontSize_ = numberField(shortest(p.fontSize), "style-font-size", "Text size");
    bold_ = new QCheckBox(localized(QStringLiteral("Bold")));
    bold_->setChecked(p.bold);
    italic_ = new QCheckBox(localized(QStringLiteral("Italic")));
    italic_->setChecked(p.italic);

    background_ = new QCheckBox(localized(QStringLiteral("Text background")));
    background_->setChecked(p.textBackgroundEnabled);
    backgroundOpacity_ = numberField(shortest(p.textBackgroundOpacity * 100), "style-background-opacity",
                                     "Background opacity");
    backgroundPadding_ =
        numberField(shortest(p.textBackgroundPadding), "style-background-padding", "Background padding");
    backgroundDetails_ =
        stack({row({caption("Opacity"), new ProductNumberControl(backgroundOpacity_, 0, 100, 1), unit("%")}),
               row({caption("Background padding"), new ProductNumberControl(backgroundPadding_, 0, 100, 1),
                    unit("px")})},
              true, 8);
    backgroundDetails_->setObjectName(QStringLiteral("style-background-details"));

    outline_ = new QCheckBox(localized(QStringLiteral("Contrast outline")));
    outline_->setChecked(p.outline);
    outlineHex_ = new QLineEdit(hexString(p.outlineColor));
    outlineHex_->setFixedWidth(100);
    outlineWidth_ = numberField(shortest(p.outlineWidth), "style-outline-width", "Outline width");
    outlineDetails_ = row({caption("HEX"), outlineHex_, caption("Line width"),
                           new ProductNumberControl(outlineWidth_, 0.25, 100, 0.25)});
    outlineDetails_->setObjectName(QStringLiteral("style-outline-details"));
    connect(background_, &QCheckBox::toggled, this, &StylePanel::refreshDetails);
    connect(outline_, &QCheckBox::toggled, this, &StylePanel::refreshDetails);

    auto section = [](const QString& title, const QList<QWidget*>& views, const char* identifier) {
        QWidget* content = stack(views, true, 12);
        QWidget* result = productSection(title, std::nullopt, content);
        result->setObjectName(QString::fromLatin1(identifier));
        return result;
    };
    QList<QWidget*> sections;
    QWidget* backgroundSection = section(QStringLiteral("Text background"), {background_, backgroundDetails_},
                                         "style-background-section");
    if (backgroundOnly_) {
        sections = {backgroundSection};
    } else {
        QWidget* numbering = numberingSettings(
            model, canvas, [this] { return isCurrent() && !propertyCanvas::hasMarkedFieldText(canvas_); },
            [this] {
                if (canvas_)
                    revision_ = canvas_->currentRevision();
            });
        if (numbering)
            sections.append(numbering);
        sections.append(section(QStringLiteral("Color"), {customColor_, hexRow_}, "style-color-section"));
        sections.append(section(QStringLiteral("Line width"), {row({caption("Line width"), lineWidth_})},
                                "style-stroke-section"));
        sections.append(section(QStringLiteral("Text"),
                                {row({caption("Text size"), new ProductNumberControl(fontSize_, 6, 400, 1)}),
                                 row({bold_, italic_}), textEditingToolbarPreferenceControl()},
                                "style-text-section"));
        sections.append(backgroundSection);
        sections.append(
            section(QStringLiteral("Outline"), {outline_, outlineDetails_}, "style-outline-section"));
    }
    ActionButton* done = commandPrimaryButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [this] {
        if (apply() || builtStyle() == panelStyle_)
            close();
    });
    done->setObjectName(QStringLiteral("style-done"));
    auto* gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(productSettingsPanel(backgroundOnly_ ? QStringLiteral("Text background")
                                                           : QStringLiteral("Annotation style"),
                                           sections, row({gap, done})));
    refreshDetails();

    new StyleLiveInputBinding(
        this,
        {customColor_, hex_, opacity_, outlineHex_, outlineWidth_, lineWidth_, fontSize_, outline_, bold_,
         italic_, background_, backgroundOpacity_, backgroundPadding_},
        [this] { return apply(); }, [this](QLineEdit* field) { return validate(field); },
        [this](QLineEdit* field) { return current(field); });
}

void StylePanel::refreshDetails() {
    outlineDetails_->setVisible(outline_->isChecked());
    backgroundDetails_->setVisible(backgroundOnly_ || background_->isChecked());
}

InkStyle StylePanel::referenceStyle() const {
    InkStyle style = model_.style();
    if (!propertyCanvas::hasTextEditor(canvas_))
        style = model_.selectedStyle().ink.value_or(model_.style());
    return toPanel(style, model_.stylePixelScale());
}

bool StylePanel::isCurrent() const {
    if (canvas_ && canvas_->currentRevision() != revision_)
        return false;
    if (model_.selected() != selection_ || int(model_.tool()) != tool_)
        return false;
    return !canvas_ || propertyCanvas::hasTextEditor(canvas_) == hadTextEditor_;
}

bool StylePanel::numberAccepted(QLineEdit* field) const {
    NumericField range{};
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

std::optional<QString> StylePanel::validate(QLineEdit* field) const {
    if (field == hex_ || field == outlineHex_)
        return inkColorFromHex(field->text(), 1)
                   ? std::nullopt
                   : std::optional(localized(QStringLiteral("Enter a valid HEX color value.")));
    if (numberAccepted(field))
        return std::nullopt;
    double minimum = 0, maximum = 100;
    if (field == fontSize_)
        minimum = 6, maximum = 400;
    else if (field == outlineWidth_)
        minimum = 0.25;
    return propertyText::rangeMessage(localized(QStringLiteral("Allowed range")), minimum, maximum);
}

QString StylePanel::current(QLineEdit* field) const {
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
    return hexString(reference.outlineColor);
}

InkStyle StylePanel::builtStyle() const {
    InkStyle style = panelStyle_;
    const double alpha = opacity_->value() / sliderScale;
    const std::optional<InkColor> typed = inkColorFromHex(hex_->text(), alpha);
    if (customColor_->isChecked() && typed)
        style.color = *typed;
    else
        style.color = InkColor(panelStyle_.color.r, panelStyle_.color.g, panelStyle_.color.b, alpha);
    style.bold = bold_->isChecked();
    style.italic = italic_->isChecked();
    style.outline = outline_->isChecked();
    style.textBackgroundEnabled = background_->isChecked();
    auto kept = [](double value, double base, double minimum, double maximum) {
        return value == base ? base : std::clamp(value, minimum, maximum);
    };
    // An untouched slider keeps the width as it was, even outside 1...100.
    style.width = lineWidth_->value() == int(std::round(panelStyle_.width * sliderScale))
                      ? panelStyle_.width
                      : std::clamp(lineWidth_->value() / sliderScale, 1.0, 100.0);
    if (const std::optional<double> size = propertyText::parseNumber(fontSize_->text()))
        style.fontSize = kept(*size, panelStyle_.fontSize, 6, 400);
    if (const std::optional<InkColor> outline =
            inkColorFromHex(outlineHex_->text(), panelStyle_.outlineColor.a))
        style.outlineColor = *outline;
    if (const std::optional<double> width = propertyText::parseNumber(outlineWidth_->text()))
        style.outlineWidth = kept(*width, panelStyle_.outlineWidth, 0.25, 100);
    if (const std::optional<double> opacity = propertyText::parseNumber(backgroundOpacity_->text()))
        style.textBackgroundOpacity = *opacity == panelStyle_.textBackgroundOpacity * 100
                                          ? panelStyle_.textBackgroundOpacity
                                          : std::clamp(*opacity / 100, 0.0, 1.0);
    if (const std::optional<double> padding = propertyText::parseNumber(backgroundPadding_->text()))
        style.textBackgroundPadding = kept(*padding, panelStyle_.textBackgroundPadding, 0, 100);
    return style;
}

bool StylePanel::apply() {
    if (!isCurrent())
        return false;
    if (propertyCanvas::hasMarkedFieldText(canvas_))
        return false;
    for (QLineEdit* field : {fontSize_, outlineWidth_, backgroundOpacity_, backgroundPadding_})
        if (!numberAccepted(field))
            return false;
    if (customColor_->isChecked() && !inkColorFromHex(hex_->text(), 1))
        return false;
    if (outline_->isChecked() && !inkColorFromHex(outlineHex_->text(), 1))
        return false;
    const InkStyle built = builtStyle();
    InkStyle reference = referenceStyle();
    reference.usesPixelMetrics = built.usesPixelMetrics;
    if (built == reference)
        return true;
    const InkStyle next = toModel(built, model_.stylePixelScale());
    if (canvas_) {
        if (!propertyCanvas::updateEditingStyle(*canvas_, next))
            return false;
        revision_ = canvas_->currentRevision();
    } else {
        model_.updateStyle(next);
    }
    return true;
}

} // namespace zavo
