#pragma once

#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace zavo {

// A list of values kept in chunks of a fixed size, each shared between the copies of the list until one
// of them writes it.
//
// Copying the list copies its few hundred chunk pointers; a change copies the chunks it writes. Appending
// to, or changing one element of, a list of 100,000 elements held by an older copy as well copies one
// chunk and the chunk pointers instead of every element. Removing or inserting in the middle moves the
// elements behind it, so it copies the chunks from there to the end.
//
// Every chunk but the last is full, so element `i` lies in chunk `i / chunkSize` and reading by index
// costs one more step than with QList.
template <class T, qsizetype ChunkSize = 256> class ChunkedList {
    struct Chunk : QSharedData {
        Chunk() { items.reserve(ChunkSize); }
        Chunk(const Chunk& other) : QSharedData(other), items(other.items) { items.reserve(ChunkSize); }
        std::vector<T> items;
    };
    using ChunkPointer = QSharedDataPointer<Chunk>;

public:
    static constexpr qsizetype chunkSize = ChunkSize;

    using value_type = T;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = const T&;
    using const_reference = const T&;

    // Walks the elements read-only. It keeps its place in the chunk it is in, so that stepping costs
    // as little as with QList.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const T& operator*() const { return *item_; }
        const T* operator->() const { return item_; }
        const T& operator[](qsizetype n) const { return list_->at(at_ + n); }
        const_iterator& operator++() {
            if (++at_ % ChunkSize == 0)
                find();
            else
                ++item_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() {
            if (at_-- % ChunkSize == 0 || !item_)
                find();
            else
                --item_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(qsizetype n) {
            at_ += n;
            find();
            return *this;
        }
        const_iterator& operator-=(qsizetype n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, qsizetype n) { return it += n; }
        friend const_iterator operator+(qsizetype n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

    private:
        friend class ChunkedList;
        const_iterator(const ChunkedList* list, qsizetype at) : list_(list), at_(at) { find(); }
        void find() { item_ = at_ >= 0 && at_ < list_->size_ ? &list_->at(at_) : nullptr; }
        const ChunkedList* list_ = nullptr;
        qsizetype at_ = 0;
        // The element at `at_`; null outside the list.
        const T* item_ = nullptr;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    ChunkedList() = default;
    ChunkedList(const ChunkedList&) = default;
    ChunkedList& operator=(const ChunkedList&) = default;
    // A list moved from is empty: its count goes with its chunks, so that it can be filled again.
    ChunkedList(ChunkedList&& other) noexcept
        : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {
        other.chunks_.clear();
    }
    ChunkedList& operator=(ChunkedList&& other) noexcept {
        if (this != &other) {
            chunks_ = std::move(other.chunks_);
            size_ = std::exchange(other.size_, 0);
            other.chunks_.clear();
        }
        return *this;
    }
    ChunkedList(const QList<T>& values) {
        for (const T& value : values)
            append(value);
    }
    ChunkedList(std::initializer_list<T> values) {
        for (const T& value : values)
            append(value);
    }

    qsizetype size() const { return size_; }
    qsizetype count() const { return size_; }
    qsizetype length() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    bool empty() const { return size_ == 0; }

    const T& at(qsizetype i) const { return chunks_.at(i / ChunkSize)->items[size_t(i % ChunkSize)]; }
    const T& operator[](qsizetype i) const { return at(i); }
    const T& first() const { return at(0); }
    const T& last() const { return at(size_ - 1); }
    const T& front() const { return first(); }
    const T& back() const { return last(); }
    const T& constFirst() const { return first(); }
    const T& constLast() const { return last(); }

    // The element to write: its chunk is copied first when another list still holds it.
    T& operator[](qsizetype i) { return writable(i / ChunkSize).items[size_t(i % ChunkSize)]; }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    qsizetype indexOf(const T& value, qsizetype from = 0) const {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < size_; ++i)
            if (at(i) == value)
                return i;
        return -1;
    }
    bool contains(const T& value) const { return indexOf(value) >= 0; }

    // Reading goes chunk by chunk, so a list is always reserved enough.
    void reserve(qsizetype) {}
    void clear() {
        chunks_.clear();
        size_ = 0;
    }
    void append(T value) {
        if (size_ % ChunkSize == 0)
            chunks_.append(ChunkPointer(new Chunk));
        writable(chunks_.size() - 1).items.push_back(std::move(value));
        ++size_;
    }
    void append(const ChunkedList& other) {
        for (const T& value : other)
            append(value);
    }
    void append(const QList<T>& values) {
        for (const T& value : values)
            append(value);
    }
    void push_back(T value) { append(std::move(value)); }
    void prepend(T value) { insert(0, std::move(value)); }
    // Moves every element from `i` on one place back.
    void insert(qsizetype i, T value) {
        if (i == size_)
            return append(std::move(value));
        if (size_ % ChunkSize == 0)
            chunks_.append(ChunkPointer(new Chunk));
        for (qsizetype k = i / ChunkSize; k < chunks_.size(); ++k) {
            std::vector<T>& items = writable(k).items;
            const auto at = k == i / ChunkSize ? items.begin() + i % ChunkSize : items.begin();
            items.insert(at, std::move(value));
            if (qsizetype(items.size()) <= ChunkSize)
                break;
            value = std::move(items.back());
            items.pop_back();
        }
        ++size_;
    }
    void replace(qsizetype i, T value) { (*this)[i] = std::move(value); }
    // Moves every element behind `i` one place forward.
    void removeAt(qsizetype i) {
        const qsizetype first = i / ChunkSize;
        for (qsizetype k = first; k < chunks_.size(); ++k) {
            std::vector<T>& items = writable(k).items;
            items.erase(k == first ? items.begin() + i % ChunkSize : items.begin());
            if (k + 1 < chunks_.size())
                items.push_back(chunks_.at(k + 1)->items.front());
        }
        if (chunks_.last()->items.empty())
            chunks_.removeLast();
        --size_;
    }
    void removeFirst() { removeAt(0); }
    void removeLast() { removeAt(size_ - 1); }
    // Chunks before the first removed element stay shared; the rest are made anew.
    template <class Predicate> qsizetype removeIf(Predicate predicate) {
        qsizetype first = 0;
        while (first < size_ && !predicate(at(first)))
            ++first;
        if (first == size_)
            return 0;
        const qsizetype kept = first / ChunkSize;
        ChunkedList rest;
        for (qsizetype i = kept * ChunkSize; i < size_; ++i)
            if (i < first || (i > first && !predicate(at(i))))
                rest.append(at(i));
        const qsizetype removed = size_ - kept * ChunkSize - rest.size_;
        chunks_.resize(kept);
        chunks_.append(rest.chunks_);
        size_ -= removed;
        return removed;
    }

    QList<T> toList() const {
        QList<T> values;
        values.reserve(size_);
        for (const ChunkPointer& chunk : chunks_)
            values.append(QList<T>(chunk->items.begin(), chunk->items.end()));
        return values;
    }
    // Explicit, so that no caller copies a long list unawares.
    explicit operator QList<T>() const { return toList(); }

    // True when both lists are copies of one, untouched since.
    bool sharesStorageWith(const ChunkedList& other) const {
        return size_ == other.size_ && chunks_.constData() == other.chunks_.constData();
    }
    // How many elements both lists begin and end with that `same` finds alike (the ends not overlapping
    // the beginnings). Chunks both hold in the same place are alike without a look at their elements.
    template <class Same>
    std::pair<qsizetype, qsizetype> sharedEnds(const ChunkedList& other, Same same) const {
        const qsizetype shorter = std::min(size_, other.size_);
        qsizetype head = 0;
        while (head < shorter) {
            const qsizetype k = head / ChunkSize;
            if (head % ChunkSize == 0 && head + ChunkSize <= shorter &&
                chunks_.at(k) == other.chunks_.at(k)) {
                head += ChunkSize;
                continue;
            }
            if (!same(at(head), other.at(head)))
                break;
            ++head;
        }
        qsizetype tail = 0;
        const bool aligned = size_ % ChunkSize == other.size_ % ChunkSize;
        while (tail < shorter - head) {
            const qsizetype i = size_ - 1 - tail, j = other.size_ - 1 - tail;
            if (aligned && i % ChunkSize == ChunkSize - 1 && tail + ChunkSize <= shorter - head &&
                chunks_.at(i / ChunkSize) == other.chunks_.at(j / ChunkSize)) {
                tail += ChunkSize;
                continue;
            }
            if (!same(at(i), other.at(j)))
                break;
            ++tail;
        }
        return {head, tail};
    }
    // Chunks both hold in the same place are equal without a look at their elements.
    template <class Equal> bool equals(const ChunkedList& other, Equal equal) const {
        if (sharesStorageWith(other))
            return true;
        if (size_ != other.size_)
            return false;
        for (qsizetype k = 0; k < chunks_.size(); ++k) {
            const Chunk* a = chunks_.at(k).constData();
            const Chunk* b = other.chunks_.at(k).constData();
            if (a != b &&
                !std::equal(a->items.begin(), a->items.end(), b->items.begin(), b->items.end(), equal))
                return false;
        }
        return true;
    }
    friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
        return a.equals(b, [](const T& x, const T& y) { return x == y; });
    }
    friend bool operator==(const ChunkedList& a, const QList<T>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    Chunk& writable(qsizetype k) { return *chunks_[k].data(); }

    QList<ChunkPointer> chunks_;
    qsizetype size_ = 0;
};

} // namespace zavo
