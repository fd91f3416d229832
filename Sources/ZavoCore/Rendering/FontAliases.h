#pragma once

#include <QString>
#include <QStringList>

// The one table that turns the font names stored in documents (names of faces of the system the
// format comes from) into families installed here. It sits in the core rather than the platform layer
// because the core measures and draws text on its own, off the main thread and without a screen; the
// platform layer and the interface use the same table. Stored names are never rewritten: the table is
// consulted each time a font is made.
namespace zavo::fonts {

struct Face {
    // Families in order of preference; later ones supply glyphs the first lacks (Chinese, Thai).
    QStringList families;
    bool bold = false;
    bool italic = false;
    // The face stands for the system interface font, drawn semibold.
    bool system = false;
};

// The face of a stored font name. An empty name, or a name that is neither in the table nor
// installed, gives the system face.
Face faceFor(const QString& storedName);

// Changes whenever the application's fonts are added or removed, so that what was remembered about
// fonts (faces, glyph outlines) is known to be stale.
quint64 databaseGeneration();

// Glyph fallbacks appended to every face so Chinese and Thai text always finds real glyphs,
// whatever fontconfig would have picked.
const QStringList& fallbackFamilies();

} // namespace zavo::fonts
