#pragma once

#include "Foundation/OperationCancellation.h"
#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QWidget;

namespace zavo {


// What the progress panels need to know about native modal alerts and panels: whether one is up now,
// and a way to run an action once none is (at once when nothing modal is up any more).
class ModalPresentationState {
public:
    virtual ~ModalPresentationState() = default;
    virtual bool isModalRunning() const = 0;
    virtual void deferUntilFinished(std::function<void()> action) = 0;
};

// One running long operation: its cancellation token, handed to the background work, and a small
// floating panel (title, detail, busy bar, status line, Cancel) shown only if the operation still runs
// 0.8 seconds after it began, and never over a native modal. Main thread only; made by OperationRegistry.
class OperationProgress : public std::enable_shared_from_this<OperationProgress> {
public:
    static constexpr double presentationDelay = 0.8;
    static constexpr int panelWidth = 350;
    static constexpr int panelHeight = 126;

    struct Context {
        KitClock* clock = nullptr;
        ModalPresentationState* modal = nullptr;
        // The visible frame of the main screen in Qt's coordinates; none without a screen.
        std::function<std::optional<QRect>()> mainScreenFrame;
    };

    OperationProgress(Context context, QString title, QString detail, int offset,
                      std::function<void()> onFinish);
    ~OperationProgress();
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    const QUuid& id() const { return id_; }
    const std::shared_ptr<OperationCancellation>& cancellation() const { return cancellation_; }
    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }
    int offset() const { return offset_; }
    bool finished() const { return finished_; }
    bool presentationScheduled() const { return presentationScheduled_; }
    bool deferredForModal() const { return deferredForModal_; }

    // Called after a successful cancel from the panel (the capture cancels its capture with it).
    std::function<void()> onCancel;

    // Ends the operation: drops the panel and unregisters it. Later calls do nothing.
    void finish();
    // Shows the panel 0.8 seconds from now, once.
    void schedulePresentation();
    // Brings the panel up now, or as soon as no modal is running.
    void show();

    QWidget* panel() const { return panel_; }
    QString statusText() const;
    ActionButton* cancelButton() const { return cancelButton_; }

    // Where a panel goes on a screen whose visible frame is `frame`: 20 points from its right edge and
    // 24 points above its bottom, five places stacked 24 apart; the sixth operation reuses the first place.
    static QPoint panelOrigin(const QRect& frame, int offset);

private:
    void makePanel();
    void cancelFromPanel();

    Context context_;
    QUuid id_ = QUuid::createUuid();
    std::shared_ptr<OperationCancellation> cancellation_ = OperationCancellation::make();
    QString title_;
    QString detail_;
    int offset_ = 0;
    bool finished_ = false;
    bool presentationScheduled_ = false;
    bool deferredForModal_ = false;
    std::function<void()> onFinish_;
    QPointer<QWidget> panel_;
    QPointer<QLabel> status_;
    QPointer<ActionButton> cancelButton_;
};

// The running operations of the program, kept by the application object; the quit review consults them
// and "Background tasks…" brings their panels forward.
class OperationRegistry {
public:
    // The capture's own operation, which never shows a panel by itself.
    static constexpr const char* capturingTitle = "Capturing…";

    OperationRegistry(KitClock& clock, ModalPresentationState& modal,
                      std::function<std::optional<QRect>()> mainScreenFrame = {});
    ~OperationRegistry();

    // Registers a new operation and, unless it is the capture's, schedules its panel.
    std::shared_ptr<OperationProgress> beginOperation(const QString& title, const QString& detail);
    // Shows every registered operation's panel now, in the order they began.
    void showOperations();

    const std::vector<std::shared_ptr<OperationProgress>>& operations() const { return operations_; }
    bool isEmpty() const { return operations_.empty(); }

private:
    OperationProgress::Context context_;
    std::vector<std::shared_ptr<OperationProgress>> operations_;
    std::shared_ptr<OperationRegistry*> self_;
};

// Finishes an operation when it leaves scope, on every path including exceptions. Movable, so a
// completion can carry it to where the work ends.
class OperationScope {
public:
    explicit OperationScope(std::shared_ptr<OperationProgress> operation)
        : operation_(std::move(operation)) {}
    OperationScope(OperationScope&& other) noexcept : operation_(std::move(other.operation_)) {}
    OperationScope& operator=(OperationScope&& other) noexcept {
        if (this != &other) {
            finish();
            operation_ = std::move(other.operation_);
        }
        return *this;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    ~OperationScope() { finish(); }

    OperationProgress* operator->() const { return operation_.get(); }
    const std::shared_ptr<OperationProgress>& operation() const { return operation_; }
    void finish() {
        if (auto operation = std::exchange(operation_, nullptr))
            operation->finish();
    }

private:
    std::shared_ptr<OperationProgress> operation_;
};

} // namespace zavo
