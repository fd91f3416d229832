#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QInputMethodEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace zavo {

WorkspaceWindow::WorkspaceWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspace-window"));
    setWindowTitle(QStringLiteral("Zavo"));
    setMinimumSize(baseMinimumSize);
    resize(500, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Input-method events go straight to the focused field, so they are watched program-wide.
    qApp->installEventFilter(this);
    // Ctrl+Q belongs to the main menu's Quit, which reviews unsaved work first.
}

void WorkspaceWindow::setPage(QWidget* page) {
    if (page_ == page)
        return;
    if (page_) {
        layout()->removeWidget(page_);
        page_->hide();
        // Out of the window at once, so nothing finds the old page; deleted later, because the button
        // that switched pages may still be running inside it.
        page_->setParent(nullptr);
        page_->deleteLater();
    }
    page_ = page;
    if (page_)
        layout()->addWidget(page_);
}

bool WorkspaceWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The layout has just been brought up to date with the page's needs (it runs before the window).
    if (event->type() == QEvent::LayoutRequest && layout()) {
        const QSize needed = layout()->totalMinimumSize().expandedTo(baseMinimumSize);
        if (needed != minimumSize())
            setMinimumSize(needed);
    }
    return handled;
}

void WorkspaceWindow::closeEvent(QCloseEvent* event) {
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void WorkspaceWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Shown again, the window comes back where the user left it: without a position of its own the
    // window manager would place it anew each time.
    if (!event->spontaneous() && !isMinimized())
        move(pos());
}

} // namespace zavo

namespace zavo {

bool WorkspaceWindow::hasMarkedText() const {
    return composing_ && composing_ == focusWidget();
}

bool WorkspaceWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            if (composing)
                composing_ = widget;
            else if (composing_ == widget)
                composing_ = nullptr;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavo
