/*
 * Computes how wide property fields and pop-ups must be for their text, and steps numeric fields
 * with arrow buttons. A sizer object living as a child of a line edit measures it again on text,
 * font and focus changes and fixes its width, while the pop-up answers through its size hints and
 * lets the layout ask again. An arrow press runs through the number control's adjust, which reads
 * the field's text, asks NumberStep for the outcome and writes the result back. That write changes
 * the text, so a field that also has a sizer is resized by the same press.
 */
#include "Kit/ContentSizedControls.h"

#include "Kit/KitServices.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {

namespace {

// Both the sizer's constructor and the lookup in sizePropertyFieldToContents use this name. If
// they differed, a second call would add a second sizer to the same field.
constexpr const char* sizerName = "property-content-width";

QFont fontOrSystem(const QWidget* widget) {
    return widget ? widget->font() : QApplication::font();
}

// The two arrows beside a number field. It holds no value of its own: each press is one step.
class ProductStepper : public QWidget {
public:
    explicit ProductStepper(std::function<void(int)> step) {
        setObjectName(QStringLiteral("product-number-stepper"));
        addStepperArrows(*this, std::move(step));
    }
};

} // namespace

// Installs a layout on the owner, which must not have one yet, since a widget takes only one. The
// loop runs 1 before -1, which puts the up arrow on top. Each connection keeps its own copy of the
// callback and ends with the owner.
void addStepperArrows(QWidget& owner, std::function<void(int direction)> step) {
    auto* layout = new QVBoxLayout(&owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int direction : {1, -1}) {
        auto* arrow = new QToolButton(&owner);
        arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(direction > 0 ? QStringLiteral("step-up") : QStringLiteral("step-down"));
        arrow->setFixedSize(15, 11);
        arrow->setAutoRaise(true);
        QObject::connect(arrow, &QToolButton::clicked, &owner, [step, direction] { step(direction); });
        layout->addWidget(arrow);
    }
}

// Counts UTF-16 units, not characters. With 129 units where the 128th is the first half of a
// surrogate pair, the cut would leave that half alone, so it becomes U+FFFD and the result still
// has 128 units.
QString PropertyControlContentWidth::measuredText(const QString& text) {
    if (text.size() <= measuredUnits)
        return text;
    QString cut = text.left(measuredUnits);
    if (cut.back().isHighSurrogate())
        cut.back() = QChar(QChar::ReplacementCharacter);
    return cut;
}

int PropertyControlContentWidth::text(const QString& text, const QFont& font) {
    // Rounds up so that a fractional advance is not clipped: 40.2 becomes 41.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(measuredText(text))));
}

// Takes the largest of three widths and applies the cap last. With a minimum of 60, a padding of
// 16, a text 50 wide and a style result of 62, the candidates are 60, 66 and 62, giving 66.
// Because the cap comes last, a minimum above 240 still yields 240. The field must not be null.
int PropertyControlContentWidth::field(const QLineEdit* field, int minimumWidth, int horizontalPadding) {
    const QString shown = field->text();
    const QFont font = fontOrSystem(field);
    const int padded = horizontalPadding + text(shown, font);
    // What the field itself needs around the text: its frame and its inner margins.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QMargins margins = field->textMargins();
    const QSize content(text(shown, font) + 4 + margins.left() + margins.right(),
                        QFontMetrics(font).height());
    const int cell = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, field).width();
    return std::min(maximumWidth, std::max({minimumWidth, padded, cell}));
}

