#include "Clipboard/ClipboardHistoryService.h"
#include "Clipboard/ClipboardHistoryServiceTexts.h"
#include "Foundation/Sha256.h"
#include "Pasteboard/SystemPasteboard.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThreadPool>

Q_LOGGING_CATEGORY(clipboardLog, "zavo.clipboard", QtInfoMsg)

namespace zavo {

namespace {

using clipboardServiceTexts::pausedMessage;

} // namespace

// ---- Capture

void ClipboardHistoryService::ownerChanged() {
    // The window system tells of a new owner at once: looking then, rather than at the next tick, saves
    // up to a whole interval; the tick stays for what arrives untold. An early look restarts the interval
    // and the next owner change within it waits for the tick that ends it, so looks stay an interval
    // apart and the copies made between two looks yield one record, of what is there at the second.
    // The ticks themselves do not count: each one would otherwise hold the next owner back.
    if (!started_)
        return;
    const Date now = this->now();
    if (earlyLook_) {
        const double since = now.sinceReferenceDate - earlyLook_->sinceReferenceDate;
        if (since >= 0 && since < pollIntervalMilliseconds / 1000.0)
            return;
    }
    earlyLook_ = now;
    if (timer_)
        timer_->start();
    QTimer::singleShot(0, this, &ClipboardHistoryService::poll);
}

void ClipboardHistoryService::poll() {
    preferencesChangedIfNeeded();
    refreshAccessStatus();
    if (!loaded_ || busy_ || reading_)
        return;
    if (trashRetentionDays() > 0 &&
        (!lastTrashSweep_ ||
         now().sinceReferenceDate - lastTrashSweep_->sinceReferenceDate >= trashSweepSeconds)) {
        lastTrashSweep_ = now();
        if (trashRetentionDays() >= 1)
            emptyExpiredTrash();
        return;
    }
    if (!recordingEnabled() || privacyPaused() || !permitsMonitoring(accessStatus_))
        return;
    const std::int64_t count = pasteboard_.changeCount();
    if (count != lastChange_) {
        lastChange_ = count;
        capture(false);
    }
}

void ClipboardHistoryService::saveCurrentClipboard() {
    if (busy_ || reading_)
        return;
    if (privacyPaused()) {
        fail(QString::fromLatin1(pausedMessage));
        return;
    }
    lastChange_ = pasteboard_.changeCount();
    capture(true);
}

bool ClipboardHistoryService::concealed() const {
    const QStringList formats = pasteboard_.formats();
    for (const QString& marker : markerFormats())
        if (formats.contains(marker))
            return true;
    const QString hint = QString::fromLatin1(secretHintFormat);
    if (!formats.contains(hint))
        return false;
    const std::optional<QByteArray> value = pasteboard_.data(hint);
    return value && value->trimmed() == "secret";
}

void ClipboardHistoryService::capture(bool manual) {
    refreshAccessStatus();
    if (!permitsMonitoring(accessStatus_)) {
        if (manual)
            fail(QStringLiteral("The clipboard of this desktop session cannot be read, so content from other "
                                "apps is not recorded."));
        return;
    }
    if (concealed()) {
        if (manual)
            fail(QStringLiteral("This clipboard content is marked private or temporary and was not saved."));
        return;
    }
    QElapsedTimer reading;
    reading.start();
    const std::int64_t before = pasteboard_.changeCount();
    const QUuid generation = generation_;
    const QStringList offered = pasteboard_.formats();
    QStringList images;
    for (const char* format : {"image/png", "image/tiff"})
        if (offered.contains(QString::fromLatin1(format)))
            images.append(QString::fromLatin1(format));
    const qint64 askingNs = reading.nsecsElapsed();
    // The store names each image by its digest: its library loads while the image comes in, not after.
    if (!images.isEmpty())
        QThreadPool::globalInstance()->start([] {
            try {
                Sha256::load();
            } catch (const std::exception&) {
                // The store's digest reports it.
            }
        });
    reading_ = true;
    QPointer<ClipboardHistoryService> self(this);
    readOfferedImage(images, [self, manual, before, generation, reading,
                              askingNs](std::optional<QByteArray> image) {
        if (!self)
            return;
        self->reading_ = false;
        // Stopped, paused or switched off while the bytes came in: what they were is no longer wanted.
        if (self->generation_ != generation)
            return;
        QElapsedTimer here;
        here.start();
        std::optional<QString> text;
        if (!image)
            text = self->pasteboard_.text();
        // The benchmark of recording a large image reads this: the transfer itself runs on a worker
        // thread where the platform allows, the rest of the work off this thread.
        qCDebug(clipboardLog).noquote()
            << QStringLiteral("read %1 bytes from the clipboard in %2 ms on the main thread, %3 ms in all")
                   .arg(image  ? image->size()
                        : text ? text->size()
                               : 0)
                   .arg((askingNs + here.nsecsElapsed()) / 1e6, 0, 'f', 1)
                   .arg(reading.nsecsElapsed() / 1e6, 0, 'f', 1);
        self->record(manual, before, std::move(image), std::move(text));
    });
}

void ClipboardHistoryService::readOfferedImage(QStringList formats,
                                               std::function<void(std::optional<QByteArray>)> done) {
    if (formats.isEmpty()) {
        done(std::nullopt);
        return;
    }
    const QString format = formats.takeFirst();
    QPointer<ClipboardHistoryService> self(this);
    // Reading stops just past the largest image accepted: the rest would be refused anyway.
    pasteboard_.readData(format, largestImageBytes, this,
                         [self, formats, done](std::optional<QByteArray> image) {
                             if (image || !self)
                                 done(std::move(image));
                             else
                                 self->readOfferedImage(formats, done);
                         });
}

} // namespace zavo
