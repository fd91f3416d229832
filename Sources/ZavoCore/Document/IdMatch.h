#pragma once

#include <QList>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace zavo {

// Whether an id is one of a set. A few ids, the common case of an edit, are compared in a row rather than
// hashed: an edit of one object asks this of every id of a 100,000-object scene.
class IdMatch {
public:
    explicit IdMatch(const QSet<QUuid>& ids) : set_(ids) {
        if (ids.size() <= few)
            few_ = ids.values();
    }
    bool operator()(const QUuid& id) const {
        if (set_.size() > few)
            return set_.contains(id);
        return std::find(few_.cbegin(), few_.cend(), id) != few_.cend();
    }

private:
    static constexpr qsizetype few = 8;
    QSet<QUuid> set_;
    QList<QUuid> few_;
};

} // namespace zavo
