/*
 * Checks the store's rules on values in memory: the listing order, which records are given up at
 * capacity, how tags are normalized and how a title is taken from text. Test records are built
 * from a small number that ends up in the identifier, and result lists are turned back into those
 * numbers, so an expectation reads as a list of integers. Tag and title rules run through tables
 * of input and expected output.
 */
#include "ClipboardStore/ClipboardHistoryStore.h"
#include "ClipboardStore/ClipboardStoreRules.h"
#include "ClipboardStore/ClipboardText.h"
#include "ClipboardStoreTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Entry = ClipboardHistoryEntry;
using Tags = std::vector<std::string>;

// idText prints n as the first eight hex digits of the UUID, which is the field data1 that numbers
// reads back. The text is made as long as the stated byte count, so the two agree.
Entry record(int n, double updated, std::int64_t bytes = 1) {
    Entry entry =
        Entry::make(QUuid::fromString(QString::fromStdString(ClipboardStoreFixture::idText(n))),
                    ClipboardContentKind::text, "t", std::string(static_cast<std::size_t>(bytes), 'x'),
                    std::nullopt, Date{updated}, Date{updated}, false, false, bytes, std::nullopt, {});
    return entry;
}

std::vector<int> numbers(const std::vector<Entry>& list) {
    std::vector<int> result;
    for (const auto& entry : list)
        result.push_back(static_cast<int>(entry.id.data1));
    return result;
}

TEST(ClipboardStoreRules, ListingPutsPinnedFirstThenNewestThenIdentifierText) {
    Entry oldPinned = record(1, 10);
    oldPinned.isPinned = true;
    Entry trashedPinned = record(2, 5);
    trashedPinned.isPinned = true;
    trashedPinned.deletedAt = Date{6};
    const Entry recent = record(3, 99);
    const Entry tieHigh = record(0xB0, 50);
    const Entry tieLow = record(0xA0, 50);
    std::vector<Entry> list{tieHigh, recent, trashedPinned, tieLow, oldPinned};
    // The trashed pinned record still comes ahead of the unpinned one changed at 99, and the two
    // changed at 50 are settled by identifier, 0xA0 before 0xB0.
    std::sort(list.begin(), list.end(), ClipboardStoreRules::listsBefore);
    EXPECT_EQ(numbers(list), (std::vector<int>{1, 2, 3, 0xA0, 0xB0}));
}

TEST(ClipboardStoreRules, EvictionEmptiesTheRecycleBinOldestFirstBeforeLiveRecordsAndNeverProtected) {
    Entry favourite = record(1, 1);
    favourite.isFavorite = true;
    Entry trashedFavourite = record(2, 2);
    trashedFavourite.isFavorite = true;
    trashedFavourite.deletedAt = Date{100};
    const Entry plain = record(3, 3);
    const Entry added = record(4, 4);
    // One of four has to go. Being a favourite does not protect record 2 once it is in the bin, so
    // it goes before the live record 3, and the survivors keep their input order.
    EXPECT_EQ(numbers(ClipboardStoreRules::retaining({added, favourite, trashedFavourite, plain}, added.id, 3,
                                                     100)),
              (std::vector<int>{4, 1, 3}));

    Entry trashedLate = record(5, 1);
    trashedLate.deletedAt = Date{200};
    Entry trashedEarly = record(6, 9);
    trashedEarly.deletedAt = Date{150};
    Entry trashedEarlyOlder = record(7, 8);
    trashedEarlyOlder.deletedAt = Date{150};
    // Two of five have to go: records 6 and 7, deleted at 150, leave before record 5, deleted at
    // 200, although 5 has the oldest change time. In the byte case further down, 22 bytes against
    // a limit of 12 first lose record 3 and then record 9, which leaves 11.
    const std::vector<Entry> bin{added, trashedLate, trashedEarly, trashedEarlyOlder, plain};
    EXPECT_EQ(numbers(ClipboardStoreRules::retaining(bin, added.id, 3, 100)), (std::vector<int>{4, 5, 3}));
    // Over the byte limit only: live records go least recently changed first, after the bin.
    EXPECT_EQ(numbers(ClipboardStoreRules::retaining({added, record(8, 50, 10), record(9, 40, 10), plain},
                                                     added.id, 10, 12)),
              (std::vector<int>{4, 8}));
    // Within both limits nothing goes, candidates or not.
    EXPECT_EQ(numbers(ClipboardStoreRules::retaining(bin, added.id, 5, 100)), numbers(bin));
}

