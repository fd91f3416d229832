/*
 * Counts CLIPBOARD changes through a Qt signal and offers PNG bytes to the clipboard as image/png.
 * A successful writePng() raises the count too, since its own change arrives through the same
 * signal.
 */
#include "SystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zavo::platform {

SystemPasteboard::SystemPasteboard(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++changeCount_;
        });
}

bool SystemPasteboard::looksLikePng(const QByteArray& bytes) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // Strictly longer, so the bare 8-byte signature is refused.
    return bytes.size() > signature.size() && bytes.startsWith(signature);
}

bool SystemPasteboard::writePng(const QByteArray& png) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !looksLikePng(png))
        return false;
    auto* contents = new QMimeData;
    contents->setData(QStringLiteral("image/png"), png);
    if (!contents->hasFormat(QStringLiteral("image/png"))) {
        delete contents;
        return false;
    }
    // The clipboard owns `contents` from here on, so it is only compared by address below and not
    // deleted.
    clipboard->setMimeData(contents, QClipboard::Clipboard);
    // On X11 the selection may be refused; the previous owner then keeps it and its contents.
    return clipboard->mimeData(QClipboard::Clipboard) == contents;
}

} // namespace zavo::platform
