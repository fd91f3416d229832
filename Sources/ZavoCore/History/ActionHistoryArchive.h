#pragma once

#include "Foundation/Json.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryImageResource.h"
#include "History/HistoryNavigation.h"

#include <QList>
#include <optional>

namespace zavo {

// The stored form of one document's complete edit history ("history.json" of a project package or
// draft): the journal, the images it refers to by id, and the canvas's undo navigation when there is one.
struct ActionHistoryArchive {
    static constexpr qsizetype maximumImages = 101;
    static constexpr std::int64_t maximumPngBytes = 268'435'456;
    static constexpr std::int64_t maximumDecodedBytes = 536'870'912;
    static constexpr std::int64_t maximumJournalJsonBytes = 134'217'728;

    ActionHistoryJournal journal;
    // The journal's original base image and every image a `replace` edit puts in place, each once; the
    // order has no meaning. Images nothing refers to are kept.
    QList<HistoryImageResource> images;
    std::optional<HistoryNavigationArchive> navigation;

    ActionHistoryArchive(ActionHistoryJournal journal, QList<HistoryImageResource> images,
                         std::optional<HistoryNavigationArchive> navigation = std::nullopt)
        : journal(std::move(journal)), images(std::move(images)), navigation(std::move(navigation)) {}

    bool operator==(const ActionHistoryArchive&) const = default;

    Json toJson() const;
    // Reads the archive under its count and PNG byte limits; a damaged archive is refused whole.
    // `decodedTexts` holds the images' Base64 texts when the document's reader decoded them as it went.
    static ActionHistoryArchive fromJson(const Json& value, const DecoderUserInfo& userInfo = {},
                                         base64::DecodedTexts* decodedTexts = nullptr);
    static ActionHistoryArchive fromJsonBytes(const QByteArray& data, const DecoderUserInfo& userInfo = {});

    // Validates the journal and the navigation, the JSON size of the journal, and that the images are
    // exactly addressable, decodable within the memory budget (identical PNG data decoded once) and cover
    // every image the journal needs. Throws the first fault found; changes nothing.
    void validate() const;
    // validate() but for the JSON size of the journal, for a writer that measures the journal's text as it
    // writes it (checkJournalJsonBytes) rather than making the journal's JSON once more only to measure it.
    void validateAllButJournalSize() const;
    static void checkJournalJsonBytes(std::int64_t bytes);

private:
    void validateImages() const;
};

} // namespace zavo
