/*
 * Decides which text the copy, cut and insert commands act on and carries those commands out. Copy
 * and insert check the request id and then ask currentValue(), which first folds hand edits into
 * recognitionResult_. Copying runs through copyPhase_: ready, copying, then copied or failed, and
 * cancelCopy() returns it to ready. A pending copy is tied to copyID_, selectionRevision_ and
 * runID_, so replacing one of them makes its delayed write do nothing. Phase changes are followed
 * by refreshControls(), which works out the buttons anew from the current state.
 */
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Kit/SegmentedControl.h"
#include "Recognition/OCRBlockSelectionView.h"
#include "Recognition/OCRController.h"
#include "Recognition/OCRHost.h"
#include "Recognition/OCRResultPageView.h"
#include "Recognition/OCRTextView.h"

#include <QLabel>
#include <QTimer>

namespace zavo {

// What the user does with a finished result: which text an action uses, hand edits, the copy that
// writes only while this program's copy still owns the pasteboard, the cut, the insert and the buttons.

namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

const QString composingKey = QStringLiteral("Finish composing text first");
const QString clipboardChangedKey = QStringLiteral("Clipboard changed. Copy again.");
const QString copiedKey = QStringLiteral("Copied");
const QString copyFailedKey = QStringLiteral("Copy failed. Try again.");

} // namespace

// Segment 0 shows the blocks in their positions and segment 1 the editable text. Without a mode
// control this answers false, so callers fall back to the text rules.
bool OCRController::positionsShown() const {
    return resultMode_ && resultMode_->selectedSegment() == 0;
}

// Selected blocks win while positions are shown, a non-empty text selection wins in text mode, and
// otherwise the whole text is used. No value means there is nothing to act on. It is not const
// because it may set feedback and take over edits, which cancels a copy.
std::optional<QString> OCRController::currentValue() {
    if (phase_ != Phase::finished || !textView_)
        return std::nullopt;
    if (textView_->hasMarkedText()) {
        setFeedback(composingKey);
        return std::nullopt;
    }
    synchronizeEditedText();
    const QString text = textView_->toPlainText();
    if (text.isEmpty())
        return std::nullopt;
    // The block selection is read only after the synchronization above, which may have replaced
    // the result and reset the blocks. Ids taken earlier could belong to the old result.
    if (positionsShown() && recognitionResult_ && blockView_ && !blockView_->selectedIDs().isEmpty())
        return recognitionResult_->selectedText(blockView_->selectedIDs());
    const Utf16Range selection = textView_->selectedRange();
    if (selection.location > text.size() || selection.end() > text.size())
        return std::nullopt;
    // The selection is widened so that no character is cut apart: with an emoji of two UTF-16
    // units at the start, {0, 1} becomes {0, 2}.
    if (!positionsShown() && selection.length > 0) {
        const std::optional<Utf16Range> range = textView_->composedRange(selection);
        if (!range)
            return std::nullopt;
        return text.mid(range->location, range->length);
    }
    return text;
}

void OCRController::synchronizeEditedText() {
    if (phase_ != Phase::finished || !textView_ || textView_->hasMarkedText())
        return;
    const QString text = textView_->toPlainText();
    // Unchanged text returns before cancelCopy(), so merely asking for the current value does not
    // disturb a copy or the block selection.
    if (recognitionResult_ && recognitionResult_->text == text)
        return;
    // A pending copy still carries the text from before the edit, so it is voided before the
    // result is replaced.
    cancelCopy();
    recognitionResult_ = OCRRecognitionResult::editedText(text);
    if (blockView_)
        blockView_->setBlocks(recognitionResult_->blocks, std::nullopt);
    setFeedback(QStringLiteral("Text edited. Block selection has been reset."));
    if (text.isEmpty())
        showState(QStringLiteral("Type or paste text here, or recognize the image again."));
    else
        showState(std::nullopt);
    refreshControls();
}

