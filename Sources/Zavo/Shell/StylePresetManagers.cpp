/*
 * Loads the user's style presets and opens their manager windows. No list of windows is kept: a
 * window's object name encodes the address of its source window, and a later request finds it by
 * searching the application's top-level widgets. New and found windows go through the same
 * presentation step, and read failures are told through the presentation peer.
 */
#include "Shell/StylePresetManagers.h"

#include "Editing/StylePreferencesStore.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Preferences/UserDefaults.h"
#include "Presets/StylePresetsWindow.h"
#include "Shell/AppHost.h"
#include "Shell/AppPresentation.h"
#include "Shell/TaskAuxiliaries.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QPointer>

namespace zavo {

std::map<QString, InkStyle> StylePresetManagers::loadPresets() {
    try {
        return StylePreferencesStore(defaults_, StylePreferencesStore::Kind::stylePresets).load();
    } catch (const std::exception&) {
        presentation_->toast(QStringLiteral("Unable to complete"));
        return {};
    }
}

StylePresetsWindow* StylePresetManagers::showStylePresets(QWidget* sourceWindow) {
    QWidget* source = sourceWindow ? sourceWindow : static_cast<QWidget*>(host_.home());
    // The source pointer in hexadecimal makes the key: a source at 0x1f40 gives the prefix
    // followed by 1f40. Requests without a source share the name ending in standalone.
    const QString identifier =
        StylePresetsWindow::identifierPrefix +
        (source ? QString::number(quintptr(source), 16) : QStringLiteral("standalone"));
    // No canvas is passed, so with a null source the window has no owner to stay above and is
    // shown on its own.
    auto present = [this, source](StylePresetsWindow* window) {
        return auxiliaries_->presentTaskAuxiliary(window, nullptr, source, false);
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
    // The window's deletion is deferred, so it can briefly outlive the context; the callbacks test
    // the context before they use the peer.
    const QPointer<QObject> self(&context_);
    const Peer<AppPresentation> presentation = presentation_;
    services.toast = [self, presentation](const QString& key) {
        if (self)
            presentation->toast(key);
    };
    services.error = [self, presentation](const std::exception_ptr& failure) {
        if (self)
            presentation->error(failure);
    };
    StylePresetsWindow* window = nullptr;
    try {
        window = new StylePresetsWindow(defaults_, services);
    } catch (...) {
        presentation_->error(std::current_exception());
        return nullptr;
    }
    window->setObjectName(identifier);
    // Kept when closed and ended with the program or with its source window.
    QObject::connect(&context_, &QObject::destroyed, window, &QObject::deleteLater);
    if (source)
        QObject::connect(source, &QObject::destroyed, window, &QObject::deleteLater);
    if (!present(window)) {
        window->close();
        return window;
    }
    return window;
}

} // namespace zavo
