/*
 * Text is edited directly on the canvas: a session holds the characters, cursor and composition,
 * while textMark_ holds the mark they belong to. beginText sets up both, and keys, clipboard
 * actions and input method events change the session. Changed text then passes through
 * textChanged, which copies it into the mark and refreshes the view. finishText commits the result
 * to the model and cancelText drops it, and both end in closeText. Until then drawEditedText
 * paints the mark, caret and composition underline from this shared state.
 */
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/TextLayout.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavo {
namespace {

constexpr double widestText = Mark::maximumTextContainerWidth;

Point anchorOf(const Mark& mark) {
    return mark.points.isEmpty() ? Point{} : mark.points.first();
}

bool commandHeld(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::ControlModifier | Qt::MetaModifier);
}

} // namespace

// ---- opening and closing

void CanvasView::beginText(const Mark& mark) {
    // A locked mark opens no session, and this check comes before the running gesture or the
    // selection is touched.
    if (mark.locked)
        return;
    cancelGesture();
    // Whether the mark's id is already in the scene decides two things below: if the mark becomes
    // the selection, and how its wrap limit is chosen.
    bool existing = false;
    for (const Mark& m : model_.scene().marks())
        existing = existing || m.id == mark.id;
    model_.setSelected(existing ? QSet<QUuid>{mark.id} : QSet<QUuid>{});
    model_.setStyle(mark.style);
    textMark_ = mark;
    dropSelectionCache();

    const Point anchor = anchorOf(mark);
    Rect region(0, 0, logicalSize_.width, logicalSize_.height);
    if (regionCaptureMode_ && selectionRect_)
        region = *selectionRect_;
    // A mark already in the scene keeps its own width or gets the widest one. A new mark without a
    // width wraps 8 short of the region's right edge, but never below 40: in a region ending at
    // 800, an anchor at 300 gives 492 (if widestText allows it), and an anchor at 780 gives 12,
    // raised to 40.
    if (existing)
        textWrapLimit_ = mark.textContainerWidth.value_or(widestText);
    else if (mark.textContainerWidth)
        textWrapLimit_ = mark.textContainerWidth;
    else
        textWrapLimit_ = std::max(std::min(region.maxX() - anchor.x - 8, widestText), 40.0);

    // Needed before layoutAnnotationText, which returns at once unless both the session and
    // textMark_ exist.
    textSession_ = std::make_unique<TextEditingSession>(mark.text);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    installTextChrome();
    layoutAnnotationText();
    setFocus(Qt::OtherFocusReason);
    update();
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
    if (onToolChanged)
        onToolChanged();
    // The canvas is the text editor: assistive tools hear that the layout changed and where focus is.
    QAccessibleEvent layout(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&layout);
    QAccessibleEvent focus(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// Returns true when no text is open, so callers can use it as a gate before starting something
// else. On false the session stays open with its text intact, as closeText is reached only at the
// end.
bool CanvasView::finishText() {
    if (hasMarkedFieldText()) {
        QApplication::beep();
        return false;
    }
    if (!textSession_ || !textMark_)
        return true;
    if (textSession_->hasMarkedText()) {
        QApplication::beep();
        return false;
    }
    // The budget is checked twice: first for this mark alone, then below for the whole scene that
    // would be committed.
    Mark candidate = *textMark_;
    candidate.text = textSession_->text();
    if (!Scene({candidate}, {}).isWithinEditingBudget()) {
        reportError(CoreError::tooLarge());
        return false;
    }
    // Brings textMark_ up to date with the session's text before the scene to commit is built.
    layoutAnnotationText();
    const Scene scene = recoveryScene();
    if (!scene.isWithinEditingBudget()) {
        reportError(CoreError::tooLarge());
        return false;
    }
    // An edit that leaves the scene equal to the model's skips the commit and still closes
    // normally.
    if (!(scene == model_.scene()) && !model_.commit(scene))
        return false;
    closeText();
    post(canvasEditingControlsDidChange);
    if (onToolChanged)
        onToolChanged();
    return true;
}

void CanvasView::cancelText() {
    if (!textSession_ || textSession_->hasMarkedText())
        return;
    closeText();
    post(canvasEditingControlsDidChange);
    if (onTextChanged)
        onTextChanged();
    if (onToolChanged)
        onToolChanged();
}

// Shared end of finishing and cancelling. It discards the session and the mark without saving, so
// anything worth keeping must be committed before this call.
void CanvasView::closeText() {
    removeTextChrome();
    textSession_.reset();
    textMark_.reset();
    textWrapLimit_.reset();
    editingGestureOrigin_.reset();
    editingGeometryChanged_ = false;
    setAttribute(Qt::WA_InputMethodEnabled, false);
    dropSelectionCache();
    setFocus(Qt::OtherFocusReason);
    update();
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
    QAccessibleEvent layout(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&layout);
}

// With a session open the text goes straight into it. Otherwise the text tool is selected and the
// text waits in pendingText_ until takePendingText collects it; a true result then means it was
// accepted, not yet placed.
bool CanvasView::insertAnnotationText(const QString& text) {
    if (text.isEmpty())
        return false;
    if (hasMarkedFieldText()) {
        QApplication::beep();
        return false;
    }
    if (textSession_) {
        if (textSession_->hasMarkedText()) {
            QApplication::beep();
            return false;
        }
        textSession_->insert(text);
        textChanged();
        return true;
    }
    if (!finishText())
        return false;
    model_.selectTool(Tool::text);
    pendingText_ = text;
    if (onToolChanged)
        onToolChanged();
    setFocus(Qt::OtherFocusReason);
    return true;
}

std::optional<QString> CanvasView::takePendingText() {
    std::optional<QString> text = std::move(pendingText_);
    // A moved-from optional still counts as holding a value, so without this reset a second call
    // would return a leftover string instead of nothing.
    pendingText_.reset();
    return text;
}

// Uses the same comparison as finishText, so text typed and then deleted again does not count as
// uncommitted.
bool CanvasView::hasUncommittedText() const {
    return textSession_ && !(recoveryScene() == model_.scene());
}

const TextEditingSession* CanvasView::textSession() const {
    return textSession_.get();
}

bool CanvasView::hasMarkedText() const {
    return textSession_ && textSession_->hasMarkedText();
}

void CanvasView::acceptComposition() {
    if (!hasMarkedText())
        return;
    // Turns the composition into ordinary text by passing it back as the commit string, with
    // nothing replaced and an empty new composition.
    textSession_->compose(textSession_->markedText(), 0, 0, QString());
    update();
}

// ---- layout: the edited mark follows the editor's text

void CanvasView::layoutAnnotationText() {
    if (!textSession_ || !textMark_ || textMark_->points.isEmpty())
        return;
    Mark& mark = *textMark_;
    mark.text = textSession_->text();
    // The text is stored in the mark first because the width test measures it. With a limit of
    // 492, a text measuring 600 fixes the container width at 492, while one measuring 300 leaves
    // it unset and free to grow.
    const double w = editedWrapWidth();
    // A text that outgrows its automatic width keeps the wrap width from then on.
    if (!mark.textContainerWidth && w < TextLayout::size(mark.text, mark.style).width)
        mark.textContainerWidth = w;
    dropSelectionCache();
    updateTextChrome();
}

// Expects textMark_ to be set. The mark's own width wins over textWrapLimit_, and the lower bound
// is applied last, so a width of 0.5 comes out as 1 for a style without pixel metrics.
double CanvasView::editedWrapWidth() const {
    const Mark& mark = *textMark_;
    const double minimum = mark.style.usesPixelMetrics ? mark.style.decorationScale : 1;
    const double limit =
        mark.textContainerWidth ? *mark.textContainerWidth : textWrapLimit_.value_or(widestText);
    return std::max(minimum, std::min(limit, widestText));
}

// To be called after the session's text has changed. Layout comes first so that the callbacks and
// controls see a mark that matches the session.
void CanvasView::textChanged() {
    layoutAnnotationText();
    update();
    if (onTextChanged)
        onTextChanged();
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
}

// ---- keys and the input method

bool CanvasView::forwardKeyToTextEditor(QKeyEvent* event) {
    // With a session open each key is reported as handled, even one that does nothing, so typing
    // does not fall through to other canvas shortcuts.
    if (!textSession_)
        return false;
    TextEditingSession& session = *textSession_;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool command = commandHeld(modifiers);
    const bool composing = session.hasMarkedText();
    // Kept to compare at the end: changed text needs the full textChanged, while a moved cursor or
    // selection needs just a repaint.
    const QString before = session.text();
    const int cursorBefore = session.cursor(), anchorBefore = session.anchor();

    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && command) {
        // finishText may destroy the session that the local reference points to, so this branch
        // returns without using it again. Escape does the same after cancelText.
        if (!composing)
            finishText();
        return true;
    }
    if (composing)
        return true; // the input method owns every other key while it composes
    if (key == Qt::Key_Escape) {
        cancelText();
        return true;
    }
    if (command) {
        switch (key) {
        case Qt::Key_A:
            session.selectAll();
            break;
        case Qt::Key_Z:
            stepTextUndo(shift);
            return true;
        case Qt::Key_Y:
            stepTextUndo(true);
            return true;
        case Qt::Key_C:
            textEditorAction(TextAction::copy);
            break;
        case Qt::Key_X:
            textEditorAction(TextAction::cut);
            break;
        case Qt::Key_V:
            textEditorAction(TextAction::paste);
            break;
        default:
            break;
        }
    } else {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            session.insert(QStringLiteral("\n"));
            break;
        case Qt::Key_Backspace:
            session.deleteBackward();
            break;
        case Qt::Key_Delete:
            session.deleteForward();
            break;
        case Qt::Key_Left:
            session.moveLeft(shift);
            break;
        case Qt::Key_Right:
            session.moveRight(shift);
            break;
        case Qt::Key_Home:
        case Qt::Key_Up:
            session.moveToStart(shift);
            break;
        case Qt::Key_End:
        case Qt::Key_Down:
            session.moveToEnd(shift);
            break;
        default: {
            const QString typed = event->text();
            // Control characters fail isPrint and are dropped, which is why tab has its own branch
            // below.
            if (!typed.isEmpty() && typed.at(0).isPrint())
                session.insert(typed);
            else if (typed == QStringLiteral("\t"))
                session.insert(typed);
        }
        }
    }
    if (textSession_ && session.text() != before)
        textChanged();
    else if (textSession_ && (session.cursor() != cursorBefore || session.anchor() != anchorBefore))
        update();
    return true;
}

