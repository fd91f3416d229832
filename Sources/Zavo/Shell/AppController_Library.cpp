/*
 * Keeps two library windows, one for screenshots and one for drafts, each built on first request
 * and brought forward again afterwards. Both windows share the one host that libraryHost() creates
 * on demand.
 */
#include "Library/CaptureLibraryController.h"
#include "Localization/Localizer.h"
#include "Shell/AppController.h"
#include "Shell/AppLibraryHost.h"

#include <QApplication>

namespace zavo {

namespace {

void present(CaptureLibraryController& library) {
    library.showWindow();
    QApplication::setActiveWindow(&library);
}

} // namespace

CaptureLibraryHost& AppController::libraryHost() {
    if (!libraryHost_)
        libraryHost_ = std::make_unique<AppLibraryHost>(*this);
    return *libraryHost_;
}

void AppController::showHistory() {
    // The guarded pointer reads null before the first request and again once the window is
    // destroyed, so either case builds a new window here.
    if (!screenshotLibrary_)
        screenshotLibrary_ = new CaptureLibraryController(libraryHost(), CaptureLibraryKind::screenshots);
    present(*screenshotLibrary_);
}

void AppController::recoverDrafts() {
    if (!draftLibrary_)
        draftLibrary_ = new CaptureLibraryController(libraryHost(), CaptureLibraryKind::drafts);
    present(*draftLibrary_);
}

CaptureLibraryController* AppController::screenshotLibrary() const {
    return screenshotLibrary_;
}

CaptureLibraryController* AppController::draftLibrary() const {
    return draftLibrary_;
}

void AppController::refreshLibraryLanguage() {
    // A window not yet requested is skipped, so a language change creates neither library.
    for (CaptureLibraryController* library : {screenshotLibrary_.data(), draftLibrary_.data()})
        if (library)
            library->refreshLanguage();
}

} // namespace zavo
