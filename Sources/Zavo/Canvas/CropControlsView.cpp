/*
 * Builds the bar of crop controls and keeps it in step with the canvas's selection, shown in image
 * pixels. Typed numbers are marked in dirty_ and go through commitPendingValues, which checks
 * them, applies the crop ratio and hands the rectangle to the canvas. refresh works the other way,
 * reading the canvas into fields, titles and enabled states, and leaves the fields alone while
 * edits are pending. Problems are kept in feedback_ and shown through the hint in the help popup.
 * The ratio, swap and history buttons commit pending numbers first, while Whole image and Cancel
 * drop them.
 */
#include "Canvas/CropControlsView.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Capture/CaptureAspectGeometry.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {
namespace {

// A ratio is width divided by height, so 16:9 is about 1.78 and 9:16 is 0.5625.
struct Preset {
    const char* name;
    double ratio;
};
const Preset presets[] = {{"1:1", 1},           {"4:3", 4.0 / 3.0}, {"3:2", 1.5},
                          {"16:9", 16.0 / 9.0}, {"9:16", 0.5625},   {"3:4", 0.75}};

// Both arrays follow the order x, y, width, height. The same index is used for fields_, captions_,
// composingFields_, the result of pixelValues and the Coordinate cast, so the order must change
// everywhere or nowhere.
const char* const captionKeys[] = {"X (px)", "Y (px)", "Width (px)", "Height (px)"};
const char* const fieldNames[] = {"image-crop-x", "image-crop-y", "image-crop-width", "image-crop-height"};

// Stored in feedback_ as untranslated keys. hintText translates them when shown, so a message
// still on display follows a change of language.
const QString invalidValues = QStringLiteral("Enter nonnegative X and Y, and positive width and height.");
const QString doesNotFit =
    QStringLiteral("The crop must fit inside the image. Check its position, dimensions, and ratio.");

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// Halves round away from zero, so 2.5 becomes 3.
std::int64_t nearest(double value) {
    return std::int64_t(std::round(value));
}

// A selection counts only if it covers at least one image pixel each way. At a scale of 2 that
// means 0.5 logical units, so a mere click does not enable the crop.
bool validSelection(const CanvasView& canvas) {
    const Size scale = canvas.capturePixelScale();
    const std::optional<Rect>& r = canvas.selectionRect();
    return r && r->size.width >= 1 / scale.width && r->size.height >= 1 / scale.height;
}

// The parent may be null, in which case the label belongs to whoever places it in a layout or
// deletes it.
QLabel* makeLabel(QWidget* parent, double points, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 24);
    return line;
}

} // namespace

// Converts logical units to whole image pixels. At a scale of 2, a selection at (10, 20) sized 100
// by 50 gives 20, 40, 200, 100. Without a selection the values describe the whole image.
std::array<std::int64_t, 4> CropControlsView::pixelValues(const std::optional<Rect>& selection,
                                                          Size logicalSize, Size s) {
    if (!selection)
        return {0, 0, nearest(s.width * logicalSize.width), nearest(s.height * logicalSize.height)};
    return {nearest(s.width * selection->origin.x), nearest(s.height * selection->origin.y),
            nearest(s.width * selection->size.width), nearest(s.height * selection->size.height)};
}

// The small tolerance lets a ratio that went through a calculation, such as a swap, still match
// its preset. Others are shown with three significant digits, so 2.35 reads 2.35:1.
QString CropControlsView::ratioName(std::optional<double> ratio) {
    if (!ratio)
        return localized(QStringLiteral("Free"));
    for (const Preset& preset : presets)
        if (std::abs(*ratio - preset.ratio) < 1e-6)
            return QString::fromLatin1(preset.name);
    return QString::asprintf("%.3g:1", *ratio);
}