bool CanvasView::textEditorAction(TextAction action) {
    if (!textSession_)
        return false;
    TextEditingSession& session = *textSession_;
    // Reported as handled although nothing is done, so the composition is left undisturbed; false
    // is kept for the case of no open session.
    if (session.hasMarkedText())
        return true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (action) {
    case TextAction::copy:
        if (session.hasSelection())
            clipboard->setText(session.selectedText());
        return true;
    case TextAction::cut:
        if (session.hasSelection()) {
            // The clipboard must be filled first, because inserting empty text then removes the
            // selection.
            clipboard->setText(session.selectedText());
            session.insert({});
            textChanged();
        }
        return true;
    case TextAction::paste: {
        const QString text = clipboard->text();
        if (!text.isEmpty()) {
            session.insert(text);
            textChanged();
        }
        return true;
    }
    case TextAction::selectAll:
        session.selectAll();
        update();
        return true;
    }
    return true;
}

void CanvasView::inputMethodEvent(QInputMethodEvent* event) {
    if (!textSession_) {
        event->ignore();
        return;
    }
    const QString before = textSession_->text();
    const QString markedBefore = textSession_->markedText();
    // One event can commit text and carry a new composition. Committed text shows up as a change
    // in text() and takes the full textChanged path; a change in the composition alone takes the
    // lighter one below.
    textSession_->compose(event->commitString(), event->replacementStart(), event->replacementLength(),
                          event->preeditString());
    if (textSession_->text() != before) {
        textChanged();
    } else if (textSession_->markedText() != markedBefore) {
        // The chrome's actions are disabled while the input method composes.
        updateTextChrome();
        update();
        if (regionControls_)
            regionControls_->refresh();
        post(canvasUndoAvailabilityDidChange);
    }
    event->accept();
}

