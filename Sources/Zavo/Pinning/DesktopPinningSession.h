#pragma once

#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "History/CanvasHistoryPersistence.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <map>
#include <optional>

namespace zavo {

// One display of the desktop session, as a pin sees it.
struct DesktopDisplay {
    std::uint32_t number = 0;
    // The platform screen's name and its frame in points, to tell whether the display is still there
    // and unchanged.
    QString screenName;
    Rect frame;

    bool operator==(const DesktopDisplay&) const = default;
};

// What pinning needs of the desktop annotation session: its state, its displays with their scenes and
// revisions, and one committed change per pinned image. The desktop session implements it
// (Desktop/DesktopPinningAdapter.h). Main thread only.
class DesktopPinningSession {
public:
    virtual ~DesktopPinningSession() = default;

    // Renewed when pending insertions must be dropped (the session ended).
    virtual QUuid asyncInsertionEpoch() const = 0;
    // Renewed on each temporary suspension.
    virtual QUuid suspensionEpoch() const = 0;
    virtual bool active() const = 0;
    virtual bool suspended() const = 0;
    virtual bool paused() const = 0;
    virtual bool visible() const = 0;
    virtual bool annotating() const = 0;

    // Ends pending text input; false while a composition must be finished first (the session says so).
    virtual bool finishInputs(bool commitComposition) = 0;
    // The display under the pointer, else the selected one, else the main one; none without overlays.
    virtual std::optional<DesktopDisplay> current() const = 0;
    // Makes the overlays follow the connected displays.
    virtual void syncScreens(bool refreshToolbar) = 0;
    // The display's screen still exists with the same frame.
    virtual bool isDisplayCurrent(const DesktopDisplay& display) const = 0;

    // The identity of the editing model of a display's overlay; null when the display has none.
    virtual const void* model(std::uint32_t display) const = 0;
    // The revision of the display's shown state.
    virtual QUuid revision(std::uint32_t display) const = 0;
    // Every overlay's revision, by display number.
    virtual std::map<std::uint32_t, QUuid> revisions() const = 0;
    // The display's canvas is in selection mode, edits a text, tracks a gesture or holds unfinished input.
    virtual bool canvasBusy(std::uint32_t display) const = 0;
    // The display's history is editing a past action.
    virtual bool isEditingHistoryAction(std::uint32_t display) const = 0;
    // The display's current scene (the draft while a past action is edited).
    virtual Scene scene(std::uint32_t display) const = 0;

    // Copies of every history a pinned sticker would be recorded in, so that a history that would
    // refuse it (full, over its budget) refuses it before anything changes rather than after the commit.
    struct Histories {
        // The display's own history in its stored form.
        CanvasHistoryPersistence display;
        // The session's history over every display.
        DesktopSceneHistory session;
        // Every display's journal, by display number.
        DesktopSceneHistory::Journals journals;
    };
    // None when the display has no history to record in.
    virtual std::optional<Histories> histories(std::uint32_t display) const = 0;

    // Starts or resumes the session; false when refused.
    virtual bool show(const std::optional<QUuid>& allowingCaptureID) = 0;
    // Commits `scene` as the display's next state, one history step; false when refused.
    virtual bool commit(std::uint32_t display, const Scene& scene) = 0;
    // Switches the session to the select tool.
    virtual void chooseSelect() = 0;
    // Selects the object alone and redraws the display.
    virtual void select(std::uint32_t display, const QUuid& id) = 0;
};

} // namespace zavo
