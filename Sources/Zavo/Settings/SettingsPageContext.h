#pragma once

#include "Settings/SettingsServices.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>

namespace zavo {

// What every settings page shares with the others: the stores, the window that shows the page, the way
// to report, and the editing rule that protects text being typed. The controller owns one for its life;
// pages hold it by reference and call nothing else of the controller.
class SettingsPageContext {
public:
    static constexpr const char* composingMessage = "Finish composing text first";

    explicit SettingsPageContext(const SettingsServices& services);

    DefaultsStore& defaults() const { return *defaults_; }
    NotificationCenter* center() const { return center_; }
    Localizer& localizer() const { return *localizer_; }
    HotKeyManager& hotkeys() const { return *hotkeys_; }

    QWidget* window() const { return window_; }
    void setWindow(QWidget* window) { window_ = window; }

    QString tr(const QString& key) const;
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt) const;
    void report(std::exception_ptr failure) const;
    // Posts the notification `name` without an object.
    void post(const char* name) const;
    // Commits the field being edited; false (with a toast) while an input method composes.
    bool finishEditing() const;
    // After a change that may have sent the window behind another, it comes back in front.
    void bringWindowForward() const;

private:
    DefaultsStore* defaults_;
    NotificationCenter* center_;
    Localizer* localizer_;
    HotKeyManager* hotkeys_;
    std::function<void(const QString&, std::optional<TransientToastContent::Kind>)> toast_;
    std::function<void(std::exception_ptr)> error_;
    QPointer<QWidget> window_;
};

} // namespace zavo
