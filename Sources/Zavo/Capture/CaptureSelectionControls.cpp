/*
 * Shows a bar over the canvas for typing the selection's pixel size, choosing its aspect ratio,
 * undoing, redoing, confirming and cancelling. The canvas holds the selection and the ratio: input
 * is sent there, and refresh() reads the outcome back into the fields, the title, the confirm
 * button and the bar's position. Size, ratio, confirm and cancel input is acted on only while
 * valid_ agrees. An input method composition holds back typed sizes, and a drag hides the bar and
 * suspends its updates.
 */
#include "Capture/CaptureSelectionControls.h"

#include "Canvas/CanvasDrawingHelpers.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureRatioPreferences.h"
#include "Kit/ActionButton.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Preferences/UserDefaults.h"
#include "Settings/LiveAspectRatioEditor.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <cmath>

namespace zavo {

namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// The largest side that can be typed, itself included: 32768 is accepted and 32769 is not.
constexpr std::int64_t largestSide = 32'768;

// The title is also the key looked up for translation when the menu is built.
struct Preset {
    const char* title;
    double ratio;
};
// Ratios are width divided by height. They are compared exactly with the canvas's ratio, so 4:3 is
// written as a division and not as a rounded decimal that would fail to match.
constexpr Preset presets[] = {{"1:1", 1}, {"4:3", 4.0 / 3.0}, {"3:2", 1.5}, {"16:9", 16.0 / 9.0}};

} // namespace

// The bar is a child of the canvas, so its position is in the canvas's widget coordinates. Without
// a given store the ratios come from the standard defaults.
CaptureSelectionControls::CaptureSelectionControls(CanvasView& canvas, std::function<bool()> valid,
                                                   std::function<void(std::exception_ptr)> failure,
                                                   DefaultsStore* defaults)
    : QWidget(&canvas), canvas_(&canvas), valid_(std::move(valid)), failure_(std::move(failure)),
      width_(new QLineEdit(QStringLiteral("0"))), height_(new QLineEdit(QStringLiteral("0"))),
      defaults_(defaults ? defaults : &UserDefaults::standard()) {
    setObjectName(QStringLiteral("long-selection-ratio-bar"));
    const auto field = [this](QLineEdit* edit, const char* label, const char* identifier, bool widthDrives) {
        edit->setFixedWidth(68);
        edit->setAccessibleName(localized(QString::fromLatin1(label)));
        edit->setObjectName(QString::fromLatin1(identifier));
        // The filter is needed to learn about unfinished input method text, which sizeTyped must
        // not treat as a number.
        edit->installEventFilter(this);
        // textEdited fires for the user's typing but not for setText, so the values refresh()
        // writes into the fields do not come back as new input.
        connect(edit, &QLineEdit::textEdited, this, [this, widthDrives] { sizeTyped(widthDrives, false); });
        connect(edit, &QLineEdit::editingFinished, this,
                [this, widthDrives] { sizeTyped(widthDrives, true); });
    };
    field(width_, "Content width (px)", "long-selection-width", true);
    field(height_, "Content height (px)", "long-selection-height", false);

    QPointer self(this);
    ratioButton_ = commandTextButton(QStringLiteral("Ratio"), QStringLiteral("aspectratio"), [self] {
        if (self)
            self->showRatios();
    });
    ratioButton_->setObjectName(QStringLiteral("long-selection-ratio"));
    // Undo and redo are the canvas's own editing commands, not actions of this bar, so they do not
    // pass through valid_.
    EditingCommandActions& commands = canvasEditingCommands(canvas);
    ActionButton* undo = EditingCommandActions::button(
        commands.undo(), commandIconButton, QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"));
    ActionButton* redo = EditingCommandActions::button(
        commands.redo(), commandIconButton, QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"));
    // Validity is asked at the click, not when the button is made. The bar only emits the signal
    // and leaves the selection as it is.
    confirmButton_ = commandTextButton(QStringLiteral("Confirm"), QStringLiteral("checkmark"), [self] {
        if (self && self->valid_())
            emit self->confirmed();
    });
    ActionButton* cancelButton = commandIconButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), [self] {
        if (self && self->valid_())
            emit self->cancelled();
    });
    // Adding the widgets to this layout also makes them children of the bar, which is why the
    // fields and labels can be created without a parent.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(5);
    row->addWidget(ratioButton_);
    row->addWidget(width_);
    row->addWidget(new QLabel(QStringLiteral("×")));
    row->addWidget(height_);
    row->addWidget(new QLabel(QStringLiteral("px")));
    row->addWidget(undo);
    row->addWidget(redo);
    row->addWidget(confirmButton_);
    row->addWidget(cancelButton);
    // Must come last, since refresh() uses the fields and both the ratio and the confirm button.
    refresh();
}

void CaptureSelectionControls::paintEvent(QPaintEvent*) {
    // The window's background colour with rounded corners of 8 points.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, palette().color(QPalette::Window));
}

