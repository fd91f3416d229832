/*
 * Remembers computed number sets under display, tool and excluded ids, within limits on entries
 * and on numbers held in total. A lookup and a store each take the lock, and the computation runs
 * between them without it.
 */
#include "DesktopHistory/NumberReservationCache.h"

#include <QHash>

namespace zavo {

std::size_t NumberReservationCache::KeyHash::operator()(const Key& key) const {
    const std::string_view tool = toString(key.tool);
    std::size_t seed = qHashBits(tool.data(), tool.size(), qHash(key.display));
    // The set iterates in sorted order, so equal sets give equal seeds.
    for (const QUuid& id : key.excluded)
        seed = qHashMulti(seed, id);
    return seed;
}

NumberReservationCache::Numbers NumberReservationCache::result(DisplayID display, Tool tool,
                                                               const std::set<QUuid>& excluded,
                                                               const std::function<Numbers()>& compute) {
    if (excluded.size() > maximumExcluded)
        return compute();
    Key key{display, tool, excluded};
    {
        const std::lock_guard guard(lock_);
        const auto found = values_.find(key);
        if (found != values_.end())
            return found->second;
    }
    Numbers numbers = compute();
    const auto size = static_cast<std::int64_t>(numbers.size());
    // Such a set would not fit even into an empty cache, so it is returned without clearing the
    // others.
    if (size > maximumNumbers)
        return numbers;
    const std::lock_guard guard(lock_);
    // A request that overlapped this one may have stored the same key meanwhile; its set is the same.
    if (values_.contains(key))
        return numbers;
    // With 60000 numbers held, a set of 5000 would pass 64000, so all goes and the count restarts
    // at 5000. The entry limit also bounds empty sets, which add nothing to the count.
    if (values_.size() >= maximumEntries || cachedNumbers_ + size > maximumNumbers) {
        values_.clear();
        cachedNumbers_ = 0;
    }
    values_.emplace(std::move(key), numbers);
    cachedNumbers_ += size;
    return numbers;
}

std::size_t NumberReservationCache::entryCount() const {
    const std::lock_guard guard(lock_);
    return values_.size();
}

std::int64_t NumberReservationCache::cachedNumbers() const {
    const std::lock_guard guard(lock_);
    return cachedNumbers_;
}

} // namespace zavo
