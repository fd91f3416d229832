#pragma once

#include "Document/ToolKinds.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace zavo {

class DefaultsStore;

// The single-letter tool keys of the canvas, which the user may redefine under "editorKeys". A stored
// table replaces the defaults whole; a table holding anything but text is ignored.
namespace EditorKeys {

inline const QString defaultsKey = QStringLiteral("editorKeys");

using Table = std::vector<std::pair<QString, QString>>; // tool case name -> key

// Ten entries; mosaic has no key.
const Table& defaults();
// The table in force, read afresh at every call.
Table bindings(const DefaultsStore& store);
// The tool bound to exactly `key`; none for an empty key, an unbound key or a binding naming no tool.
std::optional<Tool> tool(const QString& key, const DefaultsStore& store);

} // namespace EditorKeys

} // namespace zavo
