#pragma once

#include "Document/InkStyle.h"
#include "Document/ToolKinds.h"
#include "Editing/StylePreferencesStore.h"

#include <QString>
#include <QStringList>
#include <optional>

// Named drawing styles the user keeps for reuse, and the factory style a tool returns to. The rules here
// are shared by the style panel and the presets window, so both list, name and compare presets alike.
namespace zavo::stylePresets {

using Presets = StylePreferencesStore::Styles;

// The style a tool draws with before any choice of the user, in panel units.
InkStyle factoryStyle(Tool tool);

// The style the presets window saves when the text tool remembers none.
InkStyle fallbackTextStyle();

// Preset names in plain ascending string order (upper case before lower case).
QStringList sortedNames(const Presets& presets);

// A name typed in the presets window: trimmed of white space and line breaks, non-empty and at most
// 1024 bytes in UTF-8; none otherwise.
std::optional<QString> acceptedName(const QString& typed);

// Whether a name typed in the style panel is empty once spaces and tabs are taken off both ends. The
// panel stores the name as typed otherwise.
bool isBlankPanelName(const QString& typed);

// The stored name that is the same text as `name` (canonically equivalent, case-sensitive).
std::optional<QString> matchingName(const Presets& presets, const QString& name);

// Why a change of the preset set was refused.
enum class Refusal { missing, duplicate };

// The set with the preset `from` stored under `to` instead, or the reason it cannot be: `from` is not
// there, or another preset already has the name `to`. A rename to the same name stores it again.
struct RenameResult {
    std::optional<Presets> presets;
    std::optional<Refusal> refusal;
};
RenameResult renamed(const Presets& presets, const QString& from, const QString& to);

// The set with `style` added under `name`; refused as a duplicate when the name is taken, since an
// existing preset is never overwritten this way.
RenameResult added(const Presets& presets, const QString& name, const InkStyle& style);

} // namespace zavo::stylePresets