// Creates the buttons, then the four fields, then the layout. Labels are filled in at the end by
// refreshLocalization and refresh, which need all of these widgets to exist.
CropControlsView::CropControlsView(CanvasView& canvas) : canvas_(&canvas) {
    setObjectName(QStringLiteral("image-crop-controls"));
    setFixedHeight(48);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#image-crop-controls { background: palette(base); border: 1px solid "
                                 "palette(mid); border-radius: 12px; }"));
    heading_ = makeLabel(this, 13, QFont::DemiBold);
    // The hint and the summary have no place in the bar. They stay without a parent until showHelp
    // moves them into the popup, and the destructor deletes them.
    hint_ = makeLabel(nullptr, 11, QFont::Normal);
    hint_->setWordWrap(true);
    summary_ = new QLabel;
    summary_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Button actions hold this guarded pointer because some of them end crop selection, which can
    // remove the bar while its own action is running.
    QPointer<CropControlsView> self(this);
    auto command = [&](const char* key, const char* symbol, bool text, const char* name,
                       std::function<void()> action) {
        ActionButton* button =
            text ? commandTextButton(QString::fromUtf8(key), QString::fromLatin1(symbol), std::move(action))
                 : commandIconButton(QString::fromUtf8(key), QString::fromLatin1(symbol), std::move(action));
        button->setCommandRole(ActionButton::CommandRole::quiet);
        if (name)
            button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    // The menu opens only after typed numbers have been committed. Invalid input keeps it closed
    // and shows the hint instead.
    ratio_ = command("Ratio", "aspectratio", true, "image-crop-ratio", [self] {
        if (self && self->preparePendingFields())
            self->ratioMenu()->popup(self->ratio_->mapToGlobal(QPoint(0, self->ratio_->height())));
    });
    ratio_->setCommandRole(ActionButton::CommandRole::tool);
    swap_ = command("Swap landscape and portrait", "arrow.triangle.2.circlepath", false, "image-crop-swap",
                    [self] {
                        if (!self || !self->preparePendingFields() || !self->canvas_)
                            return;
                        // Landscape and portrait are reciprocal ratios: 16:9 becomes 1 / 1.78,
                        // which is 9:16. With a free ratio there is nothing to swap.
                        if (const std::optional<double> r = self->canvas_->cropAspectRatio())
                            self->canvas_->setSelectionAspect(1 / *r);
                        self->refresh();
                        self->focusCanvas();
                    });
    whole_ = command("Whole image", "arrow.up.left.and.arrow.down.right", true, "image-crop-whole", [self] {
        if (!self || !self->canvas_ || self->composing())
            return;
        // Typed values are discarded here, not committed.
        self->dirty_.clear();
        self->feedback_.reset();
        self->canvas_->selectWholeImageForCrop();
        self->refresh();
        self->focusCanvas();
    });
    history_ = command("Editing history", "clock.arrow.circlepath", false, "image-crop-history", [self] {
        if (self && self->preparePendingFields() && self->canvas_)
            self->canvas_->showRegionHistory();
    });
    undo_ = command("Undo", "arrow.uturn.backward", false, "image-crop-undo", [self] {
        if (self && self->canvas_) {
            self->canvas_->undo();
            self->focusCanvas();
        }
    });
    redo_ = command("Redo", "arrow.uturn.forward", false, "image-crop-redo", [self] {
        if (self && self->canvas_) {
            self->canvas_->redo();
            self->focusCanvas();
        }
    });
    apply_ = command("Apply crop", "checkmark", true, "image-crop-apply", [self] {
        if (self && self->canvas_)
            self->canvas_->confirmCropSelection();
    });
    apply_->setCommandRole(ActionButton::CommandRole::primary);
    cancel_ = command("Cancel", "xmark", true, "image-crop-cancel", [self] {
        if (!self || !self->canvas_ || self->composing())
            return;
        self->dirty_.clear();
        // The canvas pointer is copied because leaving selection mode may destroy the bar. After
        // that call only this copy is used, and it is checked again through the guarded pointer.
        QPointer<CanvasView> canvas = self->canvas_;
        if (canvas->selectionMode() && !canvas->regionCaptureMode()) {
            // Ends crop selection, which removes this bar.
            canvas->setSelectionMode(false);
            if (canvas->onCancelSelection)
                canvas->onCancelSelection();
        }
        propertyCanvas::focusCanvas(canvas);
    });
    help_ = command("Crop controls", "questionmark.circle", false, "image-crop-help", [self] {
        if (self)
            self->showHelp();
    });

    QList<QWidget*> row{heading_, ratio_, swap_, whole_, divider()};
    for (int i = 0; i < 4; ++i) {
        captions_[i] = makeLabel(nullptr, 9, QFont::Medium);
        auto* edit = new QLineEdit(QStringLiteral("0"));
        edit->setObjectName(QString::fromLatin1(fieldNames[i]));
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedHeight(22);
        QFont digits = edit->font();
        digits.setPointSizeF(12);
        edit->setFont(digits);
        fields_[i] = edit;
        // The filter lets eventFilter see input method events, from which composing learns about
        // unfinished text.
        edit->installEventFilter(this);
        const auto c = Coordinate(i);
        // textEdited reports only the user's typing, not setText, so refresh can write the fields
        // without marking them dirty.
        connect(edit, &QLineEdit::textEdited, this, [this, c] { typed(c); });
        connect(edit, &QLineEdit::returnPressed, this, [this, c] { fieldFinished(c, true); });
        // Qt emits editingFinished for Return as well as for lost focus. Return has its own
        // handler above, so this one acts only once the field no longer has focus.
        connect(edit, &QLineEdit::editingFinished, this, [this, c, edit] {
            if (!edit->hasFocus())
                fieldFinished(c, false);
        });
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(1);
        layout->addWidget(captions_[i]);
        layout->addWidget(edit);
        row.append(column);
        // Dividers after Y and after height separate position, size and the history buttons.
        if (i == 1 || i == 3)
            row.append(divider());
    }
    row.append({undo_, redo_, history_});
    AnnotationCommandScrollView* scroll = annotationRow(row, 0, false);
    scroll->setObjectName(QStringLiteral("image-crop-command-scroll"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    layout->addWidget(scroll, 1);
    layout->addWidget(help_);
    layout->addWidget(apply_);
    layout->addWidget(cancel_);

    // Translated parts are spread over both calls: captions and tooltips in the first, the ratio
    // title and the summary in the second.
    if (NotificationCenter* center = KitServices::current().center)
        languageObserver_ = center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange),
                                                nullptr, this, [this](const Notification&) {
                                                    refreshLocalization();
                                                    refresh();
                                                });
    refreshLocalization();
    refresh();
}

