/*
 * Opens a top-level window around a pixel inspection workspace and tracks it through one guarded
 * pointer. Showing an image closes the tracked window first, then builds and centres a new one,
 * and either hands it to the auxiliary presentation or raises it alone. The window's close event
 * comes back through the event filter, which lets go of the workspace and the pointer.
 */
#include "Inspectors/ImageInspectorController.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Kit/KitServices.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace zavo {

ImageInspectorController::ImageInspectorController(NotificationCenter& notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {}

// The window has no parent widget, so the controller deletes it here; the guarded pointer is null
// if it has already gone.
ImageInspectorController::~ImageInspectorController() {
    if (window_)
        delete window_.data();
}

PixelInspectorWorkspace* ImageInspectorController::workspace() const {
    return window_ ? window_->findChild<PixelInspectorWorkspace*>() : nullptr;
}

void ImageInspectorController::show(const QImage& image, CanvasView* canvas, QWidget* sourceWindow) {
    if (window_)
        window_->close();

    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMaximizeButtonHint);
    window->setObjectName(QStringLiteral("pixel-inspector-window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(KitServices::current().tr(QStringLiteral("Magnifier and color picker")));
    window->setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new PixelInspectorWorkspace(image, notifications_, writer, window);
    layout->addWidget(content);
    window->resize(windowWidth, windowHeight);
    content->localize();
    window->installEventFilter(this);
    window_ = window;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }

    if (sourceWindow) {
        EditingAuxiliaryPresentation::Companions others;
        if (companions) {
            // The canvas is held weakly and the callback copied, so the list can be asked for
            // later: it is empty once the canvas is gone and does not reach back into the
            // controller.
            const QPointer<CanvasView> weak(canvas);
            const auto list = companions;
            others = [weak, list] {
                return weak ? list(weak) : QList<QWidget*>();
            };
        }
        if (!EditingAuxiliaryPresentation::present(window, sourceWindow, canvas, false, others))
            window->close();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool ImageInspectorController::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the window handles it, and only the tracked window counts.
    if (event->type() == QEvent::Close && watched == window_.data())
        windowWillClose(window_);
    return QObject::eventFilter(watched, event);
}

void ImageInspectorController::windowWillClose(QWidget* window) {
    if (window != window_.data())
        return;
    // The workspace holds the image; release it with the window rather than when the window is deleted.
    if (PixelInspectorWorkspace* content = workspace())
        content->deleteLater();
    window_ = nullptr;
}

} // namespace zavo
