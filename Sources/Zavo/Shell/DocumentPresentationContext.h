#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

namespace zavo {

// The desktop annotation session as far as a late result must not disturb it.
struct DesktopSessionState {
    QUuid asyncInsertionEpoch;
    QUuid suspensionEpoch;
    bool active = false;
    bool suspended = false;
    bool paused = false;
    bool visible = false;
    bool annotating = false;

    bool operator==(const DesktopSessionState&) const = default;
};

// What the program shows and what the user is doing right now, read from the application object and its
// sessions.
struct PresentationState {
    std::optional<quintptr> mainWindowNumber;
    QUuid homePresentationEpoch;
    bool appIsActive = false;
    bool appIsHidden = false;
    std::optional<qint64> foregroundPID;
    qint64 ownPID = 0;
    DesktopSessionState desktop;
    // The editing model of the current canvas and the revision of its current history state.
    QPointer<QObject> model;
    std::optional<QUuid> revision;
    // The home window and whether it shows the start page untouched in front.
    QPointer<QWidget> home;
    bool homeVisible = false;
    bool startPageShown = false;
    bool homeIsMainAndKey = false;
    bool captureRunning = false;
    bool longScreenshotActive = false;
    // Text being typed or composed, a drag, a text editor, a pending property field or a region
    // selection anywhere a new window would interrupt.
    bool inputUnderway = false;
};

// A snapshot taken when an asynchronous open or insertion starts; its result may come to the front
// only while the snapshot still holds, so a late document never jumps over what the user turned to.
class DocumentPresentationContext {
public:
    // `allowInitialHomeActivation` is true only for files that arrived before launch finished.
    DocumentPresentationContext(const PresentationState& now, bool allowInitialHomeActivation);

    // Taken right after a window was brought forward: the window system makes it the active window a
    // moment later, and until then the snapshot of `now` holds. Either is where the program left the
    // user, so a result that arrives in either state still comes forward (`inFront` is `now` with the
    // window active).
    static DocumentPresentationContext afterBringingForward(const PresentationState& now,
                                                            const PresentationState& inFront);

    bool isCurrent(const PresentationState& now) const;

    const std::optional<quintptr>& mainWindowNumber() const { return mainWindowNumber_; }
    QWidget* initialHomeWindow() const { return initialHomeWindow_; }

private:
    bool holds(const PresentationState& now) const;
    bool foregroundUnchanged(const PresentationState& now) const;
    bool initialHomeApplies(const PresentationState& now) const;

    std::optional<quintptr> mainWindowNumber_;
    QUuid homePresentationEpoch_;
    bool appIsActive_ = false;
    std::optional<qint64> foregroundPID_;
    DesktopSessionState desktop_;
    QPointer<QObject> model_;
    // A destroyed model reads as none through the pointer; this keeps "there was one" apart from it.
    bool hadModel_ = false;
    std::optional<QUuid> revision_;
    QPointer<QWidget> initialHomeWindow_;
    std::shared_ptr<const DocumentPresentationContext> inFront_;
};

} // namespace zavo
