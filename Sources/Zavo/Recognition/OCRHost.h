#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>
#include <exception>

class QWidget;

namespace zavo {

class CanvasView;

// What the recognition window needs of the program around it. The application object answers it;
// tests hand in their own.
class OCRHost {
public:
    virtual ~OCRHost() = default;

    // Shows `window` above the task of `canvas` or `sourceWindow`; false when it refuses.
    virtual bool presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                                      bool registerInput) = 0;
    virtual void dismissTaskAuxiliary(QWidget* window, bool returnFocus) = 0;
    // A toast whose kind comes from the toast table.
    virtual void toast(const QString& message) = 0;
    virtual QString localizedError(const std::exception_ptr& failure) const = 0;

    // The identifier of the copy the program started last, and its renewal.
    virtual QUuid clipboardID() const = 0;
    virtual void renewClipboardID() = 0;
    // The system pasteboard: its change count, and a write of one plain text item in one step (false,
    // keeping the previous contents, when refused).
    virtual std::int64_t pasteboardChangeCount() const = 0;
    virtual bool writePasteboardText(const QString& text) = 0;
};

} // namespace zavo