// Tracks whether either field holds unfinished input method text; an empty preedit string means
// the composition has ended. The event is only observed and goes on to the field.
bool CaptureSelectionControls::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == width_ || watched == height_) && event->type() == QEvent::InputMethod)
        composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    return QWidget::eventFilter(watched, event);
}

// Computes the bar's rectangle from its arguments alone. On a canvas 1000 wide at zoom 1, with a
// selection centred at 500 and its top at 200, the bar is 690 wide at x 500 - 345 = 155 and y 200
// - 74 = 126.
QRect CaptureSelectionControls::placement(QSizeF canvasSize, double logicalWidth, double zoom,
                                          std::optional<double> selectionMidX,
                                          std::optional<double> selectionMinY, const QRectF& hint) {
    // Leaves 12 on each side but stays between 280 and 690. The lower bound wins on a canvas
    // narrower than 304, where the full margins no longer fit.
    const double width = std::min(std::max(canvasSize.width() - 24, 280.0), 690.0);
    const double centre = selectionMidX.value_or(logicalWidth / 2);
    // The right limit is applied first and the left one last, so when both cannot be met the bar
    // keeps its left margin and its first controls stay visible.
    const double x = std::max(std::min(centre * zoom - width / 2, canvasSize.width() - width - 12), 12.0);
    // The bar sits 74 above the selection's top, which leaves 34 below its height of 40. Near the
    // upper edge it stops at 12, so it may then cover the top of the selection. Without a
    // selection a top of 100 is assumed, giving y 26 at zoom 1.
    double y = std::max(selectionMinY.value_or(100) * zoom - 74, 12.0);
    // On a narrow display the bar's usual place, centred near the top, reaches into the hint's line.
    if (QRectF(x, y, width, 40).intersects(hint))
        y = std::ceil(hint.bottom()) + 12;
    return QRectF(x, y, width, 40).toRect();
}

// Gives a size only when both texts are usable, so one bad field keeps the canvas unchanged.
std::optional<std::pair<std::int64_t, std::int64_t>>
CaptureSelectionControls::parseSize(const QString& width, const QString& height) {
    // Permits an optional sign and digits, nothing else. "+800" is accepted, "8e2" and texts with
    // spaces are refused, and "-5" passes here but fails the range test.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const auto parse = [](const QString& text) -> std::optional<std::int64_t> {
        if (!integer.match(text).hasMatch())
            return std::nullopt;
        // Turns false for a run of digits too long for 64 bits, which the pattern alone would let
        // through.
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (!ok || value < 1 || value > largestSide)
            return std::nullopt;
        return value;
    };
    const auto w = parse(width);
    const auto h = parse(height);
    if (!w || !h)
        return std::nullopt;
    return std::make_pair(*w, *h);
}

// Brings the whole bar in line with the canvas. It can be called at any time: it only reads the
// canvas, and it returns early when the canvas is gone.
void CaptureSelectionControls::refresh() {
    if (!canvas_)
        return;
    if (dragging_)
        setVisible(false);
    // A composition in a property field keeps everything as it is until it ends.
    if (dragging_ || canvas_->hasMarkedFieldText())
        return;
    setVisible(true);
    const std::optional<Rect> selection = canvas_->selectionRect();
    const Size scale = canvas_->capturePixelScale();
    // A focused field is left alone, or the update would overwrite what the user is typing. Others
    // show the selection in rounded pixels: a width of 150.4 at scale 2 gives 301, and no
    // selection gives 0.
    if (!width_->hasFocus())
        width_->setText(QString::number(selection ? std::llround(scale.width * selection->width()) : 0));
    if (!height_->hasFocus())
        height_->setText(QString::number(selection ? std::llround(scale.height * selection->height()) : 0));
    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    const QString ratioText =
        ratio ? CaptureRatioPreferences::title(*ratio) : localized(QStringLiteral("Free"));
    const QString title =
        localized(QStringLiteral("Ratio")) + QStringLiteral(": ") + ratioText + QStringLiteral(" ▾");
    ratioButton_->setTitle(title);
    ratioButton_->setAccessibleName(title);
    // Confirming needs at least one whole pixel on each side. At scale 2 that is a selection of
    // 0.5 by 0.5 in canvas units.
    confirmButton_->setCommandEnabled(selection && selection->width() >= 1 / scale.width &&
                                      selection->height() >= 1 / scale.height);
    const QSizeF canvasSize = canvas_->size();
    // The hint's frame is passed only while there is no selection. With one, the empty rectangle
    // intersects nothing and the bar keeps its place.
    setGeometry(placement(canvasSize, canvas_->logicalSize().width, canvas_->zoom(),
                          selection ? std::optional(selection->midX()) : std::nullopt,
                          selection ? std::optional(selection->minY()) : std::nullopt,
                          selection ? QRectF()
                                    : canvasDrawing::selectionHintFrame(
                                          canvas_->localized(canvas_->selectionHint), canvas_->zoom())));
    raise();
}

