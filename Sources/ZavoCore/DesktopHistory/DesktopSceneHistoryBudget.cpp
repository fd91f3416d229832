/*
 * Estimates the memory a history state needs and throws when a limit is passed. validateBudget()
 * first checks counts and the agreement between groups and journals, then adds up initial scenes,
 * actions and decoded images. Images are keyed by the hash of their bytes, so the same picture
 * counts once wherever it is used. Costs are remembered per action id and per display between
 * calls, which holds only while the content behind an id or display stays the same; code that
 * changes it must clear the four memo tables.
 */
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/Sticker.h"
#include "Foundation/CoreError.h"
#include "Foundation/Json.h"
#include "Foundation/Sha256.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>
#include <cmath>

namespace zavo {

namespace {

using Kind = HistoryMutation::Kind;

// Equal keys mean equal image bytes and so equal sizes, which makes overwriting harmless and keeps
// shared images from adding up.
void merge(DesktopSceneHistory::ImageSizes& into, const DesktopSceneHistory::ImageSizes& from) {
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into.insert(it.key(), it.value());
}

// Width and height from the image's header; nothing is decoded.
QSize headerSize(const QByteArray& image) {
    QBuffer buffer;
    buffer.setData(image);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // An unrecognised image gives an invalid size, like the failed open above, and resources()
    // rejects both.
    return reader.size();
}

} // namespace

// A rough estimate, not a measurement. An action with one mutation holding 10 new points and one
// patch with a 50-byte value costs 256 + 320 + 178 + 256 = 1010.
std::int64_t DesktopSceneHistory::actionCost(const HistoryAction& action) {
    std::int64_t cost = 256;
    for (const HistoryMutation& mutation : action.mutations) {
        if (mutation.payload)
            cost += mutation.payload.byteSize();
        if (mutation.oldPoints)
            cost += 32 * static_cast<std::int64_t>(mutation.oldPoints->size());
        if (mutation.newPoints)
            cost += 32 * static_cast<std::int64_t>(mutation.newPoints->size());
        // A patch without a value still costs its fixed 128.
        for (const HistoryPropertyPatch& patch : mutation.properties)
            cost += (patch.value ? patch.value->size() : 0) + 128;
        cost += 256;
    }
    return cost;
}

// Images enter an action in two ways: inside the payload of a created sticker, or as a patch that
// replaces the sticker's image.
QList<QByteArray> DesktopSceneHistory::actionImages(const HistoryAction& action) {
    QList<QByteArray> images;
    for (const HistoryMutation& mutation : action.mutations) {
        if (mutation.kind == Kind::createSticker && mutation.payload)
            images.append(Sticker::fromJson(json::parse(*mutation.payload, "invalid history payload")).png);
        for (const HistoryPropertyPatch& patch : mutation.properties) {
            // Only a path of exactly one element counts, so a nested property that happens to be
            // called "png" is not read as an image.
            if (patch.value && patch.path.size() == 1 && patch.path.front() == "png") {
                const Json value = json::parse(*patch.value, "invalid sticker image property");
                images.append(json::toBytes(value, static_cast<std::size_t>(maximumBytes),
                                            "invalid sticker image property"));
            }
        }
    }
    return images;
}

// Maps each distinct image to its estimated decoded size, and throws for the first one that is
// unreadable or too large.
DesktopSceneHistory::ImageSizes DesktopSceneHistory::resources(const QList<QByteArray>& images) {
    ImageSizes table;
    for (const QByteArray& image : images) {
        const QString key = QString::fromLatin1(Sha256::hex(image));
        if (table.contains(key))
            continue;
        const QSize size = headerSize(image);
        // Worked out in floating point so that large sides cannot overflow an integer before the
        // limits are tested.
        const double width = size.width();
        const double height = size.height();
        const auto usable = [](double side) {
            return std::isfinite(side) && side > 0 && side <= static_cast<double>(maximumImageSide);
        };
        // QSize counts a side of 0 as valid, so the check for sides above 0 is needed as well.
        if (!size.isValid() || !usable(width) || !usable(height))
            throw CoreError::invalidImage();
        // Four bytes per pixel, with each row rounded up to a multiple of 64. For 100 by 50, 400
        // bytes per row become 448, giving 22400.
        const double decoded = std::ceil(width * 4 / 64) * 64 * height;
        if (decoded > static_cast<double>(maximumBytes))
            throw CoreError::tooLarge();
        table.insert(key, static_cast<std::int64_t>(decoded));
    }
    return table;
}

// Throws on the first broken limit and leaves the history state alone, though the memo tables may
// have grown. Callers run it before they install a state.
void DesktopSceneHistory::validateBudget(const State& state) {
    if (state.versions.size() > maximumVersions)
        throw CoreError::invalidProject(historyFullReason);
    // A set, because versions forked from one another share groups: three versions with the same
    // 10 groups count as 10.
    QSet<QUuid> groupIDs;
    for (const Version& version : state.versions) {
        for (const Group& group : version.groups)
            groupIDs.insert(group.id);
    }
    if (groupIDs.size() > maximumGroups)
        throw CoreError::invalidProject(historyFullReason);

    // For each display, the groups' members read in group order must give exactly the visible
    // actions. With a, b, c visible, groups {a} and {b, c} pass, while {b, c} before {a} fails.
    for (const Version& version : state.versions) {
        for (const auto& [display, journal] : version.journals) {
            const QList<QUuid>& visible = journal.currentVersion().actionIDs;
            qsizetype position = 0;
            bool matches = true;
            for (const Group& group : version.groups) {
                const auto member = group.members.find(display);
                if (member == group.members.end())
                    continue;
                for (const QUuid& id : member->second) {
                    if (position >= visible.size() || visible[position] != id) {
                        matches = false;
                        break;
                    }
                    ++position;
                }
                if (!matches)
                    break;
            }
            // A position short of the end means that some visible action belongs to no group.
            if (!matches || position != visible.size())
                throw CoreError::invalidProject(invalidGroupsReason);
        }
    }

    // Each action and initial scene counts once, however many versions and states hold it.
    std::map<DisplayID, const Scene*> initialScenes;
    QHash<QUuid, const HistoryAction*> actions;
    for (const Version& version : state.versions) {
        for (const auto& [display, journal] : version.journals) {
            // This limit applies to each journal alone, before the total is known.
            if (journal.estimatedEditingBytes() > maximumJournalBytes)
                throw CoreError::tooLarge();
            initialScenes[display] = &journal.initialScene();
            for (const HistoryAction& action : journal.actions())
                actions.insert(action.id, &action);
        }
    }

    // A memo entry is stored only once both of its halves are known, so an image that failed once is
    // read again next time rather than passed as measured.
    std::int64_t total = 0;
    ImageSizes images;
    for (const auto& [display, scene] : initialScenes) {
        // Keyed by display alone, so a changed initial scene would go unnoticed here;
        // clearAllToInitial() therefore empties the tables.
        if (!initialCosts_.contains(display)) {
            QList<QByteArray> stickers;
            for (const Sticker& sticker : scene->stickers())
                stickers.append(sticker.png);
            ImageSizes sizes = resources(stickers);
            initialResources_[display] = std::move(sizes);
            initialCosts_[display] = scene->estimatedEditingBytes();
        }
        total += initialCosts_.at(display);
        merge(images, initialResources_.at(display));
    }
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        const auto cost = costByAction_.constFind(it.key());
        if (cost != costByAction_.cend()) {
            total += *cost;
            const auto sizes = decodedByAction_.constFind(it.key());
            if (sizes != decodedByAction_.cend())
                merge(images, *sizes);
            continue;
        }
        ImageSizes sizes = resources(actionImages(**it));
        const std::int64_t actionTotal = actionCost(**it);
        // Has to come before the next line, which moves the sizes away.
        merge(images, sizes);
        decodedByAction_.insert(it.key(), std::move(sizes));
        costByAction_.insert(it.key(), actionTotal);
        total += actionTotal;
    }
    // Added only after both loops, so a 22400-byte image used by three actions and an initial
    // scene adds 22400 once.
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        total += it.value();
    if (total > maximumBytes)
        throw CoreError::tooLarge();
}

} // namespace zavo
