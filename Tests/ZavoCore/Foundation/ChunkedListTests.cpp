#include "Foundation/ChunkedList.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace zavo;

namespace {

// Chunks of three, so that a short walk crosses chunk boundaries all the time.
using Chunked = ChunkedList<int, 3>;

// The elements both lists begin and then end with, found one by one.
std::pair<qsizetype, qsizetype> plainSharedEnds(const QList<int>& a, const QList<int>& b) {
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < shorter && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    return {head, tail};
}

} // namespace

// Every change of a copy must leave it as the same change leaves a plain list, and leave the copies it was
// made from (the older states, as a history keeps them) as they were; comparing and finding the shared
// ends must answer as reading every element does.
TEST(ChunkedList, ChangesACopyAsAPlainListAndLeavesTheOlderCopiesAlone) {
    std::mt19937 random(3);
    const auto below = [&](qsizetype n) {
        return static_cast<qsizetype>(random() % static_cast<unsigned>(std::max<qsizetype>(n, 1)));
    };
    QList<Chunked> states{Chunked()};
    QList<QList<int>> plain{QList<int>()};
    int next = 0;
    for (int step = 0; step < 600; ++step) {
        const qsizetype from = below(states.size());
        Chunked list = states[from];
        QList<int> model = plain[from];
        const qsizetype size = model.size();
        std::string what;
        switch (below(8)) {
        case 0:
        case 1:
            what = "append";
            list.append(next);
            model.append(next++);
            break;
        case 2: {
            what = "insert";
            const qsizetype at = below(size + 1);
            list.insert(at, next);
            model.insert(at, next++);
            break;
        }
        case 3:
            what = "remove one";
            if (size > 0) {
                const qsizetype at = below(size);
                list.removeAt(at);
                model.removeAt(at);
            }
            break;
        case 4: {
            what = "remove where";
            const int divisor = 2 + int(below(6));
            const auto odd = [&](int value) {
                return value % divisor == 1;
            };
            EXPECT_EQ(list.removeIf(odd), model.removeIf(odd));
            break;
        }
        case 5:
            what = "write one";
            if (size > 0) {
                const qsizetype at = below(size);
                list[at] = next;
                model[at] = next++;
            }
            break;
        case 6:
            what = "remove the last or prepend";
            if (size > 0 && below(2)) {
                list.removeLast();
                model.removeLast();
            } else {
                list.prepend(next);
                model.prepend(next++);
            }
            break;
        default:
            what = "clear";
            if (below(10) == 0) {
                list.clear();
                model.clear();
            }
            break;
        }
        const std::string trace = "step " + std::to_string(step) + ": " + what;
        ASSERT_EQ(list.toList(), model) << trace;
        ASSERT_EQ(list.size(), model.size()) << trace;
        ASSERT_TRUE(std::equal(list.begin(), list.end(), model.begin(), model.end())) << trace;
        ASSERT_TRUE(std::equal(list.rbegin(), list.rend(), model.rbegin(), model.rend())) << trace;
        if (!model.isEmpty()) {
            const qsizetype k = below(model.size());
            ASSERT_EQ(*(list.end() - (model.size() - k)), model[k]) << trace;
            ASSERT_EQ(list.begin()[k], model[k]) << trace;
        }
        const qsizetype other = below(states.size());
        ASSERT_EQ(list == states[other], model == plain[other]) << trace;
        ASSERT_EQ(states[from].sharedEnds(list, std::equal_to<int>()), plainSharedEnds(plain[from], model))
            << trace;
        ASSERT_EQ(states[other].sharedEnds(list, std::equal_to<int>()), plainSharedEnds(plain[other], model))
            << trace;
        states.append(list);
        plain.append(model);
    }
    for (qsizetype i = 0; i < states.size(); ++i)
        ASSERT_EQ(states[i].toList(), plain[i]) << "state " << i;
}

TEST(ChunkedList, CopiesShareTheirStorageUntilOneIsWritten) {
    const Chunked original{1, 2, 3, 4, 5, 6, 7};
    Chunked copy = original;
    EXPECT_TRUE(copy.sharesStorageWith(original));
    copy[4] = 50;
    EXPECT_FALSE(copy.sharesStorageWith(original));
    EXPECT_EQ(original.at(4), 5);
    EXPECT_EQ(copy, (QList<int>{1, 2, 3, 4, 50, 6, 7}));

    // A chunk both still share stands at the ends only where both ends fall on its last place.
    const Chunked six{1, 2, 3, 4, 5, 6};
    Chunked shifted = six;
    shifted[1] = 9;
    shifted.append(6);
    EXPECT_EQ(shifted.sharedEnds(six, std::equal_to<int>()), std::make_pair(qsizetype(1), qsizetype(1)));
}

// A list moved from, by construction or by assignment, is empty and takes new elements; a list assigned to
// itself keeps its elements.
TEST(ChunkedList, AListMovedFromIsEmptyAndCanBeFilledAgain) {
    const QList<int> seven{1, 2, 3, 4, 5, 6, 7};
    const std::function<Chunked(Chunked&)> moves[] = {
        [](Chunked& from) { return Chunked(std::move(from)); },
        [](Chunked& from) {
            Chunked to{9, 9, 9, 9};
            to = std::move(from);
            return to;
        },
    };
    for (const auto& move : moves) {
        Chunked from = seven;
        const Chunked to = move(from);
        EXPECT_EQ(to, seven);
        EXPECT_TRUE(from.isEmpty());
        EXPECT_EQ(from.begin(), from.end());
        from.append(8);
        from.insert(0, 0);
        EXPECT_EQ(from, (QList<int>{0, 8}));
    }
    Chunked self = seven;
    Chunked& alias = self;
    self = alias;
    EXPECT_EQ(self, seven);
    self = std::move(alias);
    EXPECT_EQ(self, seven);
}
