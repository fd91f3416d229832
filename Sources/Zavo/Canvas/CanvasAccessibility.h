#pragma once

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QUuid>

namespace zavo {

class CanvasView;

// The canvas draws every annotation itself, so a screen reader sees none of them unless the canvas
// names them: the canvas is a group whose children stand for the visible objects in layer order.
class CanvasAccessibleInterface : public QAccessibleWidget {
public:
    explicit CanvasAccessibleInterface(CanvasView* canvas);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Makes Qt ask this class for every canvas; safe to call more than once.
    static void install();

private:
    CanvasView* canvas() const;
    QList<QAccessibleInterface*> children() const;
};

// One visible annotation object (mark or sticker), or the text being edited. Pressing it selects the
// object. Elements are owned by Qt's accessibility cache and named there by their id; the canvas keeps
// them while their object stays visible and deletes them when it goes.
class CanvasAccessibilityObject : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CanvasAccessibilityObject(CanvasView* canvas, const QUuid& id);

    const QUuid& id() const { return id_; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Whether this element stands for the text being edited.
    bool isTextEditor() const;

    QPointer<CanvasView> canvas_;
    QUuid id_;
};

// The frame around the text being edited, a group element labelled "Text editing controls" whose help
// explains its gestures. It exists while a text is edited; the canvas owns it like the object elements.
class CanvasTextChromeElement : public QAccessibleInterface {
public:
    explicit CanvasTextChromeElement(CanvasView* canvas);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override;

private:
    QPointer<CanvasView> canvas_;
};

} // namespace zavo
