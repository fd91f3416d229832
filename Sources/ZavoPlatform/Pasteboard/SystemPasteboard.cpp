#include "Pasteboard/SystemPasteboard.h"

#include "Pasteboard/X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

namespace zavo::platform {

namespace {

const QMimeData* currentContents() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

// Hands `contents` over as the whole new selection; on X11 the selection may be refused, and the
// previous owner then keeps it and its contents.
bool setContents(QMimeData* contents) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        delete contents;
        return false;
    }
    clipboard->setMimeData(contents, QClipboard::Clipboard);
    return clipboard->mimeData(QClipboard::Clipboard) == contents;
}

} // namespace

SystemPasteboard::SystemPasteboard(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) {
                ++changeCount_;
                emit changed();
            }
        });
}

bool SystemPasteboard::looksLikePng(const QByteArray& bytes) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return bytes.size() > signature.size() && bytes.startsWith(signature);
}

QStringList SystemPasteboard::formats() const {
    const QMimeData* contents = currentContents();
    return contents ? contents->formats() : QStringList();
}

std::optional<QByteArray> SystemPasteboard::data(const QString& format) const {
    const QMimeData* contents = currentContents();
    if (!contents || !contents->hasFormat(format))
        return std::nullopt;
    return contents->data(format);
}

void SystemPasteboard::readData(const QString& format, qsizetype limit, QObject* context,
                                std::function<void(std::optional<QByteArray>)> done) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool x11 = qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Our own contents are at hand, and our own main thread would have to serve a request for them.
    if (!x11 || !clipboard || clipboard->ownsClipboard()) {
        done(data(format));
        return;
    }
    // The reply goes through the application object, which outlives the worker: the pool is drained
    // before it goes. `context` is only looked at on this thread.
    QThreadPool::globalInstance()->start([self = QPointer<const SystemPasteboard>(this),
                                          receiver = QPointer<QObject>(context), target = format.toUtf8(),
                                          format, limit, done = std::move(done)]() mutable {
        X11SelectionReader::Result read = X11SelectionReader::read({}, "CLIPBOARD", target, limit);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), receiver = std::move(receiver), format = std::move(format),
             done = std::move(done), read = std::move(read)]() mutable {
                if (!receiver)
                    return;
                if (!read.connected)
                    read.data = self ? self->data(format) : std::nullopt;
                done(std::move(read.data));
            },
            Qt::QueuedConnection);
    });
}

std::optional<QString> SystemPasteboard::text() const {
    const QMimeData* contents = currentContents();
    if (!contents || !contents->hasText())
        return std::nullopt;
    return contents->text();
}

bool SystemPasteboard::writePng(const QByteArray& png) {
    if (!QGuiApplication::clipboard() || !looksLikePng(png))
        return false;
    auto* contents = new QMimeData;
    contents->setData(QStringLiteral("image/png"), png);
    if (!contents->hasFormat(QStringLiteral("image/png"))) {
        delete contents;
        return false;
    }
    return setContents(contents);
}

bool SystemPasteboard::writeText(const QString& text) {
    auto* contents = new QMimeData;
    contents->setText(text);
    return setContents(contents);
}

} // namespace zavo::platform
