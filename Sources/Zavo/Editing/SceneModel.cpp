/*
 * Runs the edit cycle of one canvas: a proposed scene is compared with the current one, validated
 * and recorded, then the selection is trimmed to objects that exist before the host and observers
 * are told. Undo and redo go to the history or, when the host has set a callback, to the host.
 * `styles_` remembers a style per tool and trades with `style_` on a tool change, unless the
 * generation number in the defaults shows that it is out of date.
 */
#include "Editing/SceneModel.h"

#include "Application/NotificationCenter.h"
#include "Document/ProjectValidation.h"
#include "Editing/ToolStyles.h"
#include "Preferences/UserDefaults.h"

namespace zavo {

SceneModel::SceneModel(std::unique_ptr<SceneHistory> history)
    : SceneModel(std::move(history), UserDefaults::standard(), NotificationCenter::defaultCenter()) {}

SceneModel::SceneModel(std::unique_ptr<SceneHistory> history, DefaultsStore& defaults,
                       NotificationCenter& notifications)
    : defaults_(defaults), notifications_(notifications), history_(std::move(history)),
      style_(toolStyles::starting(Tool::arrow, 1)),
      stylePreferences_(defaults, StylePreferencesStore::Kind::toolStyles) {
    defaultsGeneration_ = readDefaultsGeneration();
    styles_ = loadStyles();
    if (const auto found = styles_.find(toolStyles::key(Tool::arrow)); found != styles_.end())
        style_ = found->second;
}

void SceneModel::post(const QString& name, const QVariantMap& userInfo) const {
    notifications_.post(name, this, userInfo);
}

void SceneModel::notifyChanged() {
    if (changed)
        changed();
}

std::int64_t SceneModel::readDefaultsGeneration() const {
    const auto value = defaults_.object(toolDefaultsGenerationKey);
    return value ? value->toInteger() : 0;
}

StylePreferencesStore::Styles SceneModel::loadStyles() {
    StylePreferencesStore::Styles loaded;
    try {
        loaded = stylePreferences_.load();
    } catch (const std::exception&) {
        // An unreadable store gives the starting styles; failures are reported when saving.
        return {};
    }
    // Converted once here, so that `styles_` and `style_` can be exchanged without scaling.
    for (auto& [key, style] : loaded)
        style = toolStyles::toCanvas(style, stylePixelScale_);
    return loaded;
}

QSet<QUuid> SceneModel::existing(const QSet<QUuid>& ids, const Scene& scene) const {
    QSet<QUuid> result;
    if (ids.isEmpty())
        return result;
    // From the top, where new and recently edited objects mostly are, until every id is found. A few ids
    // are compared rather than hashed: the order may hold 100,000.
    const LayerOrder& order = scene.layerOrder();
    // `ids` is not empty at this point, so an empty `few` means more than eight ids and selects
    // the hashed lookup below.
    const QList<QUuid> few = ids.size() <= 8 ? ids.values() : QList<QUuid>();
    for (qsizetype i = order.size() - 1; i >= 0 && result.size() < ids.size(); --i) {
        const QUuid& id = order[i];
        if (few.isEmpty() ? ids.contains(id) : few.contains(id))
            result.insert(id);
    }
    return result;
}

void SceneModel::setSelected(QSet<QUuid> ids) {
    if (ids == selected_)
        return;
    selected_ = std::move(ids);
    post(taskSceneDidChange);
}

void SceneModel::selectTool(Tool tool) {
    const std::int64_t generation = readDefaultsGeneration();
    if (generation == defaultsGeneration_) {
        // `tool_` is still the tool being left, so its style must be stored before the switch.
        // After a reset this is skipped, or the old style would overwrite the new default.
        styles_.insert_or_assign(toolStyles::key(tool_), style_);
    } else {
        // The tool defaults were reset elsewhere: what this model remembered is stale.
        styles_ = loadStyles();
        defaultsGeneration_ = generation;
    }
    tool_ = tool;
    const auto found = styles_.find(toolStyles::key(tool));
    style_ = found != styles_.end() ? found->second : toolStyles::starting(tool, stylePixelScale_);
    // This posts only if something was selected; the post below tells observers of the tool change
    // in either case.
    setSelected({});
    notifyChanged();
    post(taskSceneDidChange);
}

bool SceneModel::commit(const Scene& next, const std::optional<QSet<QUuid>>& selecting) {
    // A copy: the history replaces its scene while recording.
    const Scene current = scene();
    // An unchanged scene counts as success but is not recorded, so it adds no empty undo step.
    // Only the requested selection is applied.
    if (next == current) {
        if (selecting) {
            setSelected(existing(*selecting, next));
            notifyChanged();
        }
        post(taskSceneDidChange);
        return true;
    }
    try {
        // A canvas without an image is validated with a size of 1 by 1.
        validator_.validate(next, history_->imageSize().value_or(Size{1, 1}));
    } catch (const std::exception&) {
        post(sceneBudgetNotice, {{noticeMessageKey, budgetMessage}});
        setSelected(existing(selected_, current));
        notifyChanged();
        post(taskSceneDidChange);
        return false;
    }
    const bool recorded = history_->commit(next);
    // A refused commit keeps the earlier selection instead of the requested one.
    if (recorded && selecting)
        setSelected(*selecting);
    // Reads the scene again, as `current` is the one from before recording; requested ids that the
    // new scene lacks drop out here.
    setSelected(existing(selected_, scene()));
    notifyChanged();
    post(taskSceneDidChange);
    return recorded;
}

void SceneModel::undo() {
    // With a host callback, the selection and `changed` are left to the host; the notification is
    // still posted, even when there is nothing to undo.
    if (onUndo) {
        onUndo();
    } else if (history_->canUndo()) {
        history_->undo();
        setSelected({});
        notifyChanged();
    }
    post(taskSceneDidChange);
}

void SceneModel::redo() {
    if (onRedo) {
        onRedo();
    } else if (history_->canRedo()) {
        history_->redo();
        setSelected({});
        notifyChanged();
    }
    post(taskSceneDidChange);
}

} // namespace zavo
