/*
 * Declares the factory value of each restorable preference and applies or lists them by group.
 * Most values sit in the factory table, which affectedKeys and applyFactoryValues both walk; the
 * keys outside the table are handled by separate group checks in each of the two, which have to be
 * kept in step. The remaining functions work out tool styles, the next style generation and the
 * stored default image frame.
 */
#include "Settings/ProductPreferences.h"

#include "Editing/EditorKeys.h"
#include "Editing/StylePresets.h"
#include "Editing/ToolStyles.h"

#include <limits>

namespace zavo {

namespace {

// Packs the default editor keys into one dictionary value, since they are stored together under a
// single preference key rather than one per tool.
DefaultsValue editorKeyTable() {
    DefaultsValue::Dictionary table;
    for (const auto& [tool, key] : EditorKeys::defaults())
        table.insert_or_assign(tool, DefaultsValue(key));
    return DefaultsValue(std::move(table));
}

} // namespace

QString ProductPreferences::rawValue(Group group) {
    switch (group) {
    case Group::general:
        return QStringLiteral("General");
    case Group::shortcuts:
        return QStringLiteral("Shortcuts");
    case Group::appearance:
        return QStringLiteral("Appearance");
    case Group::output:
        return QStringLiteral("Output");
    case Group::privacy:
        return QStringLiteral("Privacy");
    }
    return {};
}

// Searches allGroups for an exact, case-sensitive match, so "general" finds nothing. A group
// missing from allGroups could not be found by its name.
std::optional<ProductPreferences::Group> ProductPreferences::group(const QString& raw) {
    for (const Group candidate : allGroups())
        if (rawValue(candidate) == raw)
            return candidate;
    return std::nullopt;
}

const std::vector<ProductPreferences::Group>& ProductPreferences::allGroups() {
    static const std::vector<Group> groups{Group::general, Group::shortcuts, Group::appearance, Group::output,
                                           Group::privacy};
    return groups;
}

// A preference added here is picked up by both the restore and the list of affected keys without
// further code. Shortcuts is absent, so callers must use find and allow for no entry.
const std::map<ProductPreferences::Group, ProductPreferences::Entries>& ProductPreferences::factory() {
    static const std::map<Group, Entries> table{
        {Group::general,
         {
             {launchAtLoginDesiredKey, true},
             {uiLanguageKey, "system"},
             {QStringLiteral("defaultMode"), "annotate"},
             {QStringLiteral("lastMode"), true},
             {QStringLiteral("includeCursor"), false},
             {QStringLiteral("includeAnnotations"), true},
             {QStringLiteral("captureDelay"), 0},
             {QStringLiteral("enableDrafts"), true},
             {QStringLiteral("showDockIcon"), true},
             {QStringLiteral("showStatusBarIcon"), true},
             {QStringLiteral("updatesIncludePreview"), false},
         }},
        {Group::appearance,
         {
             {QStringLiteral("interfaceAppearance"), "system"},
             {QStringLiteral("interfaceAccentHex"), "#1768F3"},
             {QStringLiteral("largeControls"), false},
             {QStringLiteral("toolbarLayout"), "compact"},
             {QStringLiteral("toolbarShowLabels"), false},
             {QStringLiteral("textEditingToolbarVisible"), false},
             {QStringLiteral("highContrast"), false},
             {QStringLiteral("reducedMotion"), false},
         }},
        {Group::output,
         {
             {QStringLiteral("outputFormat"), "png"},
             {QStringLiteral("outputQuality"), 0.92},
             {QStringLiteral("outputTransparent"), true},
             {QStringLiteral("outputScale"), "native"},
             {QStringLiteral("outputCustomWidth"), 1920},
             {QStringLiteral("outputCustomHeight"), 1080},
             {QStringLiteral("outputAspectLocked"), true},
             {QStringLiteral("outputCustomDimension"), "width"},
             {QStringLiteral("outputFolderEnabled"), false},
             {QStringLiteral("outputPrefix"), "Zavo"},
             {QStringLiteral("outputIncludeDate"), true},
             {QStringLiteral("outputIncludeTime"), true},
             {QStringLiteral("outputAutomaticSequence"), true},
         }},
        {Group::privacy,
         {
             {QStringLiteral("privacySession"), false},
             {QStringLiteral("historyEnabled"), false},
             {QStringLiteral("historyLimitMB"), 200},
             {QStringLiteral("historyDays"), 30},
             {QStringLiteral("clipboardRecordingEnabled"), true},
             {QStringLiteral("clipboardPrivacyPaused"), false},
             {QStringLiteral("clipboardTrashRetentionDays"), 0},
             {QStringLiteral("clipboardConfirmPermanentDelete"), true},
         }},
    };
    return table;
}

QStringList ProductPreferences::affectedKeys(const Groups& groups) {
    QStringList keys;
    for (const Group group : groups) {
        if (const auto entries = factory().find(group); entries != factory().end())
            for (const auto& [key, value] : entries->second)
                keys.append(key);
    }
    // From here on come the keys with no row in the factory table. This one has the same text as
    // CaptureSelectionDefaults::key, and the two must stay equal for a restore to reach the value
    // that is read there.
    if (groups.count(Group::general))
        keys.append(captureSelectionKey);
    if (groups.count(Group::output))
        keys.append(defaultImageFrameKey);
    if (groups.count(Group::shortcuts))
        keys.append(EditorKeys::defaultsKey);
    // applyFactoryValues does not write these two keys; they are listed here for callers that need
    // to know what an Appearance restore concerns.
    if (groups.count(Group::appearance))
        keys << toolStylesKey << toolDefaultsGenerationKey;
    keys.removeDuplicates();
    return keys;
}

// Each change stands to the left of && so that it is carried out even after an earlier one failed.
// With kept first, the first failure would short-circuit and skip the rest.
bool ProductPreferences::applyFactoryValues(const Groups& groups, DefaultsStore& defaults) {
    bool kept = true;
    for (const Group group : groups) {
        if (const auto entries = factory().find(group); entries != factory().end())
            for (const auto& [key, value] : entries->second)
                kept = defaults.set(key, value) && kept;
    }
    // Removal is the restore here: without a stored value, CaptureSelectionDefaults::current
    // returns the empty, free selection.
    if (groups.count(Group::general))
        kept = defaults.removeObject(captureSelectionKey) && kept;
    // Likewise, defaultImageFrame returns none once the key is gone.
    if (groups.count(Group::output))
        kept = defaults.removeObject(defaultImageFrameKey) && kept;
    // The whole dictionary is replaced, so a customised key for one tool does not survive among
    // the defaults.
    if (groups.count(Group::shortcuts))
        kept = defaults.set(EditorKeys::defaultsKey, editorKeyTable()) && kept;
    return kept;
}

InkStyle ProductPreferences::factoryToolStyle(Tool tool) {
    return stylePresets::factoryStyle(tool);
}

std::map<QString, InkStyle> ProductPreferences::factoryToolStyles() {
    return futureToolStyles(std::nullopt);
}

// Builds a complete map with an entry for each tool. A given style is copied to all of them;
// without one, each tool gets its own factory style, which is how factoryToolStyles uses it.
std::map<QString, InkStyle> ProductPreferences::futureToolStyles(const std::optional<InkStyle>& style) {
    std::map<QString, InkStyle> styles;
    for (const Tool tool : allCases<Tool>())
        styles.insert_or_assign(toolStyles::key(tool), style ? *style : factoryToolStyle(tool));
    return styles;
}

// Adding one to the largest value would overflow a signed integer, which is undefined in C++, so
// the count restarts: 41 gives 42, 9223372036854775807 gives 0.
std::int64_t ProductPreferences::nextToolDefaultsGeneration(std::int64_t current) {
    return current == std::numeric_limits<std::int64_t>::max() ? 0 : current + 1;
}

std::optional<ImageFrameStyle> ProductPreferences::defaultImageFrame(const DefaultsStore& defaults) {
    const std::optional<DefaultsValue> stored = defaults.object(defaultImageFrameKey);
    const std::optional<QByteArray> data = stored ? stored->data() : std::nullopt;
    if (!data)
        return std::nullopt;
    // Whatever parsing or decoding throws ends as none, so a damaged value acts like an absent
    // one.
    try {
        return ImageFrameStyle::fromJson(json::parse(*data, "default image frame"));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace zavo
