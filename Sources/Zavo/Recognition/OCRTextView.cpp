/*
 * Routes copy and cut to the owner's callbacks and expresses selections as UTF-16 ranges. Keys,
 * context menu and slots all end in copySelection() or cutSelection(). A cut widens the selection,
 * offers it to onCut and removes it only on success. marked_ follows the input method and blocks
 * cutting during composition.
 */
#include "Recognition/OCRTextView.h"

#include "Kit/KitServices.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace zavo {

OCRTextView::OCRTextView(QWidget* parent) : QPlainTextEdit(parent) {}

Utf16Range OCRTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Out-of-range values are clamped rather than refused: in a text of 10 units, {8, 5} selects 8 to
// 10 and {12, 3} puts the caret at the end.
void OCRTextView::setSelectedRange(Utf16Range range) {
    QTextCursor cursor = textCursor();
    const int length = int(toPlainText().size());
    const int start = int(std::clamp<std::int64_t>(range.location, 0, length));
    const int end = int(std::clamp<std::int64_t>(range.end(), start, length));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

std::optional<Utf16Range> OCRTextView::composedRange(Utf16Range range) const {
    const QString text = toPlainText();
    if (range.location < 0 || range.length < 0 || range.location > text.size() || range.end() > text.size())
        return std::nullopt;
    // Each end moves outward to a cluster boundary. For "e" followed by a combining accent, {1, 1}
    // becomes {0, 2}. An empty range inside a cluster grows to the whole cluster too.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = range.location;
    finder.setPosition(start);
    if (!finder.isAtBoundary())
        start = finder.toPreviousBoundary();
    qsizetype end = range.end();
    finder.setPosition(end);
    if (!finder.isAtBoundary())
        end = finder.toNextBoundary();
    // The finder answers -1 when it has no further boundary; the range is then returned as given.
    if (start < 0 || end < 0)
        return range;
    return Utf16Range{start, end - start};
}

void OCRTextView::copySelection() {
    // The standard copy is never performed: the owner decides what reaches the pasteboard.
    if (onCopy)
        onCopy();
}

void OCRTextView::cutSelection() {
    if (isReadOnly() || marked_)
        return;
    const Utf16Range selection = selectedRange();
    if (selection.length <= 0)
        return;
    const std::optional<Utf16Range> range = composedRange(selection);
    if (!range || !onCut || !onCut(*range))
        return;
    QTextCursor cursor = textCursor();
    // Removes the widened range that was handed to onCut, not the raw selection, so what is
    // deleted matches what was copied.
    cursor.setPosition(int(range->location));
    cursor.setPosition(int(range->end()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void OCRTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void OCRTextView::inputMethodEvent(QInputMethodEvent* event) {
    // Set before the base class handles the event, so code that runs during a commit already sees
    // the composition as ended.
    marked_ = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void OCRTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-copy")) {
            // Drops the built-in handler, which would otherwise write the clipboard alongside the
            // owner's.
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { copySelection(); });
        } else if (action->objectName() == QLatin1String("edit-cut")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { cutSelection(); });
        }
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace zavo
