/*
 * Encodes an index full of values that are hard to write as JSON and expects decoding to give back
 * an equal one. A second reading by nlohmann::json guards against an error that encoder and
 * decoder share, and a date that is not a number must make encoding throw.
 */
#include "ClipboardStore/ClipboardIndexFormat.h"
#include "ClipboardStoreTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zavo::test {
namespace {

TEST(ClipboardIndexFormat, EscapedTextsAndAwkwardNumbersReadBackAsWritten) {
    ClipboardHistoryIndex index;
    const std::vector<double> dates = {0.0,
                                       -0.0,
                                       0.1,
                                       1e-7,
                                       1e15,
                                       1e21,
                                       -3.5,
                                       123456789.123456789,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min()};
    // Each entry takes its second date from the other end of the list, so the first pairs 0.0 with
    // the smallest positive double. The NUL is added as a string of its own, because a literal
    // would end there. The largest 64-bit integer would change if it passed through a double.
    for (std::size_t n = 0; n < dates.size(); ++n) {
        auto entry = ClipboardHistoryEntry::make(
            QUuid::createUuid(), ClipboardContentKind::text, "quote \" backslash \\ tab \t",
            std::string("controls \x01\x1f\x7f nul ") + std::string(1, '\0') +
                " \xe2\x80\xa8 \xf0\x9f\x98\x80",
            std::nullopt, Date{dates[n]}, Date{dates[dates.size() - 1 - n]}, n % 2 == 0, n % 3 == 0,
            std::numeric_limits<std::int64_t>::max(), std::string("/\b\f\n\r"), {"\xc3\xa9t\xc3\xa9"});
        // A third of 0.1 needs many digits to read back exactly; a third of the smallest double
        // rounds to zero.
        entry.deletedAt = Date{dates[n] / 3};
        entry.lastCopiedAt = Date{-dates[n]};
        entry.copyCount = static_cast<std::int64_t>(n);
        index.entries.push_back(entry);
    }
    index.pendingImageCleanup[ClipboardStoreFixture::imageName(1)] = std::string(64, 'c');
    const QByteArray written = ClipboardIndexFormat::encode(index);
    EXPECT_EQ(ClipboardIndexFormat::decode(written), index);
    // The library's own reading agrees.
    const auto parsed = nlohmann::json::parse(written.toStdString());
    EXPECT_EQ(parsed["entries"][0]["text"], *index.entries[0].text);
    EXPECT_EQ(parsed["entries"][1]["createdAt"].get<double>(), dates[1]);

    auto notFinite = index;
    // JSON has no form for NaN, so the encoder has to refuse it.
    notFinite.entries[0].updatedAt = Date{std::nan("")};
    EXPECT_THROW(ClipboardIndexFormat::encode(notFinite), JsonEncodingError);
}

} // namespace
} // namespace zavo::test
