#pragma once

#include <QSize>

class QImageReader;

namespace zavo {

// The pixel size the data's header declares, whether or not the pixel data after it can be decoded;
// invalid when the header itself cannot be read. Images from outside are held to the limits by this
// size before anything is decoded, so a header that declares too large an image is too large even with
// no pixel data after it.
QSize declaredImageSize(QImageReader& source);

} // namespace zavo
