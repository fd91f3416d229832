#pragma once

#include "Document/Mark.h"
#include "Foundation/ChunkedList.h"

#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace zavo {

// The marks of a scene: a list of values whose elements keep their storage apart, each shared between
// the copies of the list until one of them writes it.
//
// Scenes are copied on every edit and every history step, and a scene holds up to 100,000 marks. With
// a list of plain marks the first change to a copy duplicated every mark, and comparing two copies read
// all of them. Here a copy duplicates a few hundred chunk pointers, a change copies the one mark it
// writes and the chunk of pointers that holds it, and two lists that hold the same stored mark see it as
// equal without reading it.
//
// Reading is as with QList. Writing goes through the non-const `operator[]`, `first`, `last`, `replace`
// and the list operations; there is deliberately no mutable iteration, so that a loop that only reads
// never copies the marks it walks.
class MarkList {
    struct Stored : QSharedData {
        explicit Stored(Mark value) : mark(std::move(value)) {}
        Mark mark;
    };
    using Element = QSharedDataPointer<Stored>;
    using Elements = ChunkedList<Element>;

public:
    using value_type = Mark;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = const Mark&;
    using const_reference = const Mark&;

    // Walks the marks read-only.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Mark;
        using difference_type = qsizetype;
        using pointer = const Mark*;
        using reference = const Mark&;

        const_iterator() = default;
        const Mark& operator*() const { return (*at_)->mark; }
        const Mark* operator->() const { return &(*at_)->mark; }
        const Mark& operator[](qsizetype n) const { return at_[n]->mark; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(qsizetype n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(qsizetype n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, qsizetype n) { return it += n; }
        friend const_iterator operator+(qsizetype n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

    private:
        friend class MarkList;
        explicit const_iterator(Elements::const_iterator at) : at_(at) {}
        Elements::const_iterator at_;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    MarkList() = default;
    // Every mark gets storage of its own.
    MarkList(const QList<Mark>& marks);
    MarkList(std::initializer_list<Mark> marks);

    qsizetype size() const { return elements_.size(); }
    qsizetype count() const { return elements_.size(); }
    bool isEmpty() const { return elements_.isEmpty(); }
    bool empty() const { return elements_.isEmpty(); }

    const Mark& at(qsizetype i) const { return elements_.at(i)->mark; }
    const Mark& operator[](qsizetype i) const { return at(i); }
    const Mark& first() const { return at(0); }
    const Mark& last() const { return at(size() - 1); }
    const Mark& front() const { return first(); }
    const Mark& back() const { return last(); }

    // The mark to write: it is copied first when another list still holds it.
    Mark& operator[](qsizetype i) { return elements_[i]->mark; }
    Mark& first() { return (*this)[0]; }
    Mark& last() { return (*this)[size() - 1]; }
    Mark& front() { return first(); }
    Mark& back() { return last(); }

    const_iterator begin() const { return const_iterator(elements_.begin()); }
    const_iterator end() const { return const_iterator(elements_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    void reserve(qsizetype size) { elements_.reserve(size); }
    void clear() { elements_.clear(); }
    void append(Mark mark) { elements_.append(Element(new Stored(std::move(mark)))); }
    // The marks of `other` join this list still shared with it.
    void append(const MarkList& other) { elements_.append(other.elements_); }
    void prepend(Mark mark) { elements_.prepend(Element(new Stored(std::move(mark)))); }
    void insert(qsizetype i, Mark mark) { elements_.insert(i, Element(new Stored(std::move(mark)))); }
    // Puts `mark` in the place of the one at `i`, which is not copied on the way.
    void replace(qsizetype i, Mark mark) { elements_.replace(i, Element(new Stored(std::move(mark)))); }
    void removeAt(qsizetype i) { elements_.removeAt(i); }
    void removeFirst() { elements_.removeFirst(); }
    void removeLast() { elements_.removeLast(); }
    // `predicate` receives each mark as const Mark&.
    template <class Predicate> qsizetype removeIf(Predicate predicate) {
        return elements_.removeIf(
            [&](const Element& element) { return predicate(element.constData()->mark); });
    }

    // True when the mark at `i` and the one at `j` of `other` are the same stored mark, hence equal.
    // False says nothing: separately stored marks may still be equal.
    bool sharesMark(qsizetype i, const MarkList& other, qsizetype j) const {
        return elements_.at(i).constData() == other.elements_.at(j).constData();
    }
    // How many marks this list and `other` begin with, and then end with, that are the same stored marks:
    // the marks a change from one list to the other did not touch. The ends do not overlap the beginnings.
    std::pair<qsizetype, qsizetype> sharedEnds(const MarkList& other) const {
        return elements_.sharedEnds(other.elements_, [](const Element& a, const Element& b) {
            return a.constData() == b.constData();
        });
    }
    // True when both lists are copies of one, untouched since: equal without a look at any mark.
    bool sharesStorageWith(const MarkList& other) const {
        return elements_.sharesStorageWith(other.elements_);
    }

    // A list of plain marks, for code that needs one.
    QList<Mark> toList() const;

    // Marks held in the same storage are not read.
    friend bool operator==(const MarkList& a, const MarkList& b);

private:
    Elements elements_;
};

} // namespace zavo
