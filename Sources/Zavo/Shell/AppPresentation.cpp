/*
 * Turns failures and short notices into what the user sees. A failure arrives as an exception
 * pointer, is sorted by its type into a localized text, and ends in alert, which hands it to an
 * installed handler or shows a modal box. Both reporting methods drop empty and cancelled failures
 * before they look at the exception, and a failed project save takes the general path unless its
 * kind calls for its own wording. The constructor also starts tracking which window last held the
 * keyboard, state that mainWindow reads while a menu or a passive panel is active.
 */
#include "Shell/AppPresentation.h"

#include "Foundation/CoreError.h"
#include "Foundation/EnumNames.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageOutputError.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppMenus.h"
#include "Shell/AppServices.h"
#include "Shell/AppSessions.h"
#include "Shell/TaskRegistry.h"
#include "Workspace/WorkspaceController.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWindow>
#include <cerrno>

Q_LOGGING_CATEGORY(alertLog, "zavo.alert")

namespace zavo {

namespace {

// A kind without a case leaves the switch and yields the error's own message, which is not passed
// through the localizer.
QString imageOutputMessage(const ImageOutputError& failure, const Localizer& localizer) {
    switch (failure.kind()) {
    case ImageOutputError::Kind::unsupportedFormat:
        // The format name is appended after the lookup, so one translated sentence serves every
        // format; a format named "png" adds " (PNG)".
        return localizer.string(QStringLiteral(
                   "This computer cannot encode the selected image format. Choose another format.")) +
               QStringLiteral(" (") + QString::fromLatin1(toString(failure.format())).toUpper() +
               QLatin1Char(')');
    case ImageOutputError::Kind::invalidQuality:
        return localizer.string(QStringLiteral("Image quality must be between 1 and 100 percent."));
    case ImageOutputError::Kind::invalidDimensions:
        return localizer.string(
            QStringLiteral("Enter valid output pixel dimensions within the image safety limits."));
    }
    return QString::fromStdString(failure.message());
}

// Works like imageOutputMessage: values that vary are joined on after translation, and a kind
// without a case falls back to the error's own message, untranslated.
QString coreMessage(const CoreError& failure, const Localizer& localizer) {
    using Kind = CoreError::Kind;
    switch (failure.kind()) {
    case Kind::unsupportedFrames:
        // The error's number follows in parentheses, so a value of 3 ends the text with " (3)".
        return localizer.string(QStringLiteral(
                   "Multiple frames or pages are not supported. Export a single image first.")) +
               QStringLiteral(" (") + QString::number(failure.number()) + QLatin1Char(')');
    case Kind::invalidProject:
        return localizer.string(QStringLiteral("The project is damaged or unsupported."));
    case Kind::futureVersion:
        return localizer.string(QStringLiteral("This project needs a newer version of Zavo."));
    case Kind::conflict:
        // Here the error's text is treated as a path and only its last component is shown, on a
        // line of its own: "/work/a/plan" appears as "plan".
        return localizer.string(QStringLiteral(
                   "The original project changed externally. Your work was saved in a conflict copy:")) +
               QLatin1Char('\n') + QFileInfo(QString::fromStdString(failure.text())).fileName();
    case Kind::invalidImage:
        return localizer.string(QStringLiteral("This image could not be decoded."));
    case Kind::tooLarge:
        return localizer.string(
            QStringLiteral("This image exceeds the safety limit (100 million pixels or 512 MB decoded)."));
    case Kind::encoding:
        return localizer.string(QStringLiteral("The image could not be encoded. No output was committed."));
    case Kind::destinationChanged:
        return localizer.string(
            QStringLiteral("The project destination folder changed. Choose the destination again."));
    case Kind::protectedBackup:
        return localizer.string(QStringLiteral(
            "An existing project backup could not be safely replaced. Move it aside and try again."));
    case Kind::unsupportedProjectVolume:
        return localizer.string(QStringLiteral(
            "This volume cannot safely replace a project package. Choose another destination."));
    }
    return QString::fromStdString(failure.message());
}

} // namespace

// Members are initialized in the order the class declares them, so localizer_ must stay declared
// before toasts_, whose presenter is built from it.
AppPresentation::AppPresentation(AppHost& host, AppSessions& sessions, TaskRegistry& tasks,
                                 Peer<AppMenus> menus, Peer<WorkspaceController> workspace,
                                 Peer<AppCapture> capture, const Localizer& localizer,
                                 const AppServices& services)
    : host_(host), sessions_(sessions), tasks_(tasks), menus_(menus), workspace_(workspace),
      capture_(capture), services_(services), localizer_(localizer),
      toasts_(std::make_unique<ToastPresenter>(localizer_, services.toast)) {
    // This class is not a QObject, so focusWatch_ serves as the connection's context. It is the
    // last member declared and therefore destroyed first, which ends the connection before
    // lastKeyWindow_ goes away.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &focusWatch_, [this](QWindow* focus) {
        // A popup or a window that refuses focus leaves lastKeyWindow_ untouched, so mainWindow
        // can still name the window the user was in before it opened.
        if (focus && passesKeyboardOn(focus->flags()))
            return;
        lastKeyWindow_ = nullptr;
        // The signal reports a QWindow, while the rest of the class works with widgets, so the
        // top-level widget owning that handle is looked up.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowHandle() == focus)
                lastKeyWindow_ = window;
    });
}

