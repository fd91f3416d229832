#pragma once

#include <QGuiApplication>
#include <QString>
#include <exception>

class QWidget;

namespace zavo {

// What the user's notice needs of the program around it: toasts and error texts, whether a capture or
// another session stands in the way of the startup popup, and the auxiliary presentation of its windows.
class GeneralAdvertisementHost {
public:
    virtual ~GeneralAdvertisementHost() = default;

    virtual void toast(const QString& message) = 0;
    virtual QString localizedError(const std::exception_ptr& failure) = 0;

    // A capture runs (the application's capture identifier is set).
    virtual bool captureRunning() = 0;
    virtual bool longCaptureActive() = 0;
    // The desktop annotation session runs and shows: active, not suspended, not paused, visible.
    virtual bool desktopShowing() = 0;

    // The program is the active application. X11 knows no application-wide hide, so "hidden" is the
    // program hiding its own windows (a capture pause).
    virtual bool applicationActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }
    virtual bool applicationHidden() { return false; }

    // Shows `window` one level above `owner`; false when refused (the window is then not shown).
    virtual bool presentAuxiliary(QWidget* window, QWidget* owner) = 0;
    // Hides `window` and ends its presentation, handing the focus back to its owner when asked.
    virtual void dismissAuxiliary(QWidget* window, bool returnFocus) = 0;
};

} // namespace zavo
