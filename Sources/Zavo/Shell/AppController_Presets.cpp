/*
 * Loads the saved style presets and shows the window that manages them, one window per source
 * window. The window is found again among the top-level widgets by its object name, so no separate
 * list is kept.
 */
#include "Editing/StylePreferencesStore.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Presets/StylePresetsWindow.h"
#include "Shell/AppController.h"
#include "UserDefaults.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QPointer>

namespace zavo {

std::map<QString, InkStyle> AppController::loadPresets() {
    try {
        return StylePreferencesStore(*defaults_, StylePreferencesStore::Kind::stylePresets).load();
    } catch (const std::exception&) {
        // A failed load shows a toast and returns an empty map, which the caller cannot tell apart
        // from having no presets.
        toast(QStringLiteral("Unable to complete"));
        return {};
    }
}

StylePresetsWindow* AppController::showStylePresets(QWidget* sourceWindow) {
    QWidget* source = sourceWindow ? sourceWindow : static_cast<QWidget*>(home());
    // The name ends in the source's address in hexadecimal: a source at 0x5a10 gives the prefix
    // plus "5a10", and no source at all gives "standalone".
    const QString identifier =
        StylePresetsWindow::identifierPrefix +
        (source ? QString::number(quintptr(source), 16) : QStringLiteral("standalone"));
    auto present = [this, source](StylePresetsWindow* window) {
        return presentTaskAuxiliary(window, nullptr, source, false);
    };
    // One manager per source window: a second request brings the same one back, as it was.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* existing = qobject_cast<StylePresetsWindow*>(widget);
        if (existing && existing->objectName() == identifier) {
            present(existing);
            return existing;
        }
    }
    StylePresetsWindow::Services services;
    const QPointer<AppController> self(this);
    services.toast = [self](const QString& key) {
        if (self)
            self->toast(key);
    };
    services.error = [self](const std::exception_ptr& failure) {
        if (self)
            self->error(failure);
    };
    StylePresetsWindow* window = nullptr;
    try {
        window = new StylePresetsWindow(*defaults_, services);
    } catch (...) {
        error(std::current_exception());
        return nullptr;
    }
    window->setObjectName(identifier);
    // Kept when closed and ended with the program or with its source window.
    connect(this, &QObject::destroyed, window, &QObject::deleteLater);
    // The name holds an address that a later window may reuse, so a manager must not linger after
    // its source and be matched to a stranger.
    if (source)
        connect(source, &QObject::destroyed, window, &QObject::deleteLater);
    if (!present(window)) {
        // A window that could not be presented is closed but still returned; null means only that
        // construction failed.
        window->close();
        return window;
    }
    return window;
}

} // namespace zavo
