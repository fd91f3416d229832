#pragma once

#include "Foundation/JobScheduler.h"
#include "Foundation/OperationCancellation.h"

#include <QObject>
#include <functional>
#include <memory>

namespace zavo {

// Heavy image jobs away from the main thread: first in, first out, two at a time, each tied to its
// token. A job cancelled while it waits ends at once without running; a job cancelled while it runs
// finishes its work, and its value or error is replaced by the cancellation error. A token that is
// committing or committed does not count as cancelled.
class ImageWorkQueue {
public:
    ImageWorkQueue() : scheduler_(JobScheduler::make(2)) {}
    ImageWorkQueue(const ImageWorkQueue&) = delete;
    ImageWorkQueue& operator=(const ImageWorkQueue&) = delete;

    // The process-wide queue.
    static ImageWorkQueue& shared();

    // `work` may run on any thread; `completion` receives its outcome as the convention in
    // OperationCancellation.h describes.
    template <class T>
    void perform(const std::shared_ptr<OperationCancellation>& cancellation, std::function<T()> work,
                 QObject* context, Completion<T> completion) {
        auto reply = std::make_shared<AsyncReply<T>>(context, cancellation, std::move(completion));
        scheduler_->submit(
            cancellation,
            [cancellation, work = std::move(work), reply] { reply->finish(runStep(*cancellation, work)); },
            [reply] { reply->finish(AsyncResult<T>::cancelled()); });
    }

    int jobCount() const { return scheduler_->jobCount(); }

private:
    template <class T>
    static AsyncResult<T> runStep(const OperationCancellation& cancellation, const std::function<T()>& work) {
        if (cancellation.isCancelled())
            return AsyncResult<T>::cancelled();
        try {
            T value = work();
            if (cancellation.isCancelled())
                return AsyncResult<T>::cancelled();
            return AsyncResult<T>::success(std::move(value));
        } catch (...) {
            if (cancellation.isCancelled())
                return AsyncResult<T>::cancelled();
            return AsyncResult<T>::failure(std::current_exception());
        }
    }

    std::shared_ptr<JobScheduler> scheduler_;
};

} // namespace zavo
