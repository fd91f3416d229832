/*
 * Connects the canvas to the clipboard and to drag and drop. Copy, cut, paste and select all are
 * first offered to the text editor through textEditorAction and act on objects only when it does
 * not take them. Objects and styles are written in pixel units and converted back with the scale
 * of the receiving model. Pictures and files are passed to callbacks, and failures while encoding
 * or decoding are caught here and reported.
 */
#include "Canvas/CanvasPasteboard.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace zavo {
namespace {

const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

// Each copy replaces the whole clipboard with its one format.
void writeAlone(const QString& type, const QByteArray& data) {
    auto* mime = new QMimeData;
    mime->setData(type, data);
    // The clipboard takes ownership of the mime object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Missing mime data, a missing format and an empty entry all give an empty array, which callers
// treat as nothing to paste.
QByteArray readClipboard(const QString& type) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(type) ? mime->data(type) : QByteArray();
}

// A first look at the formats only. A web address passes here although performDrop takes local
// files alone, so the drop itself decides.
bool acceptsDrag(const QMimeData* mime) {
    return mime && (mime->hasUrls() || mime->hasFormat(pngType) || mime->hasFormat(tiffType));
}

} // namespace

void CanvasView::copy() {
    if (textEditorAction(TextAction::copy))
        return;
    if (!model_.selected().isEmpty())
        copySelectedObjects();
    else if (onCopyImage)
        onCopyImage();
}

// A failure is reported and returned as false, which cut relies on to keep the objects.
bool CanvasView::copySelectedObjects() {
    try {
        // With a pixel scale of 2 a length of 10 is written as 20; paste multiplies by 1 / 2 and
        // gets 10 again.
        const Scene pixels = model_.selectionScene().pixelScaled(model_.stylePixelScale());
        writeAlone(CanvasPasteboard::objectType, CanvasPasteboard::encodedSelection(pixels));
        return true;
    } catch (const std::exception& error) {
        reportError(error);
        return false;
    }
}

void CanvasView::cut() {
    if (textEditorAction(TextAction::cut))
        return;
    if (model_.selected().isEmpty())
        return;
    cancelGesture();
    // Objects are deleted only once they are on the clipboard, so a failed copy loses nothing.
    if (copySelectedObjects())
        model_.deleteSelection();
}

void CanvasView::paste() {
    if (textEditorAction(TextAction::paste))
        return;
    if (hasMarkedFieldText()) {
        QApplication::beep();
        return;
    }
    cancelGesture();
    const QByteArray data = readClipboard(CanvasPasteboard::objectType);
    // Copied objects take precedence; without any, the paste is left to the picture callback if
    // one is set.
    if (data.isEmpty()) {
        if (onPasteImage)
            onPasteImage();
        return;
    }
    try {
        const Scene pixels = CanvasPasteboard::decodedSelection(data, logicalSize_);
        model_.insert(pixels.pixelScaled(1 / model_.stylePixelScale()), pasteOffset);
    } catch (const std::exception& error) {
        if (onError)
            reportError(error);
        else
            QApplication::beep();
    }
}

// Takes in visible marks and stickers. Locked ones are included, since only visibility is tested.
void CanvasView::selectAll() {
    if (textEditorAction(TextAction::selectAll))
        return;
    cancelGesture();
    QSet<QUuid> all;
    for (const Mark& mark : model_.scene().marks())
        if (mark.visible)
            all.insert(mark.id);
    for (const Sticker& sticker : model_.scene().stickers())
        if (sticker.visible)
            all.insert(sticker.id);
    model_.setSelected(all);
    update();
    if (onToolChanged)
        onToolChanged();
}

void CanvasView::copyStyle() {
    if (!finishText())
        return;
    try {
        const ObjectStyle style =
            CanvasPasteboard::styleInPixels(model_.selectedStyle(), model_.stylePixelScale());
        writeAlone(CanvasPasteboard::styleType, json::dumpBytes(style.toJson()));
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void CanvasView::pasteStyle() {
    if (!finishText())
        return;
    const QByteArray data = readClipboard(CanvasPasteboard::styleType);
    if (data.isEmpty())
        return;
    try {
        const auto style = CanvasPasteboard::decodedStyle(data, model_.stylePixelScale());
        if (!style)
            return;
        // Comes after decoding, so unusable style data does not cancel a running gesture.
        cancelGesture();
        model_.applyStyle(*style);
        if (onToolChanged)
            onToolChanged();
    } catch (const std::exception& error) {
        reportError(error);
    }
}

// ---- drops

void CanvasView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasView::dropEvent(QDropEvent* event) {
    bool accepted = false;
    try {
        accepted = performDrop(event->mimeData());
    } catch (const std::exception& error) {
        // An exception must not leave a Qt event handler; after the report the drop counts as
        // refused.
        reportError(error);
    }
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Local files win over image data, and PNG over TIFF. A picture dragged with a web address and PNG
// data has no local file, so its PNG bytes are imported. True means that a callback received
// something.
bool CanvasView::performDrop(const QMimeData* mime) {
    if (!mime || !finishText())
        return false;
    cancelGesture();
    QList<QUrl> files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url);
    if (!files.isEmpty() && onImport) {
        onImport(files);
        return true;
    }
    QByteArray image = mime->data(pngType);
    if (image.isEmpty())
        image = mime->data(tiffType);
    if (image.isEmpty() || !onImportImageData)
        return false;
    onImportImageData(image);
    return true;
}

} // namespace zavo
