#pragma once

#include "Document/ToolKinds.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace zavo {

// The one description of every annotation tool that windows read: its English title key (translated by
// the caller), its icon name and its editor key. Adding a tool means adding one row here.
struct ToolDescription {
    Tool tool;
    const char* title;
    const char* symbol;
    const char* editorKey;
};

const std::array<ToolDescription, 11>& toolDescriptions();
const ToolDescription& describe(Tool tool);
inline QString toolTitle(Tool tool) {
    return QString::fromLatin1(describe(tool).title);
}
inline QString toolSymbol(Tool tool) {
    return QString::fromLatin1(describe(tool).symbol);
}

// An icon as handed to a caller: a black-on-transparent picture (tinted by whoever draws it) and the
// accessible description the caller asked for.
struct ArtworkImage {
    QImage image;
    QString description;
};

// Keeps made icons by name. Growing past `limit` names empties it at once rather than evicting one by one.
class ArtworkCache {
public:
    using Maker = std::function<QImage(const QString&)>;
    ArtworkCache(Maker maker, int limit) : maker_(std::move(maker)), limit_(limit) {}

    // The picture for `name`, made and kept on first request; a name that makes nothing is not kept.
    QImage image(const QString& name);
    int count() const { return static_cast<int>(originals_.size()); }

private:
    Maker maker_;
    int limit_;
    QHash<QString, QImage> originals_;
};

class ToolArtwork {
public:
    static constexpr int cacheLimit = 256;
    // Side of the drawn icons, in points.
    static constexpr int side = 20;

    // The icon behind a name ("zavo.text-tool", "chevron.right", "pencil.tip"...) with the given
    // description, or none when the name names nothing. Each call returns its own copy.
    static std::optional<ArtworkImage> image(const QString& symbol, const QString& description);
    // The picture for a name before any cache: the program's drawings, else the platform's symbol icons.
    static QImage make(const QString& symbol);
    static int cachedCount();
};

// The "restore initial" command icon, 24 x 24 points, described by the translated "Restore initial".
struct ResetCommandIcon {
    static ArtworkImage image();
    static QImage picture();
};

// The status-bar icon, 20 x 20 points, described as "Zavo" in every language.
struct BrandMenuIcon {
    static ArtworkImage image();
};

} // namespace zavo
