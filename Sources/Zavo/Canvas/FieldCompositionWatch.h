#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace zavo {

class CanvasView;

// Follows the input-method compositions of the program's text fields: which field holds pre-edit text,
// and when the editing of a field ends (its composition closes, Return is pressed or the keyboard leaves
// it). Qt keeps a field's pre-edit text to itself, so the watch reads it from the input-method events on
// their way to the fields. It watches while it lives. Main thread only.
class FieldCompositionWatch : public QObject {
    Q_OBJECT
public:
    explicit FieldCompositionWatch(QObject* parent = nullptr);
    ~FieldCompositionWatch() override;

    // The application's own watch, made on first use and living as long as the application, for callers
    // that only ask whether a field composes (the quit review); the application object makes it at once,
    // so that compositions begun before any such question are known.
    static FieldCompositionWatch& shared();

    // True while `field` holds pre-edit text.
    bool composing(const QWidget* field) const;
    // True while a text field of the canvas's window outside the canvas, or of one of the canvas's editing
    // auxiliary windows, composes: the focus field of each of those windows is asked. The canvas's own
    // text editor is not counted.
    bool composesOutside(const CanvasView& canvas) const;

    // Called after the editing of any text field ended.
    std::function<void()> editingEnded;

signals:
    // The same moment as `editingEnded`, for any number of listeners: views that share the
    // application's watch each follow it here.
    void editingDidEnd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget(const QObject* field);
    void ended();

    QList<QPointer<QWidget>> composing_;
};

} // namespace zavo
