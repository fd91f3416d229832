#pragma once

#include "Foundation/ChunkedList.h"

#include <QUuid>

namespace zavo {

// The ids of a scene's objects from back to front. Chunked, so that adding an object to a large scene
// whose history holds the order as well copies one chunk of ids instead of all of them.
using LayerOrder = ChunkedList<QUuid>;

} // namespace zavo