// The two labels are deleted before the popup. Once shown they are its children, and a QWidget
// removes itself from its parent when deleted; the other way round the popup would destroy them
// first and they would be deleted twice. If help was never opened they have no parent, and these
// deletes are what frees them.
CropControlsView::~CropControlsView() {
    if (NotificationCenter* center = KitServices::current().center)
        center->removeObserver(languageObserver_);
    delete hint_;
    delete summary_;
    if (helpPopup_)
        delete helpPopup_;
}

// Finds a button by the object name given in the constructor, such as image-crop-apply, and
// returns null for an unknown name.
ActionButton* CropControlsView::button(const QString& name) const {
    return findChild<ActionButton*>(name);
}

// Sets the texts that depend on language alone; those that also depend on the selection are set by
// refresh. Field widths are measured after the captions are set, because a translation can be
// longer or shorter.
void CropControlsView::refreshLocalization() {
    heading_->setText(localized(QStringLiteral("Crop")));
    setAccessibleName(localized(QStringLiteral("Crop controls")));
    for (int i = 0; i < 4; ++i) {
        captions_[i]->setText(localized(QString::fromLatin1(captionKeys[i])));
        fields_[i]->setAccessibleName(captions_[i]->text());
        // A column is as wide as its caption needs, never under 64 points.
        fields_[i]->setFixedWidth(std::max(captions_[i]->sizeHint().width() + 8, 64));
    }
    whole_->setToolTip(localized(QStringLiteral("Select the whole image and reset the crop ratio.")));
    apply_->setToolTip(localized(QStringLiteral("Apply crop")) + QStringLiteral(" \u00b7 \u21a9"));
    cancel_->setToolTip(localized(QStringLiteral("Cancel")) + QStringLiteral(" \u00b7 Esc"));
    undo_->setUnavailableReason(QStringLiteral("No earlier crop selection."));
    redo_->setUnavailableReason(QStringLiteral("No later crop selection."));
    history_->setUnavailableReason(QStringLiteral("Create a crop selection to view its history."));
    swap_->setUnavailableReason(QStringLiteral("Choose a fixed ratio first."));
    apply_->setUnavailableReason(
        QStringLiteral("Drag on the image or enter pixel dimensions to create a crop selection."));
    refreshHint();
}

