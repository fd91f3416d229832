#pragma once

#include "Document/InkStyle.h"
#include "Document/ProjectValidation.h"
#include "Document/Scene.h"
#include "Document/ToolKinds.h"
#include "Editing/BadgeNumbering.h"
#include "Editing/ObjectStyle.h"
#include "Editing/SceneHistory.h"
#include "Editing/SelectionEditing.h"
#include "Editing/StylePreferencesStore.h"
#include "Foundation/DefaultsStore.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zavo {

class NotificationCenter;

// The editable model behind one annotation canvas: its history, the current tool and drawing style, the
// selection and the styles each tool remembers. Every change of the document, whatever makes it, ends in
// `commit`, which validates the scene, records it as one history action, keeps the selection consistent
// and tells observers.
//
// Main thread only. Hosts, the canvas and observers share one instance.
class SceneModel {
public:
    static inline const QString taskSceneDidChange = QStringLiteral("zavo.taskSceneDidChange");
    static inline const QString sceneBudgetNotice = QStringLiteral("zavo.scene-budget-notice");
    static inline const QString annotationStyleChanged = QStringLiteral("zavo.annotation-style-changed");
    static inline const QString noticeMessageKey = QStringLiteral("message");
    // Raised by the preference that sets the style of future canvases; models reload their remembered
    // styles at the next tool change after it moved.
    static inline const QString toolDefaultsGenerationKey = QStringLiteral("toolDefaultsGeneration");
    static inline const QString budgetMessage = QStringLiteral(
        "This scene has reached its object or resource limit. Save a project and start another document.");
    static inline const QString styleStoreFailureMessage = QStringLiteral("Unable to complete");

    // A model over the history of its document; the standard user defaults and the program's
    // notification center unless others are given.
    explicit SceneModel(std::unique_ptr<SceneHistory> history);
    SceneModel(std::unique_ptr<SceneHistory> history, DefaultsStore& defaults,
               NotificationCenter& notifications);
    SceneModel(const SceneModel&) = delete;
    SceneModel& operator=(const SceneModel&) = delete;

    SceneHistory& history() { return *history_; }
    // The user defaults the model reads, for the canvas's own preferences.
    DefaultsStore& defaults() const { return defaults_; }
    const SceneHistory& history() const { return *history_; }

    // The host redraws and refreshes its controls.
    std::function<void()> changed;
    // When set, undo (redo) is the host's business.
    std::function<void()> onUndo;
    std::function<void()> onRedo;

    // The scene shown: the draft of a past action while one is edited, else the history's current state.
    const Scene& scene() const { return history_->currentScene(); }

    const QSet<QUuid>& selected() const { return selected_; }
    // Posts taskSceneDidChange when the set changes.
    void setSelected(QSet<QUuid> ids);
    // Drops from the selection what the shown scene no longer holds, after the scene was replaced under it.
    void limitSelectionToScene() { setSelected(existing(selected_, scene())); }

    Tool tool() const { return tool_; }
    const InkStyle& style() const { return style_; }
    double stylePixelScale() const { return stylePixelScale_; }

    void selectTool(Tool tool);
    // Makes `style` the current drawing style without remembering it for the tool; the canvas shows the
    // style of the mark the user picks this way.
    void setStyle(const InkStyle& style) { style_ = style; }

    // True when the model now shows `scene`, false when it was refused. `selecting`, when given, becomes
    // the selection as far as its objects exist.
    bool commit(const Scene& scene, const std::optional<QSet<QUuid>>& selecting = std::nullopt);
    void undo();
    void redo();

    // ---- tool styles (SceneModel_Styles.cpp)

    // Unsafe styles are ignored. Saves the tool's entry.
    void rememberStyle(const InkStyle& style, Tool tool);
    // Saves the remembered styles under `keys` (tool case names); a key without one is removed.
    void rememberStyles(const QSet<QString>& keys);
    InkStyle rememberedStyle(Tool tool) const;
    // Image pixels per canvas unit; the current and remembered styles follow it. Values outside
    // (0, 16] are ignored.
    void configureStylePixelScale(double scale);
    // The style of the topmost selected object, else the current style.
    ObjectStyle selectedStyle() const;
    // Makes `style` current and restyles the editable selection; with `shapeBounds`, rectangles and
    // ellipses take a locked aspect ratio of the style.
    void updateStyle(const InkStyle& style, const std::optional<Rect>& shapeBounds = std::nullopt);
    // Pastes a copied style onto the editable selection.
    void applyStyle(const ObjectStyle& style);

    // ---- selection operations (SceneModel_Selection.cpp)

    // Selected objects that exist and are not locked.
    QSet<QUuid> editableSelection() const;
    // Selects exactly `id`; none deselects every sticker and keeps the marks.
    void setSelectedSticker(const std::optional<QUuid>& id);
    void deleteSelection();
    void moveSelection(double dx, double dy);
    void duplicate();
    void reorder(bool front, bool oneStep);
    void setObjectsLocked(const QSet<QUuid>& ids, bool locked);
    bool setObjectsVisible(const QSet<QUuid>& ids, bool visible);
    // Removes every object; numbering, frame, output options and capture region stay.
    void clear();
    // What copying the selection puts on the pasteboard, locked objects included.
    Scene selectionScene() const;
    // Pastes the objects of `pasted` in front, moved by `offset`, and selects them.
    void insert(const Scene& pasted, double offset);
    void updateStickers(const selectionEditing::StickerChange& change);

    // ---- numbering (SceneModel_Numbering.cpp)

    // Every badge number of `tool` taken in the history, its redo state, by the host and in the scene.
    badgeNumbering::Numbers reservedNumbers(Tool tool, const QSet<QUuid>& excluding = {}) const;
    std::int64_t nextAvailableNumber(Tool tool, std::int64_t startingAt,
                                     const QSet<QUuid>& excluding = {}) const;
    // Numbers the unlocked number marks again from 1 around every number taken elsewhere.
    void renumber();
    // Gives fresh numbers to the arrows of `marks` that have just become numbered; `target` is the
    // scene about to be committed, whose arrow counter moves on. Commits nothing.
    void assignNumbersToConvertedArrows(MarkList& marks, Scene& target) const;

private:
    void post(const QString& name, const QVariantMap& userInfo = {}) const;
    void notifyChanged();
    // The selection limited to objects listed in `scene`'s layer order.
    QSet<QUuid> existing(const QSet<QUuid>& ids, const Scene& scene) const;
    std::int64_t readDefaultsGeneration() const;
    StylePreferencesStore::Styles loadStyles();

    DefaultsStore& defaults_;
    NotificationCenter& notifications_;
    std::unique_ptr<SceneHistory> history_;
    // Commits mostly change a few marks of the scene before them: checked by those, not by all.
    ProjectStore::SceneValidator validator_;
    Tool tool_ = Tool::arrow;
    InkStyle style_;
    double stylePixelScale_ = 1;
    QSet<QUuid> selected_;
    // Canvas form, keyed by tool case name.
    std::map<QString, InkStyle> styles_;
    StylePreferencesStore stylePreferences_;
    bool reportedStylePreferencesFailure_ = false;
    std::int64_t defaultsGeneration_ = 0;
};

} // namespace zavo
