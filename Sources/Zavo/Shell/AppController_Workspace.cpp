#include "Shell/AppController.h"
#include "Shell/WorkspaceWindow.h"

namespace zavo {

void AppController::showHome() {
    homePresentationEpoch_ = QUuid::createUuid();
    if (!home_) {
        home_ = new WorkspaceWindow(*localizer_);
        home_->setOpenedFiles(openedFiles_);
        registerTaskWindow(home_);
    }
    if (!services_.showsWindows)
        return;
    home_->show();
    home_->raise();
    home_->activateWindow();
}

WorkspaceWindow* AppController::home() const {
    return home_.data();
}

void AppController::refreshLanguage() {
    setupMenu();
    if (home_)
        home_->retranslate();
    refreshLibraryLanguage();
}

} // namespace zavo
