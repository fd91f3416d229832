#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

class QTimer;

namespace zavo {

// What the platform reports while it hides or shows the program.
enum class ProgramVisibility { willHide, didHide, didUnhide, didResignActive };

// The program's visibility as a whole: hiding and showing its windows. Each change is reported later
// through `report`, never from inside the call that asked for it.
class ProgramVisibilityControl {
public:
    virtual ~ProgramVisibilityControl() = default;
    virtual bool isHidden() const = 0;
    virtual bool isActive() const = 0;
    virtual void hide() = 0;
    virtual void unhideWithoutActivation() = 0;
    virtual void activate() = 0;
    std::function<void(ProgramVisibility)> report;
};

// Sequences the program's own hide requests (a region capture kept open for another program, or the user
// hiding the program) against the platform's reports, and afterwards brings back only the window last asked
// for, if it still shows what it showed when it asked. A window manager may never confirm a step: each
// step is awaited for `confirmationWait` milliseconds at most, then taken as done and logged.
class CapturePause : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultConfirmationWait = 1500;

    enum class Phase { waitingForUnhide, requested, hiding, waitingForResign };
    enum class PresentationKind { workspace, region, document };
    struct Presentation {
        PresentationKind kind;
        // Whether the window still shows what it showed when it asked to come back.
        std::function<bool()> stillMatches;
        // Brings it forward (the caller's own road, which asks this machine again).
        std::function<void()> bringBack;
    };
    struct Pending {
        std::optional<QUuid> ownerID;
        Phase phase;
        std::optional<Presentation> presentation;
        bool awaitsNativeResign = false;
    };

    explicit CapturePause(ProgramVisibilityControl& platform, int confirmationWait = defaultConfirmationWait,
                          QObject* parent = nullptr);
    ~CapturePause() override;

    const std::optional<Pending>& pending() const { return pending_; }
    bool unhideRequested() const { return unhideRequested_; }
    // Activation handling, notices and prompts hold back while this is true.
    bool holdsBack() const { return pending_.has_value() || unhideRequested_; }
    // While the program quits (or reviews a quit), a finished pause brings nothing back.
    std::function<bool()> quitting;
    // The program stays hidden for the kept capture `ownerID`: nothing was asked back, or what was asked
    // no longer shows what it showed. Where no status item shows, this is where the way back is left.
    std::function<void(QUuid ownerID)> leftHidden;

    // A region capture `captureID` paused itself for another program (the caller checked that it is the
    // live, paused overlay).
    void hideAfterKeepingCapture(QUuid captureID);
    void hideApplicationByUser();
    // Brings a window forward now with `orderFront`, or remembers `presentation` while a pause runs.
    void present(Presentation presentation, const std::function<void()>& orderFront);
    void cancelRegionPresentation(QUuid captureID);
    void captureIDChanged(const std::optional<QUuid>& previous, const std::optional<QUuid>& current);
    bool hasPendingPresentation(PresentationKind kind) const;

    void visibilityChanged(ProgramVisibility notice);

private:
    void enter(Phase phase);
    void finish();
    void armWait();
    void waitExpired(quint64 generation);

    ProgramVisibilityControl& platform_;
    int confirmationWait_;
    std::optional<Pending> pending_;
    bool unhideRequested_ = false;
    QTimer* wait_;
    quint64 generation_ = 0;
};

// The program's visibility over Qt: hiding closes no window, it only takes the program's visible
// top-level windows off the screen and puts the same ones back.
class QtProgramVisibility : public QObject, public ProgramVisibilityControl {
    Q_OBJECT
public:
    QtProgramVisibility();
    bool isHidden() const override { return hidden_; }
    bool isActive() const override;
    void hide() override;
    void unhideWithoutActivation() override;
    void activate() override;

private:
    void later(ProgramVisibility notice);
    bool hidden_ = false;
    QList<QPointer<QWidget>> hiddenWindows_;
};

} // namespace zavo
