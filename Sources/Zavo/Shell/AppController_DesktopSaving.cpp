// Stickers from image files for the desktop session.
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppController.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/DesktopPins.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

namespace zavo {

namespace {

// Images larger than this once decoded are refused: a small file may unpack to gigabytes.
constexpr std::int64_t stickerDecodedByteLimit = 512LL * 1024 * 1024;

// What the worker hands back: the encoded bytes, and the pixel size so that the receiver need not
// decode them again.
struct DecodedSticker {
    QByteArray png;
    QSize pixels;
};

} // namespace

void addDesktopSticker(AppController& app) {
    // The dialog runs inside withModal so that code asking for the modal depth, such as
    // canPresentAuthorizationNotice, knows a panel is open.
    const QString path = ProductNativeModalPresentation::withModal(nullptr, [&] {
        QFileDialog dialog(nullptr, app.localizer().string(QStringLiteral("Add sticker…")));
        dialog.setFileMode(QFileDialog::ExistingFile);
        QStringList patterns;
        // The patterns follow the image formats Qt can read at run time: png and jpg would give
        // the filter "*.png *.jpg".
        for (const QByteArray& suffix : QImageReader::supportedImageFormats())
            patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
        dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    });
    if (!path.isEmpty())
        addDesktopStickerFile(app, path);
}

// Also usable without the dialog, for a path that is already known. With no target it returns
// before an operation begins, so no progress is shown.
void addDesktopStickerFile(AppController& app, const QString& path) {
    // The target is taken once the panel has closed, so that what the user did meanwhile counts.
    const auto target = app.pins().captureDesktopInsertionTarget();
    if (!target)
        return;
    auto operation = app.operations().beginOperation(
        app.localizer().string(QStringLiteral("Importing image…")), QFileInfo(path).fileName());
    const auto token = operation->cancellation();
    const QPointer<AppController> self(&app);
    ImageWorkQueue::shared().perform<DecodedSticker>(
        token,
        [path] {
            // Loading and encoding both run in the queued work. At four bytes a pixel, an image of
            // 12000 by 12000 needs 576,000,000 bytes and is over the limit of 536,870,912.
            const QImage image = SceneRenderer::loadImage(QUrl::fromLocalFile(path), stickerDecodedByteLimit);
            return DecodedSticker{SceneRenderer::encode(image), image.size()};
        },
        &app,
        [self, token, operation, target = *target](AsyncResult<DecodedSticker> result) {
            // A cancelled import stays silent unless its commit had already started; from then on
            // a failure is shown.
            const auto report = [self, token](const std::exception_ptr& error) {
                if (self && (token->hasStartedCommit() || !token->isCancelled()))
                    self->error(error);
            };
            // The operation is finished even when the application object is gone, in which case
            // report does nothing.
            if (!self || result.error()) {
                if (result.error())
                    report(result.error());
                operation->finish();
                return;
            }
            const DecodedSticker& sticker = result.get();
            // No region capture belongs to a sticker from a file, hence the empty id. The pixel
            // size is used as the sticker's width and height.
            self->pins().pinEncodedImage(sticker.png, sticker.pixels.width(), sticker.pixels.height(), target,
                                         token, std::nullopt,
                                         [report, operation](bool, std::exception_ptr error) {
                                             if (error)
                                                 report(error);
                                             // Finished here and not after the call, so the
                                             // progress lasts until the pinning has reported, with
                                             // or without an error.
                                             operation->finish();
                                         });
        });
}

} // namespace zavo
