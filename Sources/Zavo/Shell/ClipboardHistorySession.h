#pragma once

#include "Clipboard/ClipboardHistoryService.h"
#include "Output/ImageWorkQueue.h"
#include "Shell/AppSessions.h"

#include <functional>
#include <memory>

namespace zavo {

// The clipboard history as the application object drives it: the service is made the first time
// something needs it, together with an image work queue of its own, starts when launching ends and
// stops at quit.
class ClipboardHistorySession : public ClipboardHistoryControl {
public:
    using Factory = std::function<std::unique_ptr<ClipboardHistoryService>(ImageWorkQueue&)>;
    explicit ClipboardHistorySession(Factory make) : make_(std::move(make)) {}
    ~ClipboardHistorySession() override;

    ClipboardHistoryService& service();

    void launch() override { service().start(); }
    bool isBusy() const override { return service_ && service_->isBusy(); }
    void stop() override {
        if (service_)
            service_->stop();
    }

private:
    Factory make_;
    // Declared before the service, which hands work to it, so that it outlives the service.
    std::unique_ptr<ImageWorkQueue> queue_;
    std::unique_ptr<ClipboardHistoryService> service_;
};

} // namespace zavo
