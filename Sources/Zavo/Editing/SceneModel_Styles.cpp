/*
 * Keeps the ink style of the current tool in style_ and the styles of tools by key in styles_, and
 * copies changed entries to the preferences store. Updating or applying a style changes the memory
 * first, saves the affected keys, and then commits a restyled scene if the scene really differs.
 * In memory, styles are held at stylePixelScale_, which is also passed along when they are stored.
 */
#include "Editing/SceneModel.h"
#include "Editing/ToolStyles.h"

#include <cmath>

namespace zavo {

void SceneModel::rememberStyle(const InkStyle& style, Tool tool) {
    if (!style.isSafeStoredStyle())
        return;
    styles_.insert_or_assign(toolStyles::key(tool), style);
    // style_ mirrors the entry of the current tool, so it must follow when that tool's entry
    // changes; rememberedStyle() reads style_ first.
    if (tool == tool_)
        style_ = style;
    rememberStyles({toolStyles::key(tool)});
}

void SceneModel::rememberStyles(const QSet<QString>& keys) {
    try {
        // Loads, merges and saves, so stored styles under keys not named here are kept. A named
        // key with no entry in styles_ is erased from the store.
        StylePreferencesStore::Styles stored = stylePreferences_.load();
        for (const QString& key : keys) {
            if (const auto found = styles_.find(key); found != styles_.end())
                stored.insert_or_assign(key, toolStyles::toStored(found->second, stylePixelScale_));
            else
                stored.erase(key);
        }
        stylePreferences_.save(stored);
    } catch (const std::exception&) {
        // Editing goes on with the styles in memory; the user hears about a broken store once.
        if (reportedStylePreferencesFailure_)
            return;
        reportedStylePreferencesFailure_ = true;
        post(sceneBudgetNotice, {{noticeMessageKey, styleStoreFailureMessage}});
    }
}

InkStyle SceneModel::rememberedStyle(Tool tool) const {
    // Looks in the live style first, then in the remembered entries, and last falls back to the
    // tool's starting style at the present scale.
    if (tool == tool_)
        return style_;
    if (const auto found = styles_.find(toolStyles::key(tool)); found != styles_.end())
        return found->second;
    return toolStyles::starting(tool, stylePixelScale_);
}

void SceneModel::configureStylePixelScale(double scale) {
    // Accepts finite scales above 0 and up to 16. An unchanged scale returns early, as rescaling
    // by a factor of 1 would be pointless.
    if (!std::isfinite(scale) || scale <= 0 || scale > 16 || scale == stylePixelScale_)
        return;
    // Old scale over new: going from 1 to 2 gives 0.5. It has to be computed before
    // stylePixelScale_ is overwritten.
    const double factor = stylePixelScale_ / scale;
    style_ = toolStyles::rescaled(style_, factor);
    for (auto& [key, style] : styles_)
        style = toolStyles::rescaled(style, factor);
    stylePixelScale_ = scale;
}

ObjectStyle SceneModel::selectedStyle() const {
    const Scene& current = scene();
    const LayerOrder& order = current.layerOrder();
    // Walks the layer order from its end, so among several selected objects the one latest in the
    // order decides. A sticker yields only an opacity and a mark only an ink style; with no match
    // the current tool's style is returned.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (!selected_.contains(*it))
            continue;
        // As the layer order resolves ids: a sticker stands before a mark of the same id.
        for (auto s = current.stickers().crbegin(); s != current.stickers().crend(); ++s) {
            if (s->id == *it)
                return ObjectStyle{std::nullopt, s->opacity};
        }
        for (auto m = current.marks().crbegin(); m != current.marks().crend(); ++m) {
            if (m->id == *it)
                return ObjectStyle{m->style, std::nullopt};
        }
    }
    return ObjectStyle{style_, std::nullopt};
}

void SceneModel::updateStyle(const InkStyle& style, const std::optional<Rect>& shapeBounds) {
    if (!style.isSafeStoredStyle())
        return;
    const QSet<QUuid> editable = editableSelection();
    style_ = style;
    styles_.insert_or_assign(toolStyles::key(tool_), style);

    const Scene current = scene();
    QSet<QString> keys;
    // Fills keys with the style keys touched by the restyled marks, so the tools behind those
    // marks remember the new style as well as the current tool.
    MarkList marks = selectionEditing::restyled(current.marks(), editable, style, shapeBounds, keys);
    for (const QString& key : keys)
        styles_.insert_or_assign(key, style);
    Scene next = current;
    // Must run before setMarks, because it may change both the marks and the target scene.
    assignNumbersToConvertedArrows(marks, next);
    next.setMarks(std::move(marks));

    keys.insert(toolStyles::key(tool_));
    rememberStyles(keys);
    // Even if no mark changed, style_ did, so observers are still told; a commit is made only for
    // a scene that differs.
    if (next == current)
        notifyChanged();
    else
        commit(next);
    post(annotationStyleChanged);
}

void SceneModel::applyStyle(const ObjectStyle& copied) {
    if (copied.ink && !copied.ink->isSafeStoredStyle())
        return;
    // Written as a negated range test so that NaN is refused too: both comparisons are false for
    // it. Both parts are checked before any state changes, so a bad opacity cannot leave the ink
    // half applied.
    if (copied.stickerOpacity && !(*copied.stickerOpacity >= 0 && *copied.stickerOpacity <= 1))
        return;
    const QSet<QUuid> editable = editableSelection();
    const Scene current = scene();
    MarkList marks = current.marks();
    if (copied.ink) {
        style_ = *copied.ink;
        styles_.insert_or_assign(toolStyles::key(tool_), *copied.ink);
        QSet<QString> keys;
        marks = selectionEditing::restyled(std::move(marks), editable, *copied.ink, std::nullopt, keys);
        for (const QString& key : keys)
            styles_.insert_or_assign(key, *copied.ink);
        keys.insert(toolStyles::key(tool_));
        rememberStyles(keys);
    }
    Scene next = current;
    // Sticker opacity goes into next first; the marks, restyled or untouched, are set afterwards,
    // so one commit covers both kinds of object.
    if (copied.stickerOpacity)
        next = selectionEditing::updatingStickers(
            next, editable, selectionEditing::StickerChange::opacity(*copied.stickerOpacity));
    assignNumbersToConvertedArrows(marks, next);
    next.setMarks(std::move(marks));
    if (next == current)
        notifyChanged();
    else
        commit(next);
}

} // namespace zavo
