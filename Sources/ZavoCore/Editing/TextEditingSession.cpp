/*
 * Holds the text, caret and undo history of one edit. Each edit records a snapshot and then
 * replaces the range between anchor and caret; deletion and composition first stretch that range
 * over what is to go. Composition text stays apart and is merged only for display. Undo and redo
 * are one procedure with the two stacks swapped, where an entry restores either the text or a
 * mark.
 */
#include "Editing/TextEditingSession.h"

#include <algorithm>

namespace zavo {
namespace {

// Never between the two halves of a surrogate pair.
int previousBoundary(const QString& text, int at) {
    // In "a" followed by an emoji the text has three units: from 3 the step to 2 lands between the
    // halves, so it goes on to 1.
    if (at <= 0)
        return 0;
    --at;
    if (at > 0 && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        --at;
    return at;
}

int nextBoundary(const QString& text, int at) {
    if (at >= text.size())
        return int(text.size());
    ++at;
    if (at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        ++at;
    return at;
}

} // namespace

// Members are initialised in declaration order, so text_ is filled before cursor_ reads its size,
// and cursor_ is set before anchor_ copies it.
TextEditingSession::TextEditingSession(QString text)
    : text_(std::move(text)), cursor_(int(text_.size())), anchor_(cursor_) {}

QString TextEditingSession::selectedText() const {
    const int from = std::min(cursor_, anchor_), to = std::max(cursor_, anchor_);
    return text_.mid(from, to - from);
}

QString TextEditingSession::shownText() const {
    if (marked_.isEmpty())
        return text_;
    QString shown = text_;
    shown.insert(cursor_, marked_);
    return shown;
}

void TextEditingSession::restore(const Snapshot& s) {
    text_ = s.text;
    cursor_ = s.cursor;
    anchor_ = s.anchor;
}

void TextEditingSession::recordStep() {
    // Has to run before the change, as it captures the present state. A new step also makes the
    // undone ones unreachable, so redo is emptied.
    undo_.append({snapshot(), std::nullopt});
    redo_.clear();
}

void TextEditingSession::recordMarkStep(const Mark& saved) {
    // The snapshot stays empty because step() does not read it when a mark is set.
    undo_.append({{}, saved});
    redo_.clear();
}

void TextEditingSession::replaceSelection(const QString& with) {
    const int from = std::min(cursor_, anchor_), to = std::max(cursor_, anchor_);
    text_.replace(from, to - from, with);
    // Replacing 1 to 3 of "hello" with "a" gives "halo" and puts the caret at 2, with nothing
    // selected.
    cursor_ = anchor_ = from + int(with.size());
}

void TextEditingSession::insert(const QString& typed) {
    // Empty input still removes a selection; without one it would only add an undo step that
    // changes nothing.
    if (typed.isEmpty() && !hasSelection())
        return;
    recordStep();
    replaceSelection(typed);
}

void TextEditingSession::deleteBackward() {
    if (!hasSelection()) {
        if (cursor_ == 0)
            return;
        // Selecting the character lets replaceSelection remove it. The snapshot is taken
        // afterwards, so undo brings the character back selected.
        anchor_ = previousBoundary(text_, cursor_);
    }
    recordStep();
    replaceSelection({});
}

void TextEditingSession::deleteForward() {
    if (!hasSelection()) {
        if (cursor_ >= text_.size())
            return;
        anchor_ = nextBoundary(text_, cursor_);
    }
    recordStep();
    replaceSelection({});
}

void TextEditingSession::moveLeft(bool extend) {
    // A plain move with a selection only collapses it to its left end; the caret steps on when
    // there is none or when extending.
    cursor_ = !extend && hasSelection() ? std::min(cursor_, anchor_) : previousBoundary(text_, cursor_);
    if (!extend)
        anchor_ = cursor_;
}

void TextEditingSession::moveRight(bool extend) {
    cursor_ = !extend && hasSelection() ? std::max(cursor_, anchor_) : nextBoundary(text_, cursor_);
    if (!extend)
        anchor_ = cursor_;
}

void TextEditingSession::moveToStart(bool extend) {
    cursor_ = 0;
    if (!extend)
        anchor_ = cursor_;
}

void TextEditingSession::moveToEnd(bool extend) {
    cursor_ = int(text_.size());
    if (!extend)
        anchor_ = cursor_;
}

void TextEditingSession::selectAll() {
    anchor_ = 0;
    cursor_ = int(text_.size());
}

void TextEditingSession::compose(const QString& commit, int replaceStart, int replaceLength,
                                 const QString& marked) {
    // An update that only changes the composition adds no undo step.
    if (!commit.isEmpty() || replaceLength > 0) {
        recordStep();
        if (replaceLength > 0) {
            // The replaced range is relative to the caret and is kept inside the text.
            const int from = std::clamp(cursor_ + replaceStart, 0, int(text_.size()));
            // With the caret at 5 in "hello", a start of -2 and a length of 2 select 3 to 5. A
            // length of 0 ignores the start, and the commit replaces the current selection.
            const int to = std::clamp(from + replaceLength, from, int(text_.size()));
            anchor_ = from;
            cursor_ = to;
        }
        replaceSelection(commit);
    }
    marked_ = marked;
}

std::optional<Mark> TextEditingSession::step(QList<Step>& from, QList<Step>& to,
                                             const std::optional<Mark>& current) {
    if (from.isEmpty())
        return std::nullopt;
    Step next = from.takeLast();
    if (next.mark) {
        // Without the current mark there is nothing to go back to: the step is kept where it was.
        if (!current) {
            from.append(std::move(next));
            return std::nullopt;
        }
        to.append({{}, current});
        return next.mark;
    }
    // The present text must be saved before restore() overwrites it, or the opposite direction
    // would have nothing to return to.
    to.append({snapshot(), std::nullopt});
    restore(next.text);
    return std::nullopt;
}

std::optional<Mark> TextEditingSession::undo(const std::optional<Mark>& current) {
    return step(undo_, redo_, current);
}

std::optional<Mark> TextEditingSession::redo(const std::optional<Mark>& current) {
    return step(redo_, undo_, current);
}

void TextEditingSession::clearUndo() {
    undo_.clear();
    redo_.clear();
}

} // namespace zavo
