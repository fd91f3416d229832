#pragma once

#include "Document/Mark.h"

#include <QList>
#include <QString>
#include <optional>

namespace zavo {

// The text of one in-place text edit: the committed characters with a caret and selection, the
// input method's pending composition (shown, never part of the text until the input method commits it)
// and one undo stack that lives and dies with the session. Positions are UTF-16 indices.
class TextEditingSession {
public:
    explicit TextEditingSession(QString text = {});

    const QString& text() const { return text_; }
    int cursor() const { return cursor_; }
    int anchor() const { return anchor_; }
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;

    // The composition the input method shows at the caret; empty when none is open.
    const QString& markedText() const { return marked_; }
    bool hasMarkedText() const { return !marked_.isEmpty(); }
    // What the editor shows: the text with the composition at the caret.
    QString shownText() const;

    // Typing: replaces the selection. One undo step per call.
    void insert(const QString& typed);
    void deleteBackward();
    void deleteForward();
    void moveLeft(bool extend);
    void moveRight(bool extend);
    void moveToStart(bool extend);
    void moveToEnd(bool extend);
    void selectAll();

    // The input method's update: `commit` replaces `replaceLength` characters from `replaceStart`
    // (relative to the caret) and becomes text; `marked` is the new composition.
    void compose(const QString& commit, int replaceStart, int replaceLength, const QString& marked);

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    // Moves, scaling, width and style changes of the edited mark share the typing's undo stack: the
    // step keeps the mark as it was. One step per call.
    void recordMarkStep(const Mark& saved);
    // Undoes or redoes the newest step. A text step changes the text and answers nothing; a mark step
    // answers the mark to restore and keeps `current` (the mark as it is now) for the way back.
    std::optional<Mark> undo(const std::optional<Mark>& current = std::nullopt);
    std::optional<Mark> redo(const std::optional<Mark>& current = std::nullopt);
    void clearUndo();

private:
    struct Snapshot {
        QString text;
        int cursor = 0;
        int anchor = 0;
    };
    // One undo step: the text as it was, or the edited mark as it was.
    struct Step {
        Snapshot text;
        std::optional<Mark> mark;
    };
    Snapshot snapshot() const { return {text_, cursor_, anchor_}; }
    void restore(const Snapshot& s);
    void recordStep();
    std::optional<Mark> step(QList<Step>& from, QList<Step>& to, const std::optional<Mark>& current);
    void replaceSelection(const QString& with);

    QString text_;
    int cursor_ = 0;
    int anchor_ = 0;
    QString marked_;
    QList<Step> undo_, redo_;
};

} // namespace zavo