// Reads the canvas into the bar and changes nothing on the canvas, so it can be called after any
// action. Does nothing once the canvas is gone.
void CropControlsView::refresh() {
    if (!canvas_)
        return;
    const Size scale = canvas_->capturePixelScale();
    const Size logical = canvas_->logicalSize();
    // While any typed value is pending, none of the fields is rewritten, since all four are read
    // together on commit. A focused field is left alone too, so its text and cursor do not change
    // under the user.
    if (dirty_.isEmpty()) {
        const auto values = pixelValues(canvas_->selectionRect(), logical, scale);
        for (int i = 0; i < 4; ++i)
            if (!fields_[i]->hasFocus())
                fields_[i]->setText(QString::number(values[i]));
    }
    const QString title = localized(QStringLiteral("Ratio")) + QStringLiteral(": ") +
                          ratioName(canvas_->selectionAspectRatio()) + QStringLiteral(" \u25be");
    ratio_->setTitle(title);
    ratio_->setAccessibleName(title);
    swap_->setCommandEnabled(canvas_->cropAspectRatio().has_value());
    undo_->setCommandEnabled(canvas_->canUndoEditing());
    redo_->setCommandEnabled(canvas_->canRedoEditing());
    // A single step has nothing to go back to, so the history needs at least two.
    history_->setCommandEnabled(canvas_->regionHistorySteps().size() > 1);
    // Pending input enables the button even before there is a valid selection.
    apply_->setCommandEnabled(validSelection(*canvas_) || !dirty_.isEmpty());
    summary_->setText(summaryText());
    summary_->setAccessibleName(localized(QStringLiteral("Crop dimensions")) + QStringLiteral(": ") +
                                summary_->text());
    refreshHint();
}

// With a usable selection, gives its size and its share of the image's area. At scale 1, a 960 by
// 540 crop of a 1920 by 1080 image reads 960 × 540 px · 25%. Otherwise only the image's size is
// shown.
QString CropControlsView::summaryText() const {
    if (!canvas_)
        return {};
    const Size scale = canvas_->capturePixelScale();
    const Size logical = canvas_->logicalSize();
    if (validSelection(*canvas_)) {
        const Rect r = *canvas_->selectionRect();
        const auto values = pixelValues(r, logical, scale);
        // The lower bound of 1 avoids dividing by zero when the canvas has no size yet.
        const double share =
            r.size.width * r.size.height / std::max(logical.width * logical.height, 1.0) * 100;
        return QStringLiteral("%1 \u00d7 %2 px \u00b7 %3%").arg(values[2]).arg(values[3]).arg(nearest(share));
    }
    const auto values = pixelValues(std::nullopt, logical, scale);
    return QStringLiteral("%1 \u00d7 %2 px").arg(values[2]).arg(values[3]);
}

// A pending problem takes precedence over the usage hints, which depend on whether a selection
// exists.
QString CropControlsView::hintText() const {
    if (feedback_)
        return localized(*feedback_);
    if (!canvas_ || !canvas_->selectionRect())
        return localized(QStringLiteral(
            "Drag on the image, or enter X, Y, width, and height. Return applies; Esc cancels."));
    return localized(QStringLiteral(
        "Arrows move \u00b7 Shift: 10 px \u00b7 Alt: resize \u00b7 Return: apply \u00b7 Esc: cancel"));
}

// Updates the hint label and the help tooltip, and opens the popup by itself when a new problem
// appears.
void CropControlsView::refreshHint() {
    const QString text = hintText();
    hint_->setText(text);
    hint_->setAccessibleName(text);
    hint_->setStyleSheet(feedback_ ? QStringLiteral("color: rgb(255, 59, 48)")
                                   : QStringLiteral("color: gray"));
    help_->setToolTip(summaryText() + QLatin1Char('\n') + text);
    // Forgetting the last message here lets the same problem open the popup again after it was
    // resolved in between.
    if (!feedback_) {
        lastFeedbackShown_.reset();
        return;
    }
    // Each message opens the popup once, not on every refresh. In a window that is not visible the
    // message is not marked as shown, so a later refresh can still present it.
    if (lastFeedbackShown_ != feedback_ && window() && window()->isVisible()) {
        lastFeedbackShown_ = feedback_;
        showHelp();
    }
}

// The popup is made on first use and kept, so later calls only place and show it. It stays closed
// during composition, where a popup taking the focus would disturb the input method.
void CropControlsView::showHelp() {
    if (composing())
        return;
    if (!helpPopup_) {
        auto* popup = new QFrame(this, Qt::Popup);
        popup->setObjectName(QStringLiteral("image-crop-help-popover"));
        popup->setFixedSize(360, 112);
        // Reparenting moves the two existing labels into the popup, so refresh keeps updating them
        // without knowing whether it is open.
        summary_->setParent(popup);
        summary_->setGeometry(14, 14, 332, 16);
        hint_->setParent(popup);
        hint_->setGeometry(14, 40, 332, 56);
        helpPopup_ = popup;
    }
    if (!helpPopup_->isVisible()) {
        helpPopup_->move(help_->mapToGlobal(QPoint(0, help_->height())));
        helpPopup_->show();
    }
}

