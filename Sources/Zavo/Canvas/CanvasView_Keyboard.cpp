#include "Canvas/CanvasView.h"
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
    if (key >= Qt::Key_Exclam && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key)).toLower();
    return event->text().toLower();
}

} // namespace

bool CanvasView::hasMarkedFieldText() const {
    return markedFieldTextQuery && markedFieldTextQuery();
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
    bool used = false;
    try {
        used = handleKey(event);
    } catch (const std::exception& error) {
        used = true;
        reportError(error);
    }
    if (used)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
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

bool CanvasView::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command = commandClass(modifiers);
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;

    if (hasMarkedFieldText()) {
        QApplication::beep();
        return true;
    }
    if (textMark_ && forwardKeyToTextEditor(event))
        return true;

    if (isReturn && !command && !selectionMode_ && model_.selected().size() == 1) {
        const QUuid id = *model_.selected().begin();
        for (const Mark& mark : model_.scene().marks()) {
            if (mark.id != id)
                continue;
            if (mark.tool == Tool::text && mark.visible && !mark.locked) {
                if (onInteraction)
                    onInteraction();
                beginText(Mark(mark));
                return true;
            }
            break;
        }
    }

    if (regionCaptureMode_) {
        if (key == Qt::Key_Escape) {
            if (onCancelSelection)
                onCancelSelection();
            return true;
        }
        const Size scale = capturePixelScale();
        if (isReturn && selectionRect_ && selectionRect_->width() >= 1 / scale.width &&
            selectionRect_->height() >= 1 / scale.height) {
            if (finishText() && onSelection)
                onSelection(*selectionRect_);
            return true;
        }
    }

    if (selectionMode_) {
        selectionModeKey(key, modifiers);
        return true; // nothing reaches the next responder while the rectangle is edited
    }

    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !command)
        return tabKey(key == Qt::Key_Backtab || shift);

    if (key == Qt::Key_Space) {
        if (enclosingScrollArea()) {
            isSpaceDown = true;
            setCursor(Qt::OpenHandCursor);
            return true;
        }
        return false;
    }

    if (key == Qt::Key_Escape) {
        if (start_ || draft_ || dragScene_) {
            const bool hadMarquee = marquee_.has_value();
            cancelGesture();
            if (hadMarquee) {
                update();
                if (onToolChanged)
                    onToolChanged();
                announceSelection(this);
            }
        } else {
            clearSelectionByKey();
        }
        return true;
    }

    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        cancelGesture();
        model_.deleteSelection();
        update();
        if (onToolChanged)
            onToolChanged();
        announceSelection(this);
        return true;
    }

    if (command)
        return false;

    // Shift-H levels a selected line, locked or hidden alike (the command itself refuses those);
    // without a selected line the key is the tool key of "h".
    if (shift && plainCharacter(event) == QLatin1String("h") && model_.selected().size() == 1) {
        const QUuid id = *model_.selected().begin();
        for (const Mark& mark : model_.scene().marks()) {
            if (mark.id != id)
                continue;
            if (mark.tool == Tool::line) {
                makeSelectedLineHorizontal();
                return true;
            }
            break;
        }
    }

    if (const auto tool = EditorKeys::tool(plainCharacter(event), model_.defaults())) {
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

    if (isArrow(key)) {
        cancelGesture();
        const double step = shift ? 10 : 1;
        const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
        const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
        model_.moveSelection(dx, dy);
        return true;
    }
    return false;
}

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
    Rect r = *selectionRect_;
    if (key == Qt::Key_Left)
        r.origin.x -= step / scale.width;
    else if (key == Qt::Key_Right)
        r.origin.x += step / scale.width;
    else if (key == Qt::Key_Down)
        r.origin.y += step / scale.height;
    else
        r.origin.y -= step / scale.height;
    r.size.width = std::max(std::min(r.size.width, logicalSize_.width), 1 / scale.width);
    r.size.height = std::max(std::min(r.size.height, logicalSize_.height), 1 / scale.height);
    r.origin.x = std::max(0.0, std::min(r.origin.x, logicalSize_.width - r.size.width));
    r.origin.y = std::max(0.0, std::min(r.origin.y, logicalSize_.height - r.size.height));
    setSelectionRect(r);
    recordRegion();
    update();
    return true;
}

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
    const qsizetype next = j < 0 ? (backward ? n - 1 : 0) : backward ? (j - 1 + n) % n : (j + 1) % n;
    const SceneObject& chosen = candidates[next];
    // The same selection a screen reader's press makes: the select tool, this object alone.
    accessibilitySelect(chosen.id());
    const Rect b = chosen.mark() ? chosen.mark()->bounds() : chosen.sticker()->frame;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QPoint c =
                mapTo(area->widget(), QPoint(int(b.center().x * zoom_), int(b.center().y * zoom_)));
            area->ensureVisible(c.x(), c.y(), int(b.width() * zoom_ / 2), int(b.height() * zoom_ / 2));
            break;
        }
    return true;
}

void CanvasView::clearSelectionByKey() {
    model_.setSelected({});
    model_.setSelectedSticker(std::nullopt);
    update();
    if (onToolChanged)
        onToolChanged();
    announceSelection(this);
}

} // namespace zavo
