/*
 * Holds MarkList to two standards: it must give the same marks as a plain QList put through the
 * same edits, and copies must share storage until one of them is written. The inputs come from the
 * same three marks, whose ids are uuid(1) to uuid(3). The first test edits a copy and watches the
 * original, the second follows which marks a copy still shares after a write, and the third reads
 * a const list through iterators and accessors.
 */
#include "Document/MarkList.h"
#include "HistoryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;

namespace {

QList<Mark> threeMarks() {
    return {pen(1, {10, 10}), pen(2, {20, 20}), pen(3, {30, 30})};
}

} // namespace

TEST(MarkList, ChangesOneCopyLikeAListOfPlainMarksAndLeavesTheOthersAlone) {
    // Each change runs on a copy of a shared list and, as the model, on a plain list of the same marks.
    struct Case {
        const char* name;
        std::function<void(MarkList&)> change;
        std::function<void(QList<Mark>&)> model;
    };
    const QList<Case> cases = {
        {"write through the index", [](MarkList& m) { m[1].translate(5, 0); },
         [](QList<Mark>& m) {
             m[1].translate(5, 0);
         }},
        {"write the first and the last",
         [](MarkList& m) {
             m.first().locked = true;
             m.last().visible = false;
         },
         [](QList<Mark>& m) {
             m.first().locked = true;
             m.last().visible = false;
         }},
        {"replace",
         [](MarkList& m) {
             m.replace(2, pen(9, {1, 1}));
         },
         [](QList<Mark>& m) {
             m.replace(2, pen(9, {1, 1}));
         }},
        {"append, prepend and insert",
         [](MarkList& m) {
             m.append(pen(7, {1, 1}));
             m.prepend(pen(8, {2, 2}));
             // The index counts the mark just prepended: ids 1, 2, 3 become 8, 1, 2, 3, 7 and then
             // 8, 1, 9, 2, 3, 7.
             m.insert(2, pen(9, {3, 3}));
         },
         [](QList<Mark>& m) {
             m.append(pen(7, {1, 1}));
             m.prepend(pen(8, {2, 2}));
             m.insert(2, pen(9, {3, 3}));
         }},
        {"remove",
         [](MarkList& m) {
             m.removeAt(1);
             // Id 2 is already gone through its index, so this leaves id 1 alone.
             m.removeIf([](const Mark& mark) { return mark.id == uuid(3); });
         },
         [](QList<Mark>& m) {
             m.removeAt(1);
             m.removeIf([](const Mark& mark) { return mark.id == uuid(3); });
         }},
        {"append another list", [](MarkList& m) { m.append(MarkList(threeMarks())); },
         [](QList<Mark>& m) {
             m.append(threeMarks());
         }},
        {"clear", [](MarkList& m) { m.clear(); },
         [](QList<Mark>& m) {
             m.clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkList original(threeMarks());
        MarkList copy = original;
        c.change(copy);
        QList<Mark> expected = threeMarks();
        c.model(expected);
        EXPECT_EQ(copy.toList(), expected);
        EXPECT_EQ(original.toList(), threeMarks());
        // Each case above changes the marks, so both sides are false here; an equality that
        // overlooked a written mark would fail.
        EXPECT_EQ(copy == original, expected == threeMarks());
    }
}

TEST(MarkList, ComparesSharedMarksWithoutReadingThemAndOthersByValue) {
    const MarkList original(threeMarks());
    MarkList copy = original;
    EXPECT_TRUE(copy.sharesStorageWith(original));

    // A move by nothing keeps the value, but going through the writable index is enough to store
    // this mark anew.
    copy[1].translate(0, 0);
    EXPECT_FALSE(copy.sharesStorageWith(original));
    EXPECT_TRUE(copy.sharesMark(0, original, 0));
    EXPECT_FALSE(copy.sharesMark(1, original, 1)) << "a written mark is stored anew";
    EXPECT_TRUE(copy.sharesMark(2, original, 2));
    EXPECT_EQ(copy, original) << "an unchanged value stays equal";

    // The point goes from (20, 20) to (21, 20), so now the values differ while the original keeps
    // its own.
    copy[1].translate(1, 0);
    EXPECT_NE(copy, original);
    EXPECT_EQ(original[1].points, pen(2, {20, 20}).points);

    // Lists built apart share nothing and are still compared by value.
    EXPECT_EQ(MarkList(threeMarks()), original);
    EXPECT_FALSE(MarkList(threeMarks()).sharesMark(0, original, 0));
    // The one mark here equals the original's first, so the difference in length has to decide.
    EXPECT_NE(MarkList({pen(1, {10, 10})}), original);
}

TEST(MarkList, ReadsLikeAList) {
    const MarkList marks(threeMarks());
    QList<QUuid> forward;
    for (const Mark& mark : marks)
        forward.append(mark.id);
    EXPECT_EQ(forward, (QList<QUuid>{uuid(1), uuid(2), uuid(3)}));
    EXPECT_EQ(marks.rbegin()->id, uuid(3));
    EXPECT_EQ(marks.end() - marks.begin(), 3);
    const auto found =
        std::find_if(marks.begin(), marks.end(), [](const Mark& m) { return m.id == uuid(2); });
    // The distance between iterators serves as the index, so they must support subtraction.
    EXPECT_EQ(found - marks.begin(), 1);
    EXPECT_EQ(marks.at(0).id, marks.first().id);
    EXPECT_EQ(marks.back().id, uuid(3));
    EXPECT_TRUE(MarkList().isEmpty());
}
