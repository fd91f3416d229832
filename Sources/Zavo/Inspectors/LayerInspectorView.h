#pragma once

#include "Document/InkStyle.h"
#include "Document/Scene.h"
#include "Document/SceneObject.h"
#include "Document/ToolKinds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>

class QPushButton;

namespace zavo {

class ActionButton;
class CanvasView;
class NotificationCenter;
class SceneModel;

// What the layer inspector needs of the program: toasts, whether its canvas still belongs to a current
// task, and the style panel.
struct LayerInspectorHost {
    std::function<void(const QString& message)> toast;
    std::function<bool(CanvasView& canvas)> isTaskCanvasCurrent;
    std::function<void(SceneModel& model, bool focusTextBackground)> showStyle;
    // Presents the layers window above its task; false when that was refused. Empty presents it above
    // the task window handed to showLayersWindow.
    std::function<bool(QWidget* window)> present;
};

// A pair of arrow buttons stepping a value between bounds; the layer inspector's fields use it to edit
// their text.
class InspectorStepper : public QWidget {
    Q_OBJECT
public:
    InspectorStepper(double minimum, double maximum, double step, double value, QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value) { value_ = value; }
    // Moves by one step up or down, within the bounds, then emits `stepped`.
    void stepBy(int steps);

signals:
    void stepped();

private:
    double minimum_;
    double maximum_;
    double step_;
    double value_;
};

// The "Layers" panel of one task canvas: the selection's common properties, the list of the canvas's
// objects from top to bottom with selection, visibility and lock, and the layer actions. It changes
// nothing itself: every change goes through the canvas's model (one history action each), and the panel
// rebuilds from the model's notifications. Main thread only.
class LayerInspectorView : public QScrollArea {
    Q_OBJECT
public:
    LayerInspectorView(CanvasView& canvas, LayerInspectorHost host, NotificationCenter& notifications,
                       QWidget* parent = nullptr);
    ~LayerInspectorView() override;

    // Rebuilds the whole content from the model, unless the user is typing in one of the panel's fields.
    void refresh();
    int page() const { return page_; }
    bool deferredRefresh() const { return deferredRefresh_; }
    bool applyingProperties() const { return applyingProperties_; }
    int rebuilds() const { return rebuilds_; }
    CanvasView* canvas() const { return canvas_; }

    // The style the Properties section starts from.
    InkStyle ink() const;
    // Ends typing in the panel's own window; false while a composition is open or the field would not
    // let go.
    bool finishOwnPropertyInput();
    // The guard of every action: refuses while text is being composed, the canvas is gone or no longer a
    // current task canvas, or its text cannot be finished; on success cancels a pointer gesture.
    bool canChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What one rebuild shows, taken from the model and the canvas at its start.
    struct Snapshot {
        Scene scene;
        QUuid revision;
        QList<SceneObject> objects;
        QList<SceneObject> selectedObjects;
        QList<SceneObject> editableObjects;
        QList<Mark> selectedMarks;
        QList<Sticker> selectedStickers;
        Tool panelTool = Tool::select;
        bool stickersOnly = false;
        bool editingEnabled = true;
        bool textEditing = false;
        double stylePixelScale = 1;
        InkStyle ink{InkColor(), 0, 0, false, QString()};
        QSet<QUuid> selection;
    };
    struct PropertiesCapture;
    // The texts and states the property controls start from: the selection's common values, empty or
    // mixed where they differ.
    struct PropertyTexts {
        QString opacity;
        QString width;
        QString size;
        QString hex;
        Qt::CheckState outline = Qt::Unchecked;
        Qt::CheckState capture = Qt::Unchecked;
        bool anyTextBearing = false;
        double opacityFallback = 1;
    };
    static PropertyTexts propertyTexts(const Snapshot& snapshot);
    void connectColorWell(QPushButton* well, QLineEdit* hex);

    Snapshot snapshot() const;
    QWidget* section(const QString& title, const QList<QWidget*>& views, const QString& id);
    QWidget* row(const QString& title, QWidget* control);
    QLineEdit* field(const QString& title, const QString& value, const QString& id);
    QWidget* numericControl(QLineEdit* field, double minimum, double maximum, double step, double fallback);
    QCheckBox* checkbox(const QString& title, const QString& id);
    QWidget* propertiesSection(const Snapshot& snapshot);
    QWidget* layersSection(const Snapshot& snapshot);
    QWidget* actionsSection(const Snapshot& snapshot);
    QWidget* objectRow(const Snapshot& snapshot, const SceneObject& object);

    void select(const QSet<QUuid>& ids);
    void applyProperties(const std::shared_ptr<PropertiesCapture>& capture);
    void restoreDefaults(const std::shared_ptr<PropertiesCapture>& capture);
    bool captureIsCurrent(const PropertiesCapture& capture) const;
    bool composingInWindow() const;
    void fieldEditingEnded();
    void toast(const QString& message) const;
    QString tr(const QString& key) const;

    LayerInspectorHost host_;
    NotificationCenter& notifications_;
    QPointer<CanvasView> canvas_;
    SceneModel& model_;
    int page_ = 0;
    bool applyingProperties_ = false;
    bool deferredRefresh_ = false;
    int rebuilds_ = 0;
    // Fields with an input-method composition open.
    QSet<const QObject*> composing_;
    QList<QUuid> observers_;
};

// Opens the "Layers" window of a canvas above its task window, or brings its open one forward: one
// window per canvas ("task-layers-" and the canvas's identity). Null when nothing opened.
QWidget* showLayersWindow(CanvasView& canvas, QWidget* taskWindow, const LayerInspectorHost& host,
                          NotificationCenter& notifications);
// The open layers window of a canvas, or null.
QWidget* layersWindow(const CanvasView* canvas);

} // namespace zavo
