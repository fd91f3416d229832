#pragma once

#include "Shell/Peer.h"

#include <QString>

namespace zavo {

class AppPresentation;
class DocumentRegistry;
class Localizer;
class WorkspaceController;
struct AppServices;

// The Help menu's commands: the about box, the quick start and the practice canvas. Owned by the
// application object.
class HelpCommands {
public:
    HelpCommands(DocumentRegistry& documents, const Localizer& localizer, Peer<AppPresentation> presentation,
                 Peer<WorkspaceController> workspace, const AppServices& services);

    void about();
    void quickStart();
    // The quick-start file for the interface language, under `folder`.
    static QString quickStartPath(const QString& folder, const QString& language);
    // Opens the practice canvas as a document of its own, always brought forward.
    void openPractice();
    bool practiceOpened() const { return practiceOpened_; }

private:
    // Through the services' alert where tests or the shell installed one, else a modal message box.
    void inform(const QString& message, const QString& informative);
    DocumentRegistry& documents_;
    const Localizer& localizer_;
    Peer<AppPresentation> presentation_;
    Peer<WorkspaceController> workspace_;
    const AppServices& services_;
    bool practiceOpened_ = false;
};

} // namespace zavo
