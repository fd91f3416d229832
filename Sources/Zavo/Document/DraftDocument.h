#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "History/CanvasHistoryPersistence.h"

#include <QImage>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>

namespace zavo {

class DesktopHistoryArchive;

// What a draft of one open image document holds, copied on the main thread so that the storage queue
// can encode it while the user keeps editing.
struct DraftDocumentContent {
    // The committed scene and any text still being typed.
    Scene scene;
    QImage base;
    Size size;
    QUuid revision;
    CanvasHistoryPersistence persistence;
    // The archived desktop the document shows a display of, as it would be saved now.
    std::shared_ptr<const DesktopHistoryArchive> archive;
};

// One open image document as draft autosave sees it, in the order documents are visited.
struct DraftDocument {
    QUuid id;
    // Unsaved changes, and no past action (or archived history group) being edited.
    bool eligible = false;
    // Set when the document's history could not be restored: its draft would lose that history.
    std::exception_ptr historyRestorationError;
    // Main thread; may throw (an archived history that cannot be made, for instance).
    std::function<DraftDocumentContent()> capture;
    // Commits the text being typed; false when it cannot be finished now (an input method composes).
    std::function<bool()> finishText;
};

} // namespace zavo
