#pragma once

#include <QFont>
#include <QString>

namespace zavo {

class DefaultsStore;

// Small pieces the desktop toolbar's files share.
namespace desktopToolbar {

// Whether `key` holds true; false when unset or of another type.
bool storedBool(const DefaultsStore& defaults, const QString& key);
QFont systemFont(int pixels, QFont::Weight weight);

} // namespace desktopToolbar
} // namespace zavo
