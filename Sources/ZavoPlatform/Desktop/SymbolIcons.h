#pragma once

#include <QImage>
#include <QString>

namespace zavo {

// The icons behind the symbol names the interface uses ("pencil.tip", "ellipsis.circle"...). Each known
// name maps to a freedesktop theme icon; where the desktop's theme lacks it (or no theme is set, as under
// the offscreen platform) a simple drawing of ours stands in, so every known name always gives a picture.
class SymbolIcons {
public:
    // Side of the square in which icons are made, in device-independent pixels.
    static constexpr int side = 20;
    // Device pixels per point of the images made here.
    static constexpr qreal pixelRatio = 2;

    // The icon for a symbol name as a black-on-transparent picture, or a null image for an unknown name.
    static QImage image(const QString& symbolName);
    // The theme icon name a symbol maps to, or an empty text for an unknown name.
    static QString themeName(const QString& symbolName);
    // The drawn stand-in alone (used when the theme has no such icon), null for an unknown name.
    static QImage drawnImage(const QString& symbolName);
};

} // namespace zavo