// True while unfinished input method text exists in the canvas's property fields or in one of the
// four fields here. Commits, the popup and the Whole image and Cancel actions wait until it is
// over.
bool CropControlsView::composing() const {
    if (propertyCanvas::hasMarkedFieldText(canvas_))
        return true;
    for (bool open : composingFields_)
        if (open)
            return true;
    return false;
}

void CropControlsView::focusCanvas() {
    propertyCanvas::focusCanvas(canvas_);
}

// Runs on every edit and tries to commit at once, so the selection follows the typing. An
// incomplete entry such as an empty field gives a hint and leaves the value dirty.
void CropControlsView::typed(Coordinate c) {
    dirty_.insert(int(c));
    // The size field typed in last decides which side is kept when a ratio is fixed. Typing X or Y
    // leaves that choice as it was.
    if (c == Coordinate::width)
        widthDrives_ = true;
    else if (c == Coordinate::height)
        widthDrives_ = false;
    feedback_.reset();
    refreshHint();
    apply_->setCommandEnabled(true);
    commitPendingValues();
}

// Leaving a field commits and refreshes whatever the outcome. Return with values that are refused
// stops here, so the focus stays in the field and the entry can be corrected.
void CropControlsView::fieldFinished(Coordinate, bool returnPressed) {
    // Committing can move the focus and so end the editing of a field. Without this check that
    // signal would start over in the middle of a commit.
    if (committing_)
        return;
    const bool committed = commitPendingValues();
    if (returnPressed) {
        if (!committed)
            return;
        focusCanvas();
    }
    refresh();
}

// The gate used by actions that need the typed values applied first. False means the action should
// not go on: crop selection is not active, text is being composed, or the values were refused.
bool CropControlsView::preparePendingFields() {
    if (!canvas_ || canvas_->regionCaptureMode() || !canvas_->selectionMode() || composing())
        return false;
    return commitPendingValues();
}

// Reads all four fields, even if just one was edited, and turns them into a selection. Returns
// true when nothing is left to commit, and false when the values were refused or the canvas cannot
// take them now. On refusal dirty_ is kept, so the input remains pending.
bool CropControlsView::commitPendingValues() {
    if (committing_)
        return true;
    if (!canvas_ || canvas_->regionCaptureMode() || !canvas_->selectionMode() || composing())
        return false;
    // Returning before the canvas is touched keeps a mere focus change from adding a step to the
    // region history.
    if (dirty_.isEmpty())
        return true;
    std::array<std::optional<std::int64_t>, 4> values;
    for (int i = 0; i < 4; ++i)
        values[i] = propertyText::parseInteger(fields_[i]->text().trimmed());
    // X and Y may be 0, but width and height need at least one pixel. A field that does not parse
    // as an integer has no value and fails the same test.
    if (!values[0] || !values[1] || !values[2] || !values[3] || *values[0] < 0 || *values[1] < 0 ||
        *values[2] < 1 || *values[3] < 1) {
        feedback_ = invalidValues;
        refreshHint();
        return false;
    }
    committing_ = true;
    // Every exit after committing_ is set has to clear it again. If it stayed set, later calls
    // would return true at the top without applying anything.
    auto fail = [this] {
        feedback_ = doesNotFit;
        refreshHint();
        committing_ = false;
        return false;
    };
    // An open text edit and any running gesture are ended before the selection is replaced.
    if (!canvas_->finishText())
        return fail();
    canvas_->cancelGesture();
    const Size scale = canvas_->capturePixelScale();
    const Size logical = canvas_->logicalSize();
    Rect size;
    try {
        // Works out the size in logical units from the pixel numbers, the ratio and the side that
        // drives. It signals a size it cannot provide by throwing, which is reported like any
        // other crop that does not fit.
        size =
            CaptureAspectGeometry::exactSize(*values[2], *values[3], canvas_->cropAspectRatio(), widthDrives_,
                                             Rect(0, 0, logical.width, logical.height), Point{0, 0}, scale);
    } catch (const std::exception&) {
        return fail();
    }
    // Pixels back to logical units: at a scale of 2, X = 100 becomes 50.
    const Point origin{double(*values[0]) / scale.width, double(*values[1]) / scale.height};
    // Only the right and bottom edges need a test, since negative positions were refused above.
    // The small allowance keeps a crop that ends exactly at the edge from failing through
    // rounding.
    if (origin.x + size.size.width > logical.width + 0.0001 ||
        origin.y + size.size.height > logical.height + 0.0001)
        return fail();
    canvas_->setSelectionRect(Rect(origin, size.size));
    canvas_->recordRegion();
    canvas_->update();
    // Has to come before refresh, which does not write the fields while something is dirty.
    dirty_.clear();
    feedback_.reset();
    // Fields the user is typing in keep their text; the others show what the ratio made of them.
    const auto shown = pixelValues(canvas_->selectionRect(), logical, scale);
    for (int i = 0; i < 4; ++i)
        if (!fields_[i]->hasFocus())
            fields_[i]->setText(QString::number(shown[i]));
    refresh();
    committing_ = false;
    return true;
}

