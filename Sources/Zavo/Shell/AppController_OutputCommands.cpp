#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Shell/AppController.h"

#include <QPointer>

namespace zavo {

void AppController::installOutputCommands() {
    QPointer<AppController> self(this);
    // The commands act on the document whose canvas the menu targets; elsewhere they do nothing.
    const auto target = [self]() -> ImageDocument* {
        if (!self)
            return nullptr;
        auto* canvas = qobject_cast<CanvasView*>(self->currentCanvas());
        return canvas ? self->documentOf(*canvas) : nullptr;
    };
    commandHandlers[QStringLiteral("export-image")] = [target] {
        if (ImageDocument* document = target())
            document->exportImage();
    };
    commandHandlers[QStringLiteral("copy-image")] = [target] {
        if (ImageDocument* document = target())
            document->copyImage(false);
    };
}

} // namespace zavo
