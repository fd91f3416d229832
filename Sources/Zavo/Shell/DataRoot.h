#pragma once

#include "Foundation/ZavoError.h"

#include <QString>

namespace zavo {

class DataRootError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

// The private data root must be an absolute folder the program can write into (or create). An empty
// or relative root would put drafts into whatever the working directory happens to be, so it is refused
// before anything is written.
namespace DataRoot {

// `base` is the user's data folder; returns `base`/`name`. Throws DataRootError with the reason.
QString resolve(const QString& base, const QString& name);
// Throws DataRootError when `root` is not an absolute, writable (or creatable) folder. Creates nothing.
void check(const QString& root);

} // namespace DataRoot

} // namespace zavo