int PropertyControlContentWidth::popup(const QComboBox* popup) {
    // Without a selection the title and icon stay empty, so only the style's own parts count and
    // the lower limit of 44 applies if they are narrower.
    const QString title = popup->currentIndex() >= 0 ? popup->currentText() : QString();
    const QIcon icon = popup->currentIndex() >= 0 ? popup->itemIcon(popup->currentIndex()) : QIcon();
    QStyleOptionComboBox option;
    option.initFrom(popup);
    option.currentText = measuredText(title);
    option.currentIcon = icon;
    option.iconSize = popup->iconSize();
    option.editable = popup->isEditable();
    // The icon's share is added only when there is one: an icon size of 16 adds 20.
    const int iconWidth = icon.isNull() ? 0 : popup->iconSize().width() + 4;
    const QSize content(text(title, fontOrSystem(popup)) + iconWidth,
                        QFontMetrics(fontOrSystem(popup)).height());
    const int width = popup->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, popup).width();
    return std::clamp(width, 44, maximumWidth);
}

// Does nothing for a null field or one that already has a sizer, so the first call's minimum and
// padding stay in force. Only direct children are searched, because the sizer is parented to the
// field itself.
void sizePropertyFieldToContents(QLineEdit* field, int minimumWidth, int horizontalPadding) {
    if (!field || field->findChild<PropertyFieldContentSizer*>(QString::fromLatin1(sizerName),
                                                               Qt::FindDirectChildrenOnly))
        return;
    // A fixed width the field had before would fight the content width.
    if (field->minimumWidth() == field->maximumWidth()) {
        field->setMinimumWidth(0);
        field->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    new PropertyFieldContentSizer(field, minimumWidth, horizontalPadding);
}

PropertyFieldContentSizer::PropertyFieldContentSizer(QLineEdit* field, int minimumWidth,
                                                     int horizontalPadding)
    : QObject(field), field_(field), minimumWidth_(minimumWidth), horizontalPadding_(horizontalPadding) {
    setObjectName(QString::fromLatin1(sizerName));
    // With a fixed horizontal policy the layout neither stretches nor shrinks the field away from
    // its measured width. The vertical policy is kept.
    field->setSizePolicy(QSizePolicy::Fixed, field->sizePolicy().verticalPolicy());
    connect(field, &QLineEdit::textChanged, this, &PropertyFieldContentSizer::refresh);
    connect(field, &QLineEdit::editingFinished, this, &PropertyFieldContentSizer::refresh);
    field->installEventFilter(this);
    // The stored width starts at -1, so this first call applies a width even for an empty field.
    refresh();
}

bool PropertyFieldContentSizer::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a focused field being destroyed still sends its focus-out through here, when it
    // is no longer a line edit and the guarded pointer must not be read.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::FocusIn) && watched == field_)
        refresh();
    return QObject::eventFilter(watched, event);
}

// Leaves early when the width is unchanged, so typing inside the minimum width causes no layout
// work. Otherwise the parent is notified too, since its own size hint may depend on the field.
void PropertyFieldContentSizer::refresh() {
    if (!field_)
        return;
    const int width = PropertyControlContentWidth::field(field_, minimumWidth_, horizontalPadding_);
    if (width == width_)
        return;
    width_ = width;
    field_->setFixedWidth(width);
    field_->updateGeometry();
    if (QWidget* parent = field_->parentWidget())
        parent->updateGeometry();
}

ContentSizedPropertyPopup::ContentSizedPropertyPopup(QWidget* parent) : QComboBox(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // Both signals are needed: another row can have the same title but a different icon, and the
    // title can change while the row stays the same.
    connect(this, &QComboBox::currentIndexChanged, this, &ContentSizedPropertyPopup::refreshContentWidth);
    connect(this, &QComboBox::currentTextChanged, this, &ContentSizedPropertyPopup::refreshContentWidth);
    // Only changes that cover the selected row matter: an edit of rows 2 to 4 counts when row 3 is
    // selected. With no selection the index is -1, which lies in no range.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                if (currentIndex() >= from.row() && currentIndex() <= to.row())
                    refreshContentWidth();
            });
}

QSize ContentSizedPropertyPopup::sizeHint() const {
    return {contentWidth(), QComboBox::sizeHint().height()};
}

