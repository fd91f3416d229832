#pragma once

#include "Clipboard/ClipboardHistoryController.h"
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
    // Makes the window over the service: the history page, or with `taskImport` a task's picker.
    using WindowFactory =
        std::function<std::unique_ptr<ClipboardHistoryController>(ClipboardHistoryService&, bool taskImport)>;
    // Wires a window to the task it serves (none for the page) and shows it.
    using Presenter = std::function<void(ClipboardHistoryController&, CanvasView*)>;
    explicit ClipboardHistorySession(Factory make, WindowFactory makeWindow = {})
        : make_(std::move(make)), makeWindow_(std::move(makeWindow)) {}
    ~ClipboardHistorySession() override;

    ClipboardHistoryService& service();

    void launch() override { service().start(); }
    bool isBusy() const override { return service_ && service_->isBusy(); }
    void stop() override;
    void showWindow() override;
    void showImport(CanvasView& canvas) override;
    ClipboardHistoryController* window() const { return window_.get(); }
    ClipboardHistoryController* importWindow() const { return importWindow_.get(); }
    void setPresenter(Presenter present) { present_ = std::move(present); }

private:
    std::unique_ptr<ClipboardHistoryController> makeWindow(bool taskImport);

    Factory make_;
    WindowFactory makeWindow_;
    Presenter present_;
    // Declared before the service, which hands work to it, so that it outlives the service.
    std::unique_ptr<ImageWorkQueue> queue_;
    std::unique_ptr<ClipboardHistoryService> service_;
    // Declared after the service it shows, so that it goes first.
    std::unique_ptr<ClipboardHistoryController> window_;
    std::unique_ptr<ClipboardHistoryController> importWindow_;
};

} // namespace zavo