QVariant CanvasView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (!textSession_)
        return QWidget::inputMethodQuery(query);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImSurroundingText:
        return textSession_->text();
    case Qt::ImCursorPosition:
        return textSession_->cursor();
    case Qt::ImAnchorPosition:
        return textSession_->anchor();
    case Qt::ImCurrentSelection:
        return textSession_->selectedText();
    // Scaled from mark units to the zoomed view: an anchor at (100, 50) with font size 20 and zoom
    // 2 gives a rectangle at (200, 100), 40 high. Its position is the mark's anchor.
    case Qt::ImCursorRectangle: {
        const Point a = anchorOf(*textMark_);
        const double h = textMark_->style.fontSize * zoom_;
        return QRectF(a.x * zoom_, a.y * zoom_, 1, h);
    }
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---- drawing the edited text ourselves, so a rotated text edits in place

void CanvasView::drawEditedText(QPainter& painter) {
    if (!textSession_ || !textMark_ || textMark_->points.isEmpty())
        return;
    // The text, composition included, is drawn by the renderer itself, so committing changes no pixel.
    Mark shown = *textMark_;
    shown.text = textSession_->shownText();
    // Set on the copy alone, so a mark stored as hidden can still be seen while it is edited.
    shown.visible = true;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(zoom_, zoom_);
    SceneRenderer::drawMark(shown, painter);

    // The caret and the composition's underline, laid out as the renderer lays the text out: in points
    // of a 72-dot device, under the mark's rotation and pixel factor.
    const InkStyle& style = shown.style;
    // Sizes are divided by this factor for layout and multiplied back by the painter's scale. With
    // a factor of 2, a font size of 32 is laid out at 16 and a box 300 wide as 150.
    const double factor = style.usesPixelMetrics ? style.decorationScale : 1;
    InkStyle points = style;
    points.fontSize /= factor;
    points.width /= factor;
    points.decorationScale /= factor;
    const TextAttributes attributes = TextLayout::attributes(points);
    const Size box = TextLayout::size(shown.text, style, shown.textContainerWidth);
    static QImage pointDevice = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 2835 dots per metre is 72 dots per inch, so one point equals one layout unit whatever
        // the screen's resolution.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    QString text = shown.text;
    // QTextLayout breaks lines at the separator character, not at a newline. The swap is one
    // character for one, so the session's cursor positions still fit the laid-out text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, attributes.font, &pointDevice);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(box.width / factor);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    const Point anchor = anchorOf(shown);
    // The order matters: moving to the anchor before rotating makes the text turn around its
    // anchor. Qt expects degrees, so a textRotation of pi/2 becomes 90.
    painter.translate(anchor.x, anchor.y);
    painter.rotate(shown.textRotation * 180 / std::numbers::pi);
    painter.scale(factor, factor);
    // Divides out both scales to keep the stroke equally thick at each zoom: with zoom 2 and
    // factor 2 it is 0.375 here and 1.5 once scaled.
    const double hairline = 1.5 / (zoom_ * factor);
    // The composition starts at the session's cursor and the caret is drawn after it: cursor 5
    // with three composed characters puts the caret at 8.
    const int markedFrom = textSession_->cursor();
    const int caret = markedFrom + int(textSession_->markedText().size());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int from = line.textStart(), to = from + line.textLength();
        const int m0 = std::max(from, markedFrom), m1 = std::min(to, caret);
        if (m0 < m1) {
            painter.setPen(QPen(attributes.foreground, hairline));
            const double base = line.y() + line.ascent() + 2 * hairline;
            painter.drawLine(QPointF(line.cursorToX(m0), base), QPointF(line.cursorToX(m1), base));
        }
        // A caret exactly on a wrap belongs to the start of the next line, which keeps it from
        // being drawn twice. The last line also accepts its end position, or a caret after the
        // final character would not appear.
        if (caret >= from && (caret < to || i == layout.lineCount() - 1)) {
            const double x = line.cursorToX(caret);
            painter.setPen(QPen(attributes.foreground, hairline));
            painter.drawLine(QPointF(x, line.y()), QPointF(x, line.y() + line.height()));
        }
    }
    painter.restore();
}

} // namespace zavo
