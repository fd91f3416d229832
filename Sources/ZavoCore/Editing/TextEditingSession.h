#pragma once

#include <QList>
#include <QString>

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
    void undo();
    void redo();
    void clearUndo();

private:
    struct Snapshot {
        QString text;
        int cursor = 0;
        int anchor = 0;
    };
    Snapshot snapshot() const { return {text_, cursor_, anchor_}; }
    void restore(const Snapshot& s);
    void recordStep();
    void replaceSelection(const QString& with);

    QString text_;
    int cursor_ = 0;
    int anchor_ = 0;
    QString marked_;
    QList<Snapshot> undo_, redo_;
};

} // namespace zavo
