/*
 * Keeps one layers window per canvas and brings it to the user. A request first searches the
 * shared list of open windows for the canvas's identifier and builds a new window around a
 * LayerInspectorView when none is found. Presentation then goes to the host's callback if it has
 * one, else to EditingAuxiliaryPresentation when there is a task window, else to a plain show and
 * raise.
 */
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/KitServices.h"

#include <QList>
#include <QPointer>
#include <QVBoxLayout>

namespace zavo {

namespace {

QList<QPointer<QWidget>>& openWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The canvas address serves just as a key, written in hexadecimal; the canvas itself is not read.
QString identifier(const CanvasView* canvas) {
    return QStringLiteral("task-layers-") + QString::number(reinterpret_cast<quintptr>(canvas), 16);
}

} // namespace

QWidget* layersWindow(const CanvasView* canvas) {
    // Closed windows delete themselves and leave null guarded pointers behind, which are dropped
    // here before the search.
    openWindows().removeAll(nullptr);
    const QString id = identifier(canvas);
    for (const QPointer<QWidget>& window : openWindows())
        if (window && window->objectName() == id)
            return window;
    return nullptr;
}

QWidget* showLayersWindow(CanvasView& canvas, QWidget* taskWindow, const LayerInspectorHost& host,
                          NotificationCenter& notifications) {
    QWidget* window = layersWindow(&canvas);
    if (!window) {
        window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                          Qt::WindowMaximizeButtonHint);
        window->setObjectName(identifier(&canvas));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(KitServices::current().tr(QStringLiteral("Layers")));
        window->setMinimumSize(300, 360);
        window->resize(360, 620);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LayerInspectorView(canvas, host, notifications, window));
        openWindows().append(window);
    }
    if (host.present || taskWindow) {
        const bool presented = host.present
                                   ? host.present(window)
                                   : EditingAuxiliaryPresentation::present(window, taskWindow, &canvas, true);
        if (!presented) {
            // The window has WA_DeleteOnClose, so closing also disposes of it; the caller gets
            // null instead of a pointer about to dangle.
            window->close();
            return nullptr;
        }
        return window;
    }
    window->show();
    window->raise();
    return window;
}

} // namespace zavo
