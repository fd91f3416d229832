/*
 * Builds a practice document from a generated base image and a translated scene, then hands it to
 * the document registry. If the image cannot be built, the failure goes to error() and nothing is
 * opened.
 */
#include "Document/DocumentRegistry.h"
#include "Foundation/ProgramNames.h"
#include "Localization/Localizer.h"
#include "NotificationCenter.h"
#include "Practice/PracticeCanvas.h"
#include "Shell/AppController.h"
#include "Workspace/WorkspaceController.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(practiceLog, "zavo.practice")

namespace zavo {

void AppController::openPractice() {
    // Set before the image is built, so it stays true even when the opening fails below.
    practiceOpened_ = true;
    qCInfo(practiceLog) << "practice canvas requested";
    LoadedDocument loaded;
    try {
        loaded.image = PracticeCanvas::baseImage();
    } catch (...) {
        error(std::current_exception());
        return;
    }
    const auto translate = [this](const QString& key) {
        return localizer_->string(key);
    };
    loaded.scene = PracticeCanvas::scene(translate);
    loaded.name = translate(QStringLiteral("Practice"));
    // Built here and always brought forward: no background work, no staleness, no recent entry.
    DocumentRegistry::Opening how;
    // When the registry calls this, the empty image window is hidden if the workspace and that
    // window exist.
    how.listed = [this](OpenDocument&) {
        if (workspace_)
            if (QWidget* importWindow = workspace_->emptyImageWindow())
                importWindow->hide();
    };
    documentRegistry_->open(std::move(loaded), how);
}

} // namespace zavo
