#pragma once

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <cstdint>
#include <utility>

namespace zavo {

// The payload of a `renumberArrows` mutation: the new number of each renumbered arrow, stored as one
// array that alternates id and number, [id, n, id, n, ...], in the order the entries were given.
namespace arrowNumbering {

inline constexpr qsizetype maximumEntries = 100'000;
inline constexpr std::int64_t minimumNumber = 1;
inline constexpr std::int64_t maximumNumber = 1'000'000;

using Entries = QList<std::pair<QUuid, std::int64_t>>;

QByteArray encode(const Entries& entries);
// Text that is not such an array fails with "malformed arrow numbering"; more than maximumEntries
// entries or a number outside minimumNumber ... maximumNumber with "invalid arrow numbering".
Entries decode(const QByteArray& payload);

} // namespace arrowNumbering
} // namespace zavo