AppPresentation::~AppPresentation() = default;

void AppPresentation::toast(const QString& message, std::optional<TransientToastContent::Kind> kind) {
    toasts_->show(message, kind);
}

// The failure must hold an exception, since rethrowing a null pointer is undefined; error checks
// this before calling. Rethrowing is how the stored type is recovered, and the specific handlers
// must stay ahead of the std::exception one, as the first match wins.
QString AppPresentation::localizedError(const std::exception_ptr& failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const ImageOutputError& output) {
        return imageOutputMessage(output, localizer_);
    } catch (const CoreError& core) {
        return coreMessage(core, localizer_);
    } catch (const PlatformError& platform) {
        // The system's own wording ("Permission denied") names neither the cause nor the remedy.
        if (platform.isPosix(EACCES) || platform.isPosix(EPERM))
            return localizer_.string(QString::fromLatin1(permissionDenied));
        // The exception's text itself is the lookup key here, so changing the wording where it is
        // thrown also changes which translation is found.
        return localizer_.string(QString::fromUtf8(platform.what()));
    } catch (const std::exception& other) {
        return localizer_.string(QString::fromUtf8(other.what()));
    } catch (...) {
        return localizer_.string(QStringLiteral("Unable to complete"));
    }
}

void AppPresentation::error(const std::exception_ptr& failure, const QString& subject) {
    if (!failure || isCancellation(failure))
        return;
    // With a subject, the file name comes first, then a blank line, then the reason.
    const QString informative = subject.isEmpty()
                                    ? localizedError(failure)
                                    : subject + QStringLiteral("\n\n") + localizedError(failure);
    alert(localizer_.string(QStringLiteral("Unable to complete")), informative);
}

void AppPresentation::projectSaveError(const std::exception_ptr& failure) {
    if (!failure || isCancellation(failure))
        return;
    // Only a save refused by its own check of the history would call the user's project damaged; every
    // other failure already says what went wrong (a conflict even says where the work went).
    bool refusedByCheck = false;
    // Rethrown only to read the kind. The empty catch-all keeps any other exception from escaping
    // and leaves the flag false, so that failure goes on to error.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreError& core) {
        refusedByCheck = core.kind() == CoreError::Kind::invalidProject;
    } catch (...) {
    }
    if (!refusedByCheck) {
        error(failure);
        return;
    }
    alert(localizer_.string(
              QStringLiteral("The project was not saved. Your edits are still open in this window.")),
          localizer_.string(
              QStringLiteral("Its editing history could not be verified, so nothing was written.")));
}

void AppPresentation::alert(const QString& message, const QString& informative) {
    // An installed handler replaces everything below: no log line is written and no box opens.
    if (services_.alert) {
        services_.alert(message, informative);
        return;
    }
    // Its words in the log as well: a report of what the user saw, and what a test of a whole road reads.
    qCInfo(alertLog).noquote() << "alert" << message << "|" << QString(informative).replace('\n', ' ');
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Zavo"), message);
    box.setInformativeText(informative);
    QPushButton* ok = box.addButton(localizer_.string(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // The lambda refers to the box on this stack frame, so it has to run before alert returns;
    // exec itself blocks until the user dismisses the box.
    ProductNativeModalPresentation::withModal(&box, [&] { return box.exec(); });
}

} // namespace zavo
