#pragma once

#include "Document/Scene.h"
#include "Foundation/OperationCancellation.h"
#include "Output/ImageOutputOptions.h"

#include <QImage>
#include <QObject>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class OperationProgress;

// What a copy needs of the system pasteboard.
class CopyPasteboard {
public:
    virtual ~CopyPasteboard() = default;
    // Counts every change of the pasteboard, ours included.
    virtual std::int64_t changeCount() const = 0;
    // Replaces the contents by one PNG item in one step; false when the pasteboard refused them, in
    // which case the previous contents stay.
    virtual bool writePng(const QByteArray& png) = 0;
};

// Where short messages go (the application's toast panel).
class ToastSink {
public:
    virtual ~ToastSink() = default;
    virtual void toast(const QString& message) = 0;
    // An "Unable to complete" alert with the error's message.
    virtual void error(const std::exception_ptr& error) = 0;
};

// The identity of one copy: it still owns the pasteboard while it is the current copy and nothing
// else wrote the pasteboard since it began.
struct ClipboardCopyOwnership {
    QUuid id;
    std::int64_t changeCount = 0;
};

// The copies of the program: the newest one alone may reach the pasteboard. Render and encode run on
// the image work queue; every decision after a wait is taken on the main thread.
class ClipboardCopier : public QObject {
    Q_OBJECT
public:
    enum class HistoryOutcome { saved, paused, failed };
    // Hands a copied PNG to the clipboard history, which answers once (at once or later).
    using HistorySink = std::function<void(const QByteArray&, std::function<void(HistoryOutcome)>)>;

    ClipboardCopier(CopyPasteboard& pasteboard, ToastSink& toasts, HistorySink history = nullptr,
                    QObject* parent = nullptr);

    const QUuid& clipboardID() const { return clipboardID_; }
    // Hosts renew it when they end or pause a task whose copy is still current.
    void renewClipboardID() { clipboardID_ = QUuid::createUuid(); }
    // A new identity that becomes the current copy.
    ClipboardCopyOwnership beginOwnership();
    bool holds(const ClipboardCopyOwnership& ownership) const;

    struct Callbacks {
        std::function<void(const std::shared_ptr<OperationCancellation>&)> onBegin;
        std::function<void()> onFinish;
        std::function<void()> onCopied;
    };
    // Copies `base` with `scene` rendered by `options` as PNG, whatever format the options name.
    void copyComposite(const QImage& base, const Scene& scene, Size size, const ImageOutputOptions& options,
                       std::optional<ClipboardCopyOwnership> ownership, Callbacks callbacks = {});
    // Runs `work` (any thread) for the PNG bytes, then commits them while the ownership holds.
    void prepareClipboard(std::optional<ClipboardCopyOwnership> ownership, Callbacks callbacks,
                          std::function<QByteArray()> work);
    // Writes the bytes as the only pasteboard item, reports it and hands them to the history.
    bool commitClipboard(const QByteArray& png);
    // Begins the visible operation of one copy ("Copying image…"); its cancellation is the copy's.
    // Left empty, a copy runs under a token of its own without an operation.
    std::function<std::shared_ptr<OperationProgress>()> beginOperation;

private:
    CopyPasteboard& pasteboard_;
    ToastSink& toasts_;
    HistorySink history_;
    QUuid clipboardID_ = QUuid::createUuid();
};

} // namespace zavo
