/*
 * Opens the screenshot and draft windows on demand and brings the existing one forward on later
 * calls. Both are built over the same host and tracked by QPointer, so a window deleted elsewhere
 * reads as null and is built again at the next request.
 */
#include "Shell/CaptureLibraries.h"

#include "Library/CaptureLibraryController.h"
#include "Library/CaptureLibraryHost.h"

#include <QApplication>

namespace zavo {

namespace {

void present(CaptureLibraryController& library) {
    library.showWindow();
    QApplication::setActiveWindow(&library);
}

} // namespace

CaptureLibraries::CaptureLibraries(std::unique_ptr<CaptureLibraryHost> host) : host_(std::move(host)) {}

CaptureLibraries::~CaptureLibraries() {
    // This body runs before `host_` is destroyed, so both windows go while the host they were
    // given still exists.
    delete screenshotLibrary_.data();
    delete draftLibrary_.data();
}

void CaptureLibraries::showHistory() {
    if (!screenshotLibrary_)
        screenshotLibrary_ = new CaptureLibraryController(*host_, CaptureLibraryKind::screenshots);
    present(*screenshotLibrary_);
}

void CaptureLibraries::recoverDrafts() {
    if (!draftLibrary_)
        draftLibrary_ = new CaptureLibraryController(*host_, CaptureLibraryKind::drafts);
    present(*draftLibrary_);
}

CaptureLibraryController* CaptureLibraries::screenshotLibrary() const {
    return screenshotLibrary_;
}

CaptureLibraryController* CaptureLibraries::draftLibrary() const {
    return draftLibrary_;
}

void CaptureLibraries::refreshLanguage() {
    // A library without a window is skipped, not created.
    for (CaptureLibraryController* library : {screenshotLibrary_.data(), draftLibrary_.data()})
        if (library)
            library->refreshLanguage();
}

} // namespace zavo
