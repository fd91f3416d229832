#pragma once

#include "Foundation/ZavoError.h"

#include <QHash>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zavo {

// How long operations run in this program
// ---------------------------------------
// One run of a long operation (decoding, rendering, encoding, exporting, recognising...) gets one
// OperationCancellation, shared by `std::shared_ptr` between the interface that may cancel it and the
// worker that checks it. The worker calls `check()` where stopping early is cheap and wraps the single
// step that makes the result visible (writing the file, inserting into a document, copying to the
// pasteboard) in `commit(...)`; once that step has begun, `cancel()` returns false and the result stands.
//
// Work leaves the caller's thread through a queue (`ImageWorkQueue`, `FileExportQueue`...). The caller
// never blocks: it passes a completion taking an `AsyncResult<T>`, and a `context` object. With a
// context (a main-thread window or controller), the completion is posted to the main thread and dropped
// if the context has been destroyed by then; destroying the context also cancels the token, as when an
// awaiting task is cancelled. Without a context, the completion runs on whichever thread finished.
// A cancelled operation ends with `CancellationError`, which error presenters show nothing for.

class CancellationError : public ZavoError {
public:
    CancellationError() : ZavoError("The operation was cancelled.") {}
};

class OperationCancellation {
public:
    enum class State { preparing, cancelled, committing, committed };

    OperationCancellation() = default;
    OperationCancellation(const OperationCancellation&) = delete;
    OperationCancellation& operator=(const OperationCancellation&) = delete;

    static std::shared_ptr<OperationCancellation> make() { return std::make_shared<OperationCancellation>(); }

    // Throws CancellationError only once cancelled; committing and committed do not throw.
    void check() const;

    // Runs `work` as the step that makes the result visible, unless the operation was cancelled or
    // another commit began first (CancellationError, `work` not run). A throwing `work` hands the token
    // back to `preparing` and its own error is rethrown.
    template <class F> auto commit(F&& work) -> decltype(work()) {
        if (!beginCommit())
            throw CancellationError();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                endCommit(true);
            } else {
                auto value = work();
                endCommit(true);
                return value;
            }
        } catch (...) {
            endCommit(false);
            throw;
        }
    }

    // True when the token is (now or already) cancelled; false once a commit is running or done.
    bool cancel();

    // The callback runs once, on the cancelling thread, outside the token's lock. On a token that is
    // already cancelled it runs at once and nothing is stored.
    QUuid observeCancellation(std::function<void()> callback);
    void removeCancellationObserver(const QUuid& id);

    bool hasStartedCommit() const;
    bool isCancelled() const { return state() == State::cancelled; }
    // A failure of an operation the user cancelled before its visible step began is no news; once that
    // step had begun the failure is reported whatever the token says now.
    bool cancelledBeforeCommit() const;
    State state() const;

    // The two halves of `commit`, for a caller that must hold a lock of its own across the visible
    // step (the export queue). `beginCommit` moves `preparing` to `committing` and reports whether it
    // did; `endCommit` settles a begun commit as `committed` or back to `preparing`.
    bool beginCommit();
    void endCommit(bool succeeded);

    // Number of callbacks still registered; lets owners verify they cleaned up after themselves.
    int observerCount() const;

private:
    mutable std::mutex lock_;
    State state_ = State::preparing;
    bool beganCommit_ = false;
    QHash<QUuid, std::function<void()>> observers_;
};

bool isCancellation(const std::exception_ptr& error);

// The outcome of an asynchronous operation: its value or the error it ended with.
template <class T> class AsyncResult {
public:
    static AsyncResult success(T value) {
        AsyncResult result;
        result.value_ = std::make_shared<T>(std::move(value));
        return result;
    }
    static AsyncResult failure(std::exception_ptr error) {
        AsyncResult result;
        result.error_ = std::move(error);
        return result;
    }
    static AsyncResult cancelled() { return failure(std::make_exception_ptr(CancellationError())); }

    bool hasValue() const { return value_ != nullptr; }
    const std::exception_ptr& error() const { return error_; }
    bool isCancelled() const { return isCancellation(error_); }
    // The value, or the operation's error rethrown.
    const T& get() const {
        if (error_)
            std::rethrow_exception(error_);
        return *value_;
    }

private:
    AsyncResult() = default;
    std::shared_ptr<const T> value_;
    std::exception_ptr error_;
};

template <class T> using Completion = std::function<void(AsyncResult<T>)>;

namespace detail {

// Carries one completion to its caller exactly once, and ties the token to the life of the context.
class ReplyChannel {
public:
    ReplyChannel(QObject* context, const std::shared_ptr<OperationCancellation>& token);
    ~ReplyChannel();
    // Runs `deliver` on the context's thread (dropped if the context is gone) or, without a context,
    // right here. Later calls do nothing.
    void send(std::function<void()> deliver);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace detail

// A completion bound to its context: `finish` delivers the outcome once, as the convention above says.
template <class T> class AsyncReply {
public:
    AsyncReply(QObject* context, const std::shared_ptr<OperationCancellation>& token,
               Completion<T> completion)
        : channel_(context, token), completion_(std::move(completion)) {}

    void finish(AsyncResult<T> result) {
        channel_.send([completion = completion_, result = std::move(result)] {
            if (completion)
                completion(result);
        });
    }

private:
    detail::ReplyChannel channel_;
    Completion<T> completion_;
};

} // namespace zavo