TEST(ClipboardStoreRules, EvictionRefusesWhenProtectedRecordsAndTheNewOneAloneAreTooMany) {
    Entry favourite = record(1, 1);
    favourite.isFavorite = true;
    Entry pinned = record(2, 2);
    pinned.isPinned = true;
    const Entry added = record(3, 3);
    EXPECT_EQ(outcomeOf([&] {
                  ClipboardStoreRules::retaining({added, favourite, pinned}, added.id, 2, 100);
              }),
              "capacityExceeded");
    // A new record larger than the whole byte capacity does not clear the store.
    EXPECT_EQ(outcomeOf([&] {
                  // Record 4 alone needs 50 bytes against 20, so dropping record 5 could not make
                  // room and the call throws.
                  ClipboardStoreRules::retaining({record(4, 4, 50), record(5, 1)}, record(4, 4).id, 10, 20);
              }),
              "capacityExceeded");
}

TEST(ClipboardStoreRules, TagsAreTrimmedComposedAndDeduplicatedByFullCaseFolding) {
    struct Case {
        Tags given;
        std::optional<Tags> expected; // none: invalidTags
    };
    // The 257 blanks would be trimmed away, yet they are refused, so the number of tags given is
    // limited as well as the number kept.
    Tags sixteen, seventeen, seventeenWithCaseTwin, blanks(257, "");
    for (int n = 0; n < 16; ++n)
        sixteen.push_back("t" + std::to_string(n));
    seventeen = sixteen;
    seventeen.push_back("t16");
    seventeenWithCaseTwin = sixteen;
    // T3 folds to the same tag as t3, so 17 given tags come down to the 16 allowed.
    seventeenWithCaseTwin.push_back("T3");
    std::string fourByte32, fourByte33;
    for (int n = 0; n < 32; ++n)
        fourByte32 += "\xf0\x9f\x98\x80";
    fourByte33 = fourByte32 + "\xf0\x9f\x98\x80";
    // 20 characters of 7 bytes each: a letter with three combining marks that do not compose.
    std::string heavy;
    // These are 140 bytes in only 20 characters, so a low character count does not save a tag that
    // is too long in bytes.
    for (int n = 0; n < 20; ++n)
        heavy += "q\xcc\x83\xcc\x81\xcc\x80";
    // Some literals are split because a hex escape takes in every hex digit after it: \x8c
    // followed directly by b would be read as one escape.
    const std::vector<Case> cases = {
        {{"  Work ", "work", "WORK", "Home"}, Tags{"Work", "Home"}},
        {{"", "   "}, Tags{}},
        {{"line\n"}, std::nullopt},
        {{"a,b"}, std::nullopt},
        {{"a\xef\xbc\x8c"
          "b"},
         std::nullopt},
        {{"tab\tinside"}, std::nullopt},
        {sixteen, sixteen},
        {seventeen, std::nullopt},
        {seventeenWithCaseTwin, sixteen},
        {blanks, std::nullopt},
        {{fourByte32}, Tags{fourByte32}},
        {{fourByte33}, std::nullopt},
        {{heavy}, std::nullopt},
        {{"Stra\xc3\x9f"
          "e",
          "STRASSE"},
         Tags{"Stra\xc3\x9f"
              "e"}},
        {{"caf"
          "e\xcc\x81",
          "CAF\xc3\x89"},
         Tags{"caf\xc3\xa9"}},
        // Dotless ı folds to itself, so it stays apart from I; İ folds to i with a combining dot above.
        {{"\xc4\xb1", "I", "i"}, Tags{"\xc4\xb1", "I"}},
        {{"\xc4\xb0", "i\xcc\x87"}, Tags{"\xc4\xb0"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        if (cases[i].expected)
            EXPECT_EQ(ClipboardHistoryStore::normalizedTags(cases[i].given), *cases[i].expected);
        else
            EXPECT_EQ(outcomeOf([&] { ClipboardHistoryStore::normalizedTags(cases[i].given); }),
                      "invalidTags");
    }
    EXPECT_EQ(ClipboardText::characterCount("e\xcc\x81"), 1u);
}

TEST(ClipboardStoreRules, DefaultTitlesComeFromTheFirstNonEmptyLine) {
    const std::string long90(90, 'a');
    std::string accented;
    // 81 letters of two bytes each. The expected title keeps 80 of them, which is 160 bytes, so
    // the cut counts characters and not bytes.
    for (int n = 0; n < 81; ++n)
        accented += "\xc3\xa9";
    // A line of spaces counts as non-empty and is kept untrimmed, while text made only of line
    // breaks falls back to a fixed title.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one line", "one line"},
        {"\r\n\n  \nsecond", "  "},
        {"\n\r\n\xe2\x80\xa8"
         "after breaks",
         "after breaks"},
        {"\n\r\n\n", "Text"},
        {long90, std::string(80, 'a')},
        {accented, accented.substr(0, 160)},
    };
    for (const auto& [text, title] : cases)
        EXPECT_EQ(ClipboardText::defaultTitle(text), title) << text;
}

} // namespace
} // namespace zavo::test