// The new revision voids a delayed copy. The old phase is saved first because cancelCopy() resets
// it; the general message returns only if a copy had begun or ended, so an ordinary selection
// change leaves other feedback alone.
void OCRController::selectionChanged() {
    const CopyPhase previous = copyPhase_;
    selectionRevision_ = QUuid::createUuid();
    cancelCopy();
    if (previous != CopyPhase::ready && phase_ == Phase::finished && textView_)
        setFeedback(textView_->toPlainText().isEmpty() ? QStringLiteral("No text recognized")
                                                       : QStringLiteral("Recognition complete"));
}

void OCRController::changeResultMode(int segment) {
    if (!resultMode_ || !textView_ || !blockView_)
        return;
    // Composition happens in the text view, so the control is put back to segment 1 and the views
    // stay as they are until the input method is done.
    if (textView_->hasMarkedText()) {
        resultMode_->setSelectedSegment(1);
        setFeedback(composingKey);
        return;
    }
    synchronizeEditedText();
    selectionChanged();
    // Both selections are cleared so that the new mode starts with "use all text" and no hidden
    // selection lingers in the other view.
    blockView_->setSelected({});
    textView_->setSelectedRange({0, 0});
    blockView_->setVisible(segment == 0);
    if (textScroll_)
        textScroll_->setVisible(segment == 1);
    refreshControls();
    if (segment == 1)
        textView_->setFocus();
    else
        blockView_->setFocus();
}

void OCRController::copyAction(const QUuid& id) {
    if (!valid(id))
        return;
    const std::optional<QString> value = currentValue();
    if (value && !value->isEmpty())
        copy(*value, id);
}

void OCRController::copy(const QString& text, const QUuid& id) {
    if (!valid(id) || phase_ != Phase::finished || copyPhase_ == CopyPhase::copying)
        return;
    // Renewing first gives this copy its own identifier. It is compared again before the write,
    // together with the change count: if the count was 41 here and is 42 later, nothing is written
    // and the user is asked to copy again.
    host_.renewClipboardID();
    const QUuid own = host_.clipboardID();
    const std::int64_t changeCount = host_.pasteboardChangeCount();
    const QUuid c = QUuid::createUuid();
    copyID_ = c;
    const QUuid revision = selectionRevision_;
    const std::optional<QUuid> run = runID_;
    copyOwnership_ = own;
    copyChangeCount_ = changeCount;
    copyPhase_ = CopyPhase::copying;
    setFeedback(QStringLiteral("Copying…"));
    refreshControls();

    // The write waits one turn of the event loop, so a selection change or edit made meanwhile voids it.
    const QPointer<OCRController> self(this);
    // The text is captured by value, so the write uses what was chosen at the click. A voided copy
    // returns without touching the phase, which a later copy may already be using.
    QTimer::singleShot(0, this, [self, c, revision, run, id, own, changeCount, text] {
        if (!self || self->copyID_ != c || self->selectionRevision_ != revision || self->runID_ != run ||
            !self->valid(id))
            return;
        self->copyID_.reset();
        if (self->host_.clipboardID() == own && self->host_.pasteboardChangeCount() == changeCount) {
            // One hand-over of the whole contents: a refusal leaves the user's clipboard as it was.
            const bool written = self->host_.writePasteboardText(text);
            self->copyPhase_ = written ? CopyPhase::copied : CopyPhase::failed;
            self->setFeedback(written ? copiedKey : copyFailedKey);
        } else {
            self->copyPhase_ = CopyPhase::failed;
            self->setFeedback(clipboardChangedKey);
        }
        self->refreshControls();
    });
}

// The caller deletes the text when this returns true, so true is returned only after a successful
// write. Unlike copy(), it writes at once, because the caller needs the answer before it deletes.
bool OCRController::copyForCut(Utf16Range range, const QUuid& id) {
    if (!valid(id) || phase_ != Phase::finished || positionsShown() || !resultMode_ || !textView_ ||
        textView_->isReadOnly() || textView_->hasMarkedText() || range.length <= 0)
        return false;
    const std::optional<Utf16Range> widened = textView_->composedRange(range);
    if (!widened)
        return false;
    const QString text = textView_->toPlainText().mid(widened->location, widened->length);
    // Drops a copy still waiting for its turn, which would otherwise run after the cut.
    cancelCopy();
    host_.renewClipboardID();
    const QUuid own = host_.clipboardID();
    const std::int64_t changeCount = host_.pasteboardChangeCount();
    if (host_.clipboardID() == own && host_.pasteboardChangeCount() == changeCount && valid(id)) {
        const bool written = host_.writePasteboardText(text);
        copyPhase_ = written ? CopyPhase::copied : CopyPhase::failed;
        setFeedback(written ? copiedKey : copyFailedKey);
        refreshControls();
        return written;
    }
    // With no request left there is nothing to report on, so phase and feedback stay untouched.
    if (!requestID_)
        return false;
    copyPhase_ = CopyPhase::failed;
    setFeedback(clipboardChangedKey);
    refreshControls();
    return false;
}

