#include "Document/MarkList.h"

namespace zavo {

MarkList::MarkList(const QList<Mark>& marks) {
    elements_.reserve(marks.size());
    for (const Mark& mark : marks)
        append(mark);
}

MarkList::MarkList(std::initializer_list<Mark> marks) {
    elements_.reserve(static_cast<qsizetype>(marks.size()));
    for (const Mark& mark : marks)
        append(mark);
}

QList<Mark> MarkList::toList() const {
    QList<Mark> marks;
    marks.reserve(size());
    for (const Mark& mark : *this)
        marks.append(mark);
    return marks;
}

bool operator==(const MarkList& a, const MarkList& b) {
    if (a.sharesStorageWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a.sharesMark(i, b, i) && !(a[i] == b[i]))
            return false;
    }
    return true;
}

} // namespace zavo
