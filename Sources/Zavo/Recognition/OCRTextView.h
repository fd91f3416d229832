#pragma once

#include "TextBlocks/OCRTextBlock.h"

#include <QPlainTextEdit>
#include <functional>
#include <optional>

namespace zavo {

// The "Edit text" view of the recognition window. Its copy and cut (keys and menu) go to its owner, which
// writes the pasteboard only while it still owns the copy; a cut deletes only once that copy succeeded,
// through the ordinary undoable edit path.
class OCRTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit OCRTextView(QWidget* parent = nullptr);

    std::function<void()> onCopy;
    std::function<bool(Utf16Range)> onCut;

    // An input method is composing (pre-edit text is shown).
    bool hasMarkedText() const { return marked_; }
    Utf16Range selectedRange() const;
    void setSelectedRange(Utf16Range range);
    // The range widened to whole grapheme clusters; none when it does not lie inside the text.
    std::optional<Utf16Range> composedRange(Utf16Range range) const;
    void copySelection();
    void cutSelection();

public slots:
    // The program's Edit menu invokes these by name on the focused view; they take the place of the
    // standard ones so that its commands obey the same rules as the keys.
    void copy() { copySelection(); }
    void cut() { cutSelection(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool marked_ = false;
};

} // namespace zavo