// An empty ratio means free. An earlier problem is cleared only when the canvas accepts the ratio,
// but the bar is refreshed and the canvas focused in either case.
void CropControlsView::chooseRatio(std::optional<double> ratio) {
    if (canvas_ && canvas_->selectionMode() && !canvas_->regionCaptureMode() &&
        canvas_->setSelectionAspect(ratio))
        feedback_.reset();
    refresh();
    focusCanvas();
}

// Builds the menu anew each time so that the check marks and the original ratio match the current
// state. The previous menu is deleted first, so at most one exists.
QMenu* CropControlsView::ratioMenu() {
    if (ratioMenu_)
        delete ratioMenu_;
    auto* menu = new QMenu(this);
    ratioMenu_ = menu;
    const std::optional<double> current = canvas_ ? canvas_->cropAspectRatio() : std::nullopt;
    QPointer<CropControlsView> self(this);
    auto item = [&](const QString& title, std::optional<double> ratio, bool on, bool enabled) {
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(on);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [self, ratio] {
            if (self)
                self->chooseRatio(ratio);
        });
    };
    // Ratios outside 0.01 to 100 are shown but disabled, which covers very long and narrow images
    // and sizes of zero.
    auto usable = [](double r) {
        return std::isfinite(r) && r >= 0.01 && r <= 100;
    };
    item(localized(QStringLiteral("Free")), std::nullopt, !current, true);
    if (canvas_) {
        const Size s = canvas_->capturePixelScale();
        const Size logical = canvas_->logicalSize();
        // The ratio is taken in pixels: 800 by 600 logical units at a scale of 2 give 1600 / 1200,
        // the same value as the 4:3 preset, so both entries are then checked.
        const double original = s.width * logical.width / std::max(s.height * logical.height, 1.0);
        item(localized(QStringLiteral("Original image ratio")), original, current == original,
             usable(original));
    }
    for (const Preset& preset : presets)
        item(localized(QString::fromLatin1(preset.name)), preset.ratio, current == preset.ratio,
             usable(preset.ratio));
    menu->addSeparator();
    QAction* custom = menu->addAction(localized(QStringLiteral("Custom ratio…")));
    connect(custom, &QAction::triggered, this, [self] {
        if (!self || !self->canvas_ || !self->canvas_->selectionMode() || !customRatioEditor)
            return;
        // The editor calls back with the ratio, possibly later, so the callback checks the bar,
        // the canvas and the selection mode again. Its result tells the editor whether the canvas
        // took the value.
        customRatioEditor(QStringLiteral("Custom crop ratio"), self->canvas_->selectionAspectRatio(),
                          [self](double ratio) {
                              if (!self || !self->canvas_ || !self->canvas_->selectionMode())
                                  return false;
                              const bool taken = self->canvas_->setSelectionAspect(ratio);
                              if (taken)
                                  self->feedback_.reset();
                              self->refresh();
                              return taken;
                          });
        if (self) {
            self->refresh();
            self->focusCanvas();
        }
    });
    return menu;
}

// Keeps one flag per field, set while the preedit string is not empty and cleared by the next
// input method event without one. The event is only observed and still reaches the field.
bool CropControlsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod)
        for (int i = 0; i < 4; ++i)
            if (watched == fields_[i])
                composingFields_[i] = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    return QWidget::eventFilter(watched, event);
}

// The popup is a window of its own and would stay on screen when the bar is taken out of its
// parent, so it is hidden then.
void CropControlsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange && helpPopup_ && !parent())
        helpPopup_->hide();
}

} // namespace zavo
