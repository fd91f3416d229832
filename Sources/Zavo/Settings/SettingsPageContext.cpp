/*
 * Forwards what the pages share to the services, and skips translation, toasts, error reports and
 * notifications whose service is absent. Pages call finishEditing() before acting on field
 * contents or opening a dialog.
 */
#include "Settings/SettingsPageContext.h"

#include "Application/NotificationCenter.h"
#include "Localization/Localizer.h"
#include "Settings/SettingsControls.h"

#include <QLineEdit>

namespace zavo {

SettingsPageContext::SettingsPageContext(const SettingsServices& services)
    : defaults_(services.defaults), center_(services.center), localizer_(services.localizer),
      hotkeys_(services.hotkeys), toast_(services.toast), error_(services.error) {}

QString SettingsPageContext::tr(const QString& key) const {
    return localizer_ ? localizer_->string(key) : key;
}

void SettingsPageContext::toast(const QString& message,
                                std::optional<TransientToastContent::Kind> kind) const {
    if (toast_)
        toast_(message, kind);
}

void SettingsPageContext::report(std::exception_ptr failure) const {
    if (error_)
        error_(failure);
}

void SettingsPageContext::post(const char* name) const {
    if (center_)
        center_->post(QString::fromLatin1(name));
}

bool SettingsPageContext::finishEditing() const {
    // Without a window no field can be in editing, so the caller may go on.
    if (!window_)
        return true;
    QWidget* focus = window_->focusWidget();
    // Tested before the focus is cleared, as clearing it would end the unfinished composition.
    if (focus && fieldHasMarkedText(focus)) {
        toast(QString::fromLatin1(composingMessage));
        return false;
    }
    // Giving up the focus commits the field and ends its editing, which validates it first.
    if (focus && qobject_cast<QLineEdit*>(focus))
        focus->clearFocus();
    // True even if the field's validation rejected the text and put another value back.
    return true;
}

void SettingsPageContext::bringWindowForward() const {
    if (window_) {
        window_->raise();
        window_->activateWindow();
    }
}

} // namespace zavo
