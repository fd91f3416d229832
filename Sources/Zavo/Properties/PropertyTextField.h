#pragma once

#include "Canvas/CanvasView.h"
#include "Canvas/FinishableField.h"

#include <QLineEdit>
#include <QPointer>
#include <QUuid>
#include <QVector>

namespace zavo {

// What the typed property fields share: the plain and the error look, the input-method composition
// that blocks every read of the text, a leave that is refused while the text is, and Escape handing the
// keyboard back to the canvas. Subclasses say what is refused and what Escape restores.
class PropertyTextField : public QLineEdit, public FinishableField {
    Q_OBJECT
public:
    explicit PropertyTextField(CanvasView* canvas, QWidget* parent = nullptr);
    ~PropertyTextField() override;

    // The message of the error look; empty in the plain look.
    const QString& errorMessage() const { return errorMessage_; }
    bool showsErrorLook() const { return errorLook_; }
    // True while an input method composes in this field.
    bool isComposing() const { return composing_; }
    // True while the user edits this field (it has the keyboard).
    bool isBeingEdited() const { return hasFocus(); }
    bool finishEditing() override;

signals:
    // Every refusal that the user hears.
    void beeped();

protected:
    void showPlainLook();
    void showErrorLook(const QString& message);
    // Tool tip and accessibility help only; the background stays.
    void showRefusalHint(const QString& message);
    void beep();
    // Observes `name` from `sender` on the kit's notification center while the field lives.
    void observe(const QString& name, const void* sender, std::function<void()> run);

    // Called when the user tries to leave the field: true refuses (the subclass has shown why and
    // beeped), false lets the focus go.
    virtual bool refusesLeaving() = 0;
    // Escape: puts the applied text back; false when there is nothing to restore.
    virtual bool restoreApplied() = 0;
    // The field's action: Return, or a stepper beside it that set a new text.
    virtual void action() = 0;
    // After the keyboard left the field for good.
    virtual void editingEnded() {}

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

    QPointer<CanvasView> canvas_;

private:
    void setLook(bool error, const QString& message);

    bool composing_ = false;
    bool errorLook_ = false;
    bool refocusing_ = false;
    bool inFocusOut_ = false;
    // Each stay of the keyboard in the field is one edit; an edit already finished on request is not
    // ended again when the keyboard leaves.
    quint64 edit_ = 1;
    quint64 finishedEdit_ = 0;
    QString errorMessage_;
    QVector<QUuid> observers_;
};

} // namespace zavo
