#pragma once

#include "Document/ImageFrameStyle.h"
#include "Document/InkStyle.h"
#include "Document/ToolKinds.h"
#include "Foundation/DefaultsStore.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zavo {

// Every preference the settings window can put back to its factory value, declared once: its key, its
// value and the category a restore of it belongs to. The readers of the keys decide what a value means;
// this schema only says what "factory" is.
struct ProductPreferences {
    // The restore categories, stored by their raw names.
    enum class Group { general, shortcuts, appearance, output, privacy };
    using Groups = std::set<Group>;
    using Entries = std::vector<std::pair<QString, DefaultsValue>>;

    static inline const QString defaultImageFrameKey = QStringLiteral("defaultImageFrame.v1");
    static inline const QString toolDefaultsGenerationKey = QStringLiteral("toolDefaultsGeneration");
    static inline const QString toolStylesKey = QStringLiteral("toolStyles.v2");
    static inline const QString captureSelectionKey = QStringLiteral("generalCaptureSelection.v1");
    static inline const QString launchAtLoginDesiredKey = QStringLiteral("launchAtLoginDesired");
    static inline const QString uiLanguageKey = QStringLiteral("uiLanguage");

    // "General", "Shortcuts", "Appearance", "Output", "Privacy"; any other text is no group.
    static QString rawValue(Group group);
    static std::optional<Group> group(const QString& rawValue);
    static const std::vector<Group>& allGroups();

    // The factory values of General (11 keys), Appearance (8), Output (13) and Privacy (8), each in the
    // order the settings pages show them. Shortcuts has no entry: its factory state is the factory hot-key
    // table and the editor key table. Built once.
    static const std::map<Group, Entries>& factory();
    // The keys whose values a restore of `groups` writes or removes: the factory keys, and the
    // remembered selection, the default frame, the editor keys, the tool styles and their generation.
    static QStringList affectedKeys(const Groups& groups);

    // Writes the factory values of `groups` into `defaults`, removes the remembered region selection
    // (General) and the default image frame (Output), and writes the whole editor key table (Shortcuts).
    // False when the store did not keep one of the changes; the others were still made.
    static bool applyFactoryValues(const Groups& groups, DefaultsStore& defaults);

    // The style a tool starts with after a restore, in stored form, for every tool in its order and
    // keyed by the tool's raw name.
    static InkStyle factoryToolStyle(Tool tool);
    static std::map<QString, InkStyle> factoryToolStyles();
    // `style` for every tool, or the factory style of each when there is none.
    static std::map<QString, InkStyle> futureToolStyles(const std::optional<InkStyle>& style);

    // The generation after `current`: one more, or 0 after the largest 64-bit value.
    static std::int64_t nextToolDefaultsGeneration(std::int64_t current);

    // The image frame that new captures and results start with: the JSON form stored as data under the
    // key, or none when the key is absent or its value does not decode (not reported).
    static std::optional<ImageFrameStyle> defaultImageFrame(const DefaultsStore& defaults);
};

} // namespace zavo