QSize ContentSizedPropertyPopup::minimumSizeHint() const {
    return sizeHint();
}

void ContentSizedPropertyPopup::refreshContentWidth() {
    updateGeometry();
    if (QWidget* parent = parentWidget())
        parent->updateGeometry();
}

// The comparisons with the bounds are strict, so a value exactly on its bound is stepped and
// clamped back. With a maximum of 10 and an increment of 1, stepping up turns 9.5 into 10 and
// leaves 10 at 10, while 12 is refused. Stepping 12 down gives 11, which is clamped to 10.
NumberStep NumberStep::apply(double value, int direction, double minimum, double maximum, double increment) {
    if (direction == 0 || !std::isfinite(value))
        return {Outcome::ignored, value};
    if ((value > maximum && direction > 0) || (value < minimum && direction < 0))
        return {Outcome::refused, value};
    const double stepped = std::max(minimum, std::min(maximum, value + direction * increment));
    return {Outcome::stepped, stepped};
}

ProductNumberControl::ProductNumberControl(QLineEdit* field, double minimum, double maximum, double increment,
                                           std::function<void()> changed, QWidget* parent)
    : QWidget(parent), field_(field), minimum_(minimum), maximum_(maximum), increment_(increment),
      changed_(std::move(changed)) {
    // The finite checks are needed beside the order check because any comparison with NaN is
    // false. Throwing here, before the layout takes the field, leaves the field with its previous
    // parent.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(increment) || minimum > maximum)
        throw KitError("A number control needs finite bounds in order and a finite step.");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field, 0, Qt::AlignVCenter);
    stepper_ = new ProductStepper([this](int direction) { adjust(direction); });
    layout->addWidget(stepper_, 0, Qt::AlignVCenter);
    // Copies the state once; later changes arrive through the event filter.
    stepper_->setEnabled(field->isEnabled());
    stepper_->setAccessibleName(field->accessibleName().isEmpty()
                                    ? KitServices::current().tr(QStringLiteral("Adjust value"))
                                    : field->accessibleName());
    field->installEventFilter(this);
}

// Observes the field without consuming its events. A composition lasts while the preedit text is
// not empty; losing focus also ends it, so that an abandoned composition cannot keep blocking the
// arrows.
bool ProductNumberControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::EnabledChange)
            stepper_->setEnabled(field_->isEnabled());
        else if (event->type() == QEvent::InputMethod)
            composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        else if (event->type() == QEvent::FocusOut)
            composing_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

void ProductNumberControl::beep() {
    QApplication::beep();
    emit beeped();
}

void ProductNumberControl::adjust(int direction) {
    if (!field_->isEnabled() || composing_) {
        beep();
        return;
    }
    // A step starts from what was typed: end the editing first, as leaving the field would.
    if (field_->hasFocus())
        field_->clearFocus();
    // Text that is no number reads as 0, as the platform's fields read it; "nan" and "inf" stay what they
    // are and are ignored below.
    bool ok = false;
    // Read only after the focus was cleared, because handlers of the finished editing may have
    // rewritten the text. With bounds 1 to 100 and an increment of 5, "abc" reads as 0 and steps
    // up to 5, but stepping down is refused because 0 is already below 1.
    const double value = field_->text().trimmed().toDouble(&ok);
    const NumberStep step = NumberStep::apply(ok ? value : 0, direction, minimum_, maximum_, increment_);
    if (step.outcome == NumberStep::Outcome::ignored)
        return;
    if (step.outcome == NumberStep::Outcome::refused) {
        beep();
        return;
    }
    // Fifteen significant digits hide binary rounding: 0.1 plus 0.2 is written as 0.3. Setting
    // text in code does not emit editingFinished, so the change is reported explicitly below, even
    // when clamping left the value as it was.
    field_->setText(QString::number(step.value, 'g', 15));
    if (changed_)
        changed_();
    else
        emit field_->editingFinished();
}

} // namespace zavo
