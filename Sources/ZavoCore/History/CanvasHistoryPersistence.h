#pragma once

#include "Document/Scene.h"
#include "Foundation/Date.h"
#include "History/ActionHistoryArchive.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryImageEdit.h"
#include "History/HistoryNavigation.h"

#include <QImage>
#include <QList>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zavo {

// One canvas history on its way between windows, into a project or a draft, and back: the journal of
// the current undo state, its images and the undo navigation. A plain value; every operation returns a
// new one and only reads this one and immutable shared images, so any thread may run them.
struct CanvasHistoryPersistence {
    // The journal of the current undo state; a preview does not change it.
    ActionHistoryJournal journal;
    // The image resources by id: the initial image and the images of `replace` edits.
    std::map<QUuid, QImage> images;
    std::optional<HistoryNavigationArchive> navigation;
    // The undo states' journals, oldest first, in memory only. Consumers merge their actions first.
    std::optional<QList<ActionHistoryJournal>> navigationJournals;

    // The journal holding also every action of the undo states' journals.
    ActionHistoryJournal merged() const;

    // The stored form, validated. Each image object is encoded once; more than 101 images fail with
    // CoreError::tooLarge before any encoding.
    // `png`, when given, encodes the images instead of the default PNG encode (a caller that holds their
    // PNG already hands it over).
    // `Validation::byTheProjectWriter` leaves the archive's checks to ProjectStore, which makes them all
    // as it writes the archive: a large journal is then turned into JSON once, not once more here.
    enum class Validation { now, byTheProjectWriter };
    ActionHistoryArchive encode(const std::function<QByteArray(const QImage&)>& png = nullptr,
                                Validation validation = Validation::now) const;
    // The same history with one more action, as if the canvas had committed `scene` itself.
    CanvasHistoryPersistence appending(const Scene& scene, const std::string& name,
                                       const std::optional<HistoryImageEdit>& imageEdit,
                                       const std::optional<Size>& inputSize, Date date = Date::now()) const;
    // The journal scaled to another coordinate unit; images and navigation stay as they are.
    CanvasHistoryPersistence pixelScaled(double factor) const;
    // Completed by the live scene (text still being typed included) for a recovery draft.
    CanvasHistoryPersistence recovering(const Scene& live, Date date = Date::now()) const;
    struct Recovered;
    // recovering, with the scene that the completed history replays to: the one a draft stores, as its
    // history must replay to it exactly.
    Recovered recovered(const Scene& live, Date date = Date::now()) const;
};

struct CanvasHistoryPersistence::Recovered {
    CanvasHistoryPersistence persistence;
    Scene scene;
};

} // namespace zavo