// Handles both fields, for each edit and for the end of editing. `widthDrives` tells the canvas
// which of the two sides the user typed.
void CaptureSelectionControls::sizeTyped(bool widthDrives, bool ended) {
    if (composing_)
        return;
    if (valid_() && canvas_ && !canvas_->hasMarkedFieldText()) {
        if (const auto size = parseSize(width_->text(), height_->text())) {
            canvas_->setSelectionPixelSize(size->first, size->second, widthDrives);
            // Updates the other field at once, since the canvas may have changed it too. At the
            // end of editing the refresh below does this instead.
            if (!ended)
                refresh();
        }
    }
    if (ended) {
        // A field left with an unusable text shows the canvas's value again. Only the field whose
        // editing ended lets go of the keyboard: the other one may just have taken it (Tab).
        QLineEdit* edited = widthDrives ? width_ : height_;
        // The focus has to go before the refresh, which skips a focused field and would otherwise
        // leave an unusable text standing.
        if (edited->hasFocus())
            edited->clearFocus();
        refresh();
    }
}

// The order is part of the contract with showRatios: Free at index 0, the four presets at 1 to 4,
// the swap entry at 5, then the stored ratios and the custom entry. An entry inserted before the
// swap entry shifts the index by which it is recognised.
std::vector<CaptureSelectionControls::RatioEntry> CaptureSelectionControls::ratioEntries() const {
    std::optional<double> current;
    if (canvas_)
        current = canvas_->selectionAspectRatio();
    std::vector<RatioEntry> entries;
    entries.push_back({localized(QStringLiteral("Free")), std::nullopt, !current});
    for (const Preset& preset : presets)
        entries.push_back(
            {localized(QString::fromLatin1(preset.title)), preset.ratio, current == preset.ratio});
    // Offers the inverse of the current ratio, so 16:9 (about 1.778) becomes 0.5625. Without a
    // fixed ratio there is nothing to invert and the entry is disabled.
    entries.push_back({localized(QStringLiteral("Swap landscape and portrait")),
                       current ? std::optional(1 / *current) : std::nullopt, false, current.has_value()});
    for (const double ratio : CaptureRatioPreferences::stored(*defaults_))
        entries.push_back({localized(CaptureRatioPreferences::title(ratio)), ratio, current == ratio});
    // Its ratio is empty like that of Free, so the custom flag has to be tested first; passed on
    // to chooseRatio, it would release the ratio.
    entries.push_back({localized(QStringLiteral("Custom ratio…")), std::nullopt, false, true, true});
    return entries;
}

// An empty ratio frees the selection. If the canvas refuses the ratio, neither the bar nor the
// focus changes.
void CaptureSelectionControls::chooseRatio(std::optional<double> ratio, bool focusCanvas) {
    if (!valid_() || !canvas_)
        return;
    if (!canvas_->setSelectionAspect(ratio))
        return;
    refresh();
    if (focusCanvas)
        canvas_->setFocus();
}

// Text being edited on the canvas is finished first, and if it cannot be, no menu opens.
void CaptureSelectionControls::showRatios() {
    if (!valid_() || !canvas_ || !canvas_->finishText())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer self(this);
    const std::vector<RatioEntry> entries = ratioEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Copied, because the action runs after this method has returned and the vector is gone.
        const RatioEntry entry = entries[i];
        // The swap entry is the one after the presets: it applies the inverse without moving the focus.
        const bool swap = i == 1 + std::size(presets);
        auto* item = new ActionMenuItem(
            entry.title, QString(), Qt::ControlModifier, true,
            [self, entry, swap] {
                if (!self)
                    return;
                if (entry.custom)
                    self->customRatio();
                else
                    self->chooseRatio(entry.ratio, !swap);
            },
            menu);
        // Only the entry in force is checkable, so the others show no empty check box.
        item->setCheckable(entry.checked);
        item->setChecked(entry.checked);
        item->setEnabled(entry.enabled);
        menu->addAction(item);
    }
    // popup returns at once, and the choice arrives later through the actions. The menu opens at
    // the bar's lower edge, indented by the same 5 as the row's margin.
    menu->popup(mapToGlobal(QPoint(5, height())));
}

// The editor hands ratios to the callback, which applies them to the canvas and returns whether
// they were taken. The bar is refreshed in either case, so it shows the ratio actually in force.
void CaptureSelectionControls::customRatio() {
    if (!valid_() || !canvas_)
        return;
    QPointer self(this);
    showLiveAspectRatioEditor(QStringLiteral("Custom ratio"), canvas_->selectionAspectRatio(), true,
                              [self](double ratio) {
                                  if (!self || !self->valid_() || !self->canvas_)
                                      return false;
                                  const bool applied = self->canvas_->setSelectionAspect(ratio);
                                  self->refresh();
                                  return applied;
                              });
    // Bar and canvas are tested again after the editor call and not assumed to exist from the test
    // at the top.
    if (self && self->canvas_) {
        refresh();
        canvas_->setFocus();
    }
}

} // namespace zavo