// The shared identifier is renewed only while it is still the one this copy took. If another copy
// has renewed it since, that newer identifier must stay.
void OCRController::cancelCopy() {
    copyID_.reset();
    copyPhase_ = CopyPhase::ready;
    if (copyOwnership_ && host_.clipboardID() == *copyOwnership_)
        host_.renewClipboardID();
    copyOwnership_.reset();
    refreshControls();
}

void OCRController::insertAction(const QUuid& id) {
    if (!valid(id))
        return;
    const std::optional<QString> value = currentValue();
    if (!value || value->isEmpty() || !insert_)
        return;
    // The source's own insertion may end this request (a change of the source cancels its recognition):
    // the function is kept alive through its call, and what ended is not ended again.
    const InsertFunction insert = insert_;
    const bool inserted = insert(*value);
    if (!isCurrent(id))
        return;
    // A successful insert ends the request. A refused one keeps the result in place, so the user
    // can try again.
    if (inserted) {
        cancel();
        return;
    }
    setFeedback(QStringLiteral("Insertion failed. Finish editing the source, then try again."));
    refreshControls();
}

// Safe to call at any stage, since each control is checked for null. With blocks selected after a
// finished copy, the button shows "Copied" while its tooltip and accessible name remain "Copy
// selected blocks".
void OCRController::refreshControls() {
    const bool hasText = phase_ == Phase::finished && textView_ && !textView_->toPlainText().isEmpty();
    const bool positions = positionsShown();
    const bool hasSelection = positions ? (blockView_ && !blockView_->selectedIDs().isEmpty())
                                        : (textView_ && textView_->selectedRange().length > 0);
    const bool enabled = copyPhase_ != CopyPhase::copying && hasText;
    if (copyButton_) {
        const QString base = hasSelection ? (positions ? QStringLiteral("Copy selected blocks")
                                                       : QStringLiteral("Copy selection"))
                                          : QStringLiteral("Copy all");
        QString shown = base;
        if (copyPhase_ == CopyPhase::copying)
            shown = QStringLiteral("Copying…");
        else if (copyPhase_ == CopyPhase::copied)
            shown = copiedKey;
        copyButton_->setCommandEnabled(enabled);
        copyButton_->setCommandDisplayKey(shown);
        copyButton_->setCommandToolTip(localized(base));
        copyButton_->setAccessibleName(localized(base));
    }
    if (insertButton_) {
        const QString key =
            hasSelection ? QStringLiteral("Insert selection") : QStringLiteral("Insert all text");
        insertButton_->setCommandEnabled(enabled);
        insertButton_->setCommandDisplayKey(key);
        insertButton_->setCommandToolTip(localized(key));
        insertButton_->setAccessibleName(localized(key));
    }
    if (closeButton_) {
        const QString key = phase_ == Phase::finished ? QStringLiteral("Done") : QStringLiteral("Cancel");
        closeButton_->setCommandDisplayKey(key);
        closeButton_->setAccessibleName(localized(key));
    }
    if (pageView_) {
        pageView_->progress()->setAnimating(phase_ != Phase::finished);
        QString hint;
        if (hasText)
            hint = positions
                       ? QStringLiteral("Select lines in their original positions. With no selection, "
                                        "actions use all text.")
                       : QStringLiteral("Select characters or edit the text. With no selection, actions "
                                        "use all text.");
        else
            hint = QStringLiteral("Choose the text language. You can recognize again at any time.");
        pageView_->hint()->setText(localized(hint));
    }
}

} // namespace zavo
