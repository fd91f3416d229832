/*
 * Converts between plain lists and MarkList, copying each mark, and compares two lists by content.
 */
#include "Document/MarkList.h"

namespace zavo {

MarkList::MarkList(const QList<Mark>& marks) {
    for (const Mark& mark : marks)
        append(mark);
}

MarkList::MarkList(std::initializer_list<Mark> marks) {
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
    // Testing the address first spares comparing points and text, and makes a shared mark equal
    // even if a field is NaN.
    return a.elements_.equals(b.elements_, [](const MarkList::Element& x, const MarkList::Element& y) {
        return x.constData() == y.constData() || x->mark == y->mark;
    });
}

} // namespace zavo
