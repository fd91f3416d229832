/*
 * Turns key presses on the canvas into edits of the selection, the tool, the typed text or the
 * region. A press passes through a chain of handlers, and the first to return true has consumed
 * it; a press nobody takes goes on to `QWidget`. Space is the one key whose state lasts from press
 * to release, for panning. Changes to the selection made here are passed on through
 * `onToolChanged` and to assistive tools.
 */
#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Editing/EditorKeys.h"
#include "Editing/SceneModel.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <cmath>
#include <stdexcept>

namespace zavo {
namespace {

// Assistive tools hear that the canvas's selected objects changed.
void announceSelection(CanvasView* canvas) {
    QAccessibleEvent event(canvas, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

// Gives a plain message the exception type that `reportError` takes, so it is shown like any other
// failure.
class KeyboardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inside the program the command-class modifiers are Ctrl, Alt and the Super key.
bool commandClass(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The character the physical key types without modifiers, lower-cased: Shift only changes the case.
QString plainCharacter(const QKeyEvent* event) {
    const int key = event->key();
    // In this range Qt's key codes equal the ASCII characters, so the letter is found even when a
    // modifier changes the event's text. Shift with H has the code of "H" and gives "h"; other
    // keys, such as non-Latin letters, fall back to the text.
    if (key >= Qt::Key_Exclam && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key)).toLower();
    return event->text().toLower();
}

} // namespace

// A query set by the host decides alone, even when it answers false.
bool CanvasView::hasMarkedFieldText() const {
    if (markedFieldTextQuery)
        return markedFieldTextQuery();
    // A host that names no watch of its own still has fields: those of the canvas's window and of its
    // editing auxiliary windows, which the application's watch sees.
    return FieldCompositionWatch::shared().composesOutside(*this);
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
    bool used = false;
    try {
        used = handleKey(event);
    } catch (const std::exception& error) {
        // A failed command still counts as used; otherwise the same key would also go on to the
        // base class after the error was shown.
        used = true;
        reportError(error);
    }
    if (used)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
    // A held key also sends repeated releases. Those must not end the pan, so only the real
    // release gets past here.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    isSpaceDown = false;
    panOrigin_.reset();
    panWindowStart_.reset();
    unsetCursor();
    event->accept();
}

// Null for no selection, for several objects and for a selected sticker. Hidden and locked marks
// are returned too, so callers that care must check.
const Mark* CanvasView::soleSelectedMark() const {
    if (model_.selected().size() != 1)
        return nullptr;
    const QUuid id = *model_.selected().begin();
    for (const Mark& mark : model_.scene().marks())
        if (mark.id == id)
            return &mark;
    return nullptr;
}

// A key goes to the first mode that is active: the text being typed, the region being chosen, the
// selection rectangle being edited, then the tools.
bool CanvasView::handleKey(QKeyEvent* event) {
    // Text is still being composed in a field elsewhere, so the key is refused with a beep and
    // does not act on the canvas.
    if (hasMarkedFieldText()) {
        QApplication::beep();
        return true;
    }
    if (textKey(event))
        return true;
    if (regionCaptureMode_ && regionKey(event))
        return true;
    if (selectionMode_) {
        selectionModeKey(event->key(), event->modifiers());
        return true; // nothing reaches the next responder while the rectangle is edited
    }
    return toolKey(event);
}

bool CanvasView::textKey(QKeyEvent* event) {
    // Text being typed has first claim on every key; what its editor declines goes on through the
    // rest of the chain.
    if (textMark_ && forwardKeyToTextEditor(event))
        return true;
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!isReturn || commandClass(event->modifiers()) || selectionMode_)
        return false;
    // Return on the one selected text opens it for typing again.
    const Mark* mark = soleSelectedMark();
    if (!mark || mark->tool != Tool::text || !mark->visible || mark->locked)
        return false;
    if (onInteraction)
        onInteraction();
    beginText(Mark(*mark));
    return true;
}

// Escape is consumed even if no one listens. Return on a region that is missing or too small is
// not, and passes on to the later handlers.
bool CanvasView::regionKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (onCancelSelection)
            onCancelSelection();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const Size scale = capturePixelScale();
    // At least one captured pixel each way: with a scale of 2 that is 0.5 canvas units.
    if (!selectionRect_ || selectionRect_->width() < 1 / scale.width ||
        selectionRect_->height() < 1 / scale.height)
        return false;
    // Open text is finished before the region is handed over. If that fails the region is not
    // sent, but the key is still consumed.
    if (finishText() && onSelection)
        onSelection(*selectionRect_);
    return true;
}

// Tab needs no command modifier, while Space, Escape and the delete keys work with any. The
// remaining letters and arrows are tried only without one, so that shortcuts pass through.
bool CanvasView::toolKey(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command = commandClass(modifiers);
    // Going backward may arrive as its own key or as Tab with Shift; both are accepted.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !command)
        return tabKey(key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
    switch (key) {
    case Qt::Key_Space:
        return spaceKey();
    case Qt::Key_Escape:
        escapeKey();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // A gesture under way is ended before the model changes, here as for the arrows and for a
        // change of tool.
        cancelGesture();
        model_.deleteSelection();
        update();
        if (onToolChanged)
            onToolChanged();
        announceSelection(this);
        return true;
    default:
        break;
    }
    if (command)
        return false;
    if (letterKey(event))
        return true;
    if (!isArrow(key))
        return false;
    cancelGesture();
    const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
    const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
    model_.moveSelection(dx, dy);
    return true;
}

// Without an enclosing scroll area there is nothing to pan, and the key is left unused.
bool CanvasView::spaceKey() {
    if (!enclosingScrollArea())
        return false;
    isSpaceDown = true;
    setCursor(Qt::OpenHandCursor);
    return true;
}

// Works in two steps: during a gesture Escape ends only that, and a further press clears the
// selection.
void CanvasView::escapeKey() {
    if (!start_ && !draft_ && !dragScene_) {
        clearSelectionByKey();
        return;
    }
    // Read before the gesture is cancelled. Only a marquee is followed by news of the selection.
    const bool hadMarquee = marquee_.has_value();
    cancelGesture();
    if (!hadMarquee)
        return;
    update();
    if (onToolChanged)
        onToolChanged();
    announceSelection(this);
}

// A plain letter: Shift-H levels a selected line, any other letter picks its tool.
bool CanvasView::letterKey(QKeyEvent* event) {
    const QString character = plainCharacter(event);
    // Locked or hidden lines alike (the command itself refuses those); without a selected line the key is
    // the tool key of "h".
    if ((event->modifiers() & Qt::ShiftModifier) && character == QLatin1String("h")) {
        const Mark* mark = soleSelectedMark();
        if (mark && mark->tool == Tool::line) {
            makeSelectedLineHorizontal();
            return true;
        }
    }
    const auto tool = EditorKeys::tool(character, model_.defaults());
    if (!tool)
        return false;
    // The key is consumed but the tool stays as it was, since the mosaic needs a base image.
    if (*tool == Tool::mosaic && !base_) {
        if (onError)
            reportError(KeyboardError(localized(mosaicNeedsImageMessage).toStdString()));
        return true;
    }
    cancelGesture();
    model_.selectTool(*tool);
    unsetCursor();
    if (onToolChanged)
        onToolChanged();
    return true;
}

// Every path returns true, as the caller lets no key past while the rectangle is edited. In region
// capture Escape does nothing here, because `regionKey` has already taken it.
bool CanvasView::selectionModeKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape) {
        if (!regionCaptureMode_) {
            setSelectionMode(false);
            if (onCancelSelection)
                onCancelSelection();
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        confirmCropSelection();
        return true;
    }
    if (!isArrow(key) || !selectionRect_)
        return true;
    const Size scale = capturePixelScale();
    const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
    if (modifiers & Qt::AltModifier) {
        // Resizing counts in whole pixels: a width of 100.5 at scale 2 is 201, and Left makes it
        // 200. The last argument tells which of the two sides the user changed.
        std::int64_t width = std::llround(selectionRect_->width() * scale.width);
        std::int64_t height = std::llround(selectionRect_->height() * scale.height);
        const auto s = std::int64_t(step);
        if (key == Qt::Key_Left)
            width -= s;
        else if (key == Qt::Key_Right)
            width += s;
        else if (key == Qt::Key_Up)
            height -= s;
        else
            height += s;
        setSelectionPixelSize(width, height, key == Qt::Key_Left || key == Qt::Key_Right);
        return true;
    }
    // A step is one pixel, or ten with Shift: at scale 2 one press moves the rectangle by 0.5
    // units.
    Rect r = *selectionRect_;
    if (key == Qt::Key_Left)
        r.origin.x -= step / scale.width;
    else if (key == Qt::Key_Right)
        r.origin.x += step / scale.width;
    else if (key == Qt::Key_Down)
        r.origin.y += step / scale.height;
    else
        r.origin.y -= step / scale.height;
    // The size is limited first because the limits of the origin depend on it. On a canvas 800
    // wide, a rectangle 300 wide can start at 500 at the latest.
    r.size.width = std::max(std::min(r.size.width, logicalSize_.width), 1 / scale.width);
    r.size.height = std::max(std::min(r.size.height, logicalSize_.height), 1 / scale.height);
    r.origin.x = std::max(0.0, std::min(r.origin.x, logicalSize_.width - r.size.width));
    r.origin.y = std::max(0.0, std::min(r.origin.y, logicalSize_.height - r.size.height));
    setSelectionRect(r);
    recordRegion();
    update();
    return true;
}

// Steps through the visible objects in layer order, locked ones included, and brings the chosen
// one into view. With nothing visible the key is left unused.
bool CanvasView::tabKey(bool backward) {
    QList<SceneObject> candidates;
    for (const SceneObject& object : model_.scene().orderedObjects())
        if (object.visible())
            candidates.append(object);
    if (candidates.isEmpty())
        return false;
    const qsizetype n = candidates.size();
    qsizetype j = -1;
    for (qsizetype i = 0; i < n && j < 0; ++i)
        if (model_.selected().contains(candidates[i].id()))
            j = i;
    // Wraps at both ends: of three objects, going back from 0 gives (0 - 1 + 3) % 3 = 2. With
    // nothing selected it starts at the first, or at the last when going backward.
    const qsizetype next = j < 0 ? (backward ? n - 1 : 0) : backward ? (j - 1 + n) % n : (j + 1) % n;
    const SceneObject& chosen = candidates[next];
    // The same selection a screen reader's press makes: the select tool, this object alone.
    accessibilitySelect(chosen.id());
    const Rect b = chosen.mark() ? chosen.mark()->bounds() : chosen.sticker()->frame;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QPoint c =
                mapTo(area->widget(), QPoint(int(b.center().x * zoom_), int(b.center().y * zoom_)));
            // The margins are half the object's size on screen, measured from its centre, so the
            // whole object is shown: 200 units at zoom 1.5 give 150 on each side. Only the nearest
            // scroll area is moved.
            area->ensureVisible(c.x(), c.y(), int(b.width() * zoom_ / 2), int(b.height() * zoom_ / 2));
            break;
        }
    return true;
}

// The selected sticker is held apart from the set of selected ids, so both are cleared.
void CanvasView::clearSelectionByKey() {
    model_.setSelected({});
    model_.setSelectedSticker(std::nullopt);
    update();
    if (onToolChanged)
        onToolChanged();
    announceSelection(this);
}

} // namespace zavo
