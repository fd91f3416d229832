/*
 * Cuts frames out of artificial pages at known offsets, feeds them to a stitcher and checks that
 * the joined image matches the rows expected from the same page. Because page() makes its rows
 * differ, only the true overlap can fit, and sameBytes() can compare finish() with a plain cut of
 * the source. Refusals are thrown, and failure() turns them into an error kind. Several tests look
 * at the stitcher again after a refused append, since it must keep the frames it already held.
 */
#include "LongImage/LongImageStitcher.h"

#include <QImage>
#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace zavo;

namespace {

constexpr LongImageBudget roomy{20000, 268435456, 100};

// A page whose rows all differ: row y carries its number in red and green, the column in blue.
QImage page(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = static_cast<uchar>(y & 0xFF);
            // The second byte keeps rows apart beyond 256: row 300 gives 44 and 1, while row 44
            // gives 44 and 0. With one byte alone, overlaps 256 rows apart would match too.
            row[4 * x + 1] = static_cast<uchar>((y >> 8) & 0xFF);
            row[4 * x + 2] = static_cast<uchar>(x & 0xFF);
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

QImage frameOf(const QImage& source, int top, int height) {
    return source.copy(0, top, source.width(), height);
}

QImage filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

// Runs the operation and hands back the kind it threw; other exception types pass through. If
// nothing is thrown, ADD_FAILURE has already marked the test as failed, so the returned kind only
// lets it go on, even where the caller expects empty.
template <class F> LongImageError::Kind failure(F&& operation) {
    try {
        operation();
    } catch (const LongImageError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no LongImageError";
    return LongImageError::Kind::empty;
}

bool sameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    // Both sides are brought to one four-byte format first, so a different storage format alone
    // does not count as a difference.
    const QImage left = a.convertToFormat(LongImageStitcher::pixelFormat);
    const QImage right = b.convertToFormat(LongImageStitcher::pixelFormat);
    for (int y = 0; y < left.height(); ++y)
        if (memcmp(left.constScanLine(y), right.constScanLine(y), 4 * left.width()) != 0)
            return false;
    return true;
}

} // namespace

TEST(LongImageStitcher, SmallestOverlapTriedFollowsFrameHeight) {
    struct Case {
        int frameHeight;
        int minimum; // 0: no overlap is ever tried
    };
    // The expected minimum is a quarter of the height, rounded down and held between 2 and 32: 7 /
    // 4 is 1 and becomes 2, 127 / 4 is 31, 300 / 4 is 75 and becomes 32. Heights 1 and 2 allow at
    // most 0 or 1 shared rows, below the minimum of 2.
    const Case cases[] = {{1, 0}, {2, 0}, {3, 2}, {7, 2}, {8, 2}, {100, 25}, {127, 31}, {128, 32}, {300, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameHeight);
        const QImage source = page(6, 3 * c.frameHeight + 2);
        if (c.minimum == 0) {
            LongImageStitcher stitcher(roomy);
            ASSERT_TRUE(stitcher.append(frameOf(source, 0, c.frameHeight)));
            EXPECT_EQ(failure([&] { stitcher.append(frameOf(source, 1, c.frameHeight)); }),
                      LongImageError::Kind::noOverlap);
            continue;
        }
        // Overlap of exactly the minimum is accepted; one row less is not tried.
        LongImageStitcher accepted(roomy);
        accepted.append(frameOf(source, 0, c.frameHeight));
        // For height 100 the minimum is 25, so the second frame starts at row 75 and the result
        // has 175 rows. Starting at 76 leaves 24 shared rows, which is refused below.
        const int step = c.frameHeight - c.minimum;
        ASSERT_TRUE(accepted.append(frameOf(source, step, c.frameHeight)));
        EXPECT_TRUE(sameBytes(accepted.finish(), frameOf(source, 0, step + c.frameHeight)));
        EXPECT_EQ(accepted.frameSummaries().back().addedHeight, step);

        LongImageStitcher refused(roomy);
        refused.append(frameOf(source, 0, c.frameHeight));
        EXPECT_EQ(failure([&] { refused.append(frameOf(source, step + 1, c.frameHeight)); }),
                  LongImageError::Kind::noOverlap);

        // The largest overlap, frame height less one, adds exactly one row.
        LongImageStitcher oneRow(roomy);
        oneRow.append(frameOf(source, 0, c.frameHeight));
        ASSERT_TRUE(oneRow.append(frameOf(source, 1, c.frameHeight)));
        EXPECT_EQ(oneRow.finish().height(), c.frameHeight + 1);
    }
}

TEST(LongImageStitcher, IdenticalFrameIsIgnoredAndRepeatingContentIsAmbiguous) {
    const QImage source = page(16, 400);
    LongImageStitcher stitcher(roomy);
    ASSERT_TRUE(stitcher.append(frameOf(source, 0, 200)));
    const auto summaries = stitcher.frameSummaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].width, 16);
    EXPECT_EQ(summaries[0].height, 200);
    EXPECT_EQ(summaries[0].addedHeight, 200);
    EXPECT_TRUE(sameBytes(stitcher.finish(), frameOf(source, 0, 200)));

    // The same pixels in another format are the same frame.
    EXPECT_FALSE(stitcher.append(frameOf(source, 0, 200).convertToFormat(QImage::Format_ARGB32)));
    EXPECT_EQ(stitcher.frameSummaries(), summaries);
    EXPECT_EQ(stitcher.finish().height(), 200);

    // Stripes of two rows match at every even distance: the true one among them is not trusted.
    QImage stripes(16, 200, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 200; ++y)
        memset(stripes.scanLine(y), (y / 2) % 2 ? 0xFF : 0x00, 16 * 4);
    LongImageStitcher striped(roomy);
    striped.append(stripes);
    // The cut runs four rows past the end of the stripes, and the loop below gives those rows a
    // new value. Moving by 4 fits with 196 shared rows, moving by 8 fits with 192, and so on, so
    // nothing singles out the true distance.
    QImage shifted = stripes.copy(0, 4, 16, 200);
    for (int y = 196; y < 200; ++y)
        memset(shifted.scanLine(y), 0x7F, 16 * 4);
    EXPECT_EQ(failure([&] { striped.append(shifted); }), LongImageError::Kind::ambiguousOverlap);
    EXPECT_EQ(striped.finish().height(), 200);
    EXPECT_EQ(striped.frameSummaries().size(), 1u);
}

TEST(LongImageStitcher, BudgetEdges) {
    const QImage source = page(8, 400);
    {
        SCOPED_TRACE("frame count: an identical frame is refused too once the limit is held");
        LongImageStitcher stitcher({20000, 268435456, 2});
        stitcher.append(frameOf(source, 0, 100));
        stitcher.append(frameOf(source, 10, 100));
        EXPECT_EQ(failure([&] { stitcher.append(frameOf(source, 10, 100)); }),
                  LongImageError::Kind::budgetExceeded);
        EXPECT_EQ(stitcher.finish().height(), 110);
    }
    {
        SCOPED_TRACE("output height: exactly the maximum, then one row more");
        LongImageStitcher stitcher({150, 268435456, 100});
        stitcher.append(frameOf(source, 0, 100));
        // This frame shares 50 rows and brings the output to 150. The next one would add a single
        // row and make 151.
        ASSERT_TRUE(stitcher.append(frameOf(source, 50, 100)));
        EXPECT_EQ(failure([&] { stitcher.append(frameOf(source, 51, 100)); }),
                  LongImageError::Kind::budgetExceeded);
        EXPECT_TRUE(sameBytes(stitcher.finish(), frameOf(source, 0, 150)));
    }
    {
        SCOPED_TRACE("width: 32768 pixels, then one more");
        LongImageStitcher wide(roomy);
        EXPECT_TRUE(wide.append(filled(32768, 1, qRgb(1, 2, 3))));
        LongImageStitcher wider(roomy);
        EXPECT_EQ(failure([&] { wider.append(filled(32769, 1, qRgb(1, 2, 3))); }),
                  LongImageError::Kind::budgetExceeded);
    }
    {
        SCOPED_TRACE("memory: a first frame needs nine times its bytes");
        // Four bytes for each of 8 * 100 pixels make 3200, so 28800 bytes are enough and 28799 are
        // not. The refused frame leaves nothing behind, which is why finish() then reports empty.
        const std::int64_t frameBytes = 8 * 4 * 100;
        LongImageStitcher enough({20000, 9 * frameBytes, 100});
        EXPECT_TRUE(enough.append(frameOf(source, 0, 100)));
        LongImageStitcher short_({20000, 9 * frameBytes - 1, 100});
        EXPECT_EQ(failure([&] { short_.append(frameOf(source, 0, 100)); }),
                  LongImageError::Kind::budgetExceeded);
        EXPECT_EQ(failure([&] { short_.finish(); }), LongImageError::Kind::empty);
    }
    {
        SCOPED_TRACE("size bounds come before the comparison with the held size");
        LongImageStitcher stitcher({150, 268435456, 100});
        stitcher.append(frameOf(source, 0, 100));
        // A height of 151 breaks both rules, the maximum of 150 and the held height of 100, and
        // the maximum is reported. 120 is within it and fails only on the held height.
        EXPECT_EQ(failure([&] { stitcher.append(frameOf(source, 0, 151)); }),
                  LongImageError::Kind::budgetExceeded);
        EXPECT_EQ(failure([&] { stitcher.append(frameOf(source, 0, 120)); }),
                  LongImageError::Kind::inconsistentSize);
        EXPECT_EQ(failure([&] { stitcher.append(filled(0, 100, 0)); }), LongImageError::Kind::budgetExceeded);
    }
}

TEST(LongImageStitcher, RemovingFramesCutsTheRowsTheyAdded) {
    const QImage source = page(8, 600);
    LongImageStitcher stitcher(roomy);
    stitcher.append(frameOf(source, 0, 200));   // rows 0..200
    stitcher.append(frameOf(source, 50, 200));  // adds 200..250
    stitcher.append(frameOf(source, 130, 200)); // adds 250..330
    auto summaries = stitcher.frameSummaries();
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_FALSE(stitcher.removeFrame(QUuid::createUuid()));

    ASSERT_TRUE(stitcher.removeFrame(summaries[1].id));
    // The 50 rows that the middle frame added disappear and the rows after them move up: 200 + 80
    // = 280, so output row 200 is source row 250.
    QImage expected(8, 280, LongImageStitcher::pixelFormat);
    for (int y = 0; y < 200; ++y)
        memcpy(expected.scanLine(y), source.constScanLine(y), 32);
    for (int y = 200; y < 280; ++y)
        memcpy(expected.scanLine(y), source.constScanLine(y + 50), 32);
    EXPECT_TRUE(sameBytes(stitcher.finish(), expected));

    // The first frame takes its whole height with it; the last one still anchors the next match.
    ASSERT_TRUE(stitcher.removeFrame(summaries[0].id));
    EXPECT_TRUE(sameBytes(stitcher.finish(), frameOf(source, 250, 80)));
    // The last frame covers rows 130 to 330, so a frame at 140 shares 190 rows with it and adds
    // 10, turning the 80 rows left into 90.
    ASSERT_TRUE(stitcher.append(frameOf(source, 140, 200)));
    EXPECT_TRUE(sameBytes(stitcher.finish(), frameOf(source, 250, 90)));

    for (const auto& summary : stitcher.frameSummaries())
        ASSERT_TRUE(stitcher.removeFrame(summary.id));
    EXPECT_EQ(failure([&] { stitcher.finish(); }), LongImageError::Kind::empty);
    EXPECT_TRUE(stitcher.frameSummaries().empty());
    // Empty again: any size may start over.
    EXPECT_TRUE(stitcher.append(frameOf(source, 0, 120)));
    EXPECT_EQ(stitcher.finish().height(), 120);
}

TEST(LongImageStitcher, RandomScrollsOverAPageRebuildItExactly) {
    std::mt19937 random(51);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int frameHeight = 60 + static_cast<int>(random() % 140);
        const int minimum = frameHeight >= 128 ? 32 : frameHeight / 4;
        const QImage source = page(24, 3000);
        LongImageStitcher stitcher(roomy);
        int top = 0;
        stitcher.append(frameOf(source, top, frameHeight));
        QImage early;
        for (int i = 0; i < 25 && top + 2 * frameHeight < source.height(); ++i) {
            // The + 1 lets the step reach frameHeight - minimum, the longest scroll that still
            // matches. A step of 0 repeats the held frame, for which append must return false.
            const int step = static_cast<int>(random() % (frameHeight - minimum + 1));
            top += step;
            EXPECT_EQ(stitcher.append(frameOf(source, top, frameHeight)), step != 0);
            if (i == 3)
                early = stitcher.finish();
        }
        EXPECT_TRUE(sameBytes(stitcher.finish(), frameOf(source, 0, top + frameHeight)));
        // An image handed out earlier keeps its own bytes while later frames grow the output.
        EXPECT_TRUE(sameBytes(early, frameOf(source, 0, early.height())));
    }
}

TEST(LongImageStitcher, CancelFromAnotherThreadStopsAComparisonAndFreesMemory) {
    // Every candidate passes the one-row test and fails only at the band's last row, so the scan over
    // a tall frame compares gigabytes unless it is stopped.
    const int width = 1000;
    const int height = 2000;
    QImage held = filled(width, height, qRgb(10, 20, 30));
    // In each overlap tried, this odd row of the held frame lies on a plain row of the next one,
    // so no overlap can fit. A scan that ran to its end would give another outcome than cancelled
    // and fail the test.
    memset(held.scanLine(height - 1), 0x55, width * 4);
    const QImage next = filled(width, height, qRgb(10, 20, 30));

    LongImageStitcher stitcher(roomy);
    ASSERT_TRUE(stitcher.append(held));
    ASSERT_GT(stitcher.heldBytes(), 0);
    std::atomic<bool> started{false};
    std::atomic<int> outcome{-1};
    std::thread worker([&] {
        started = true;
        try {
            stitcher.append(next);
            outcome = 100;
        } catch (const LongImageError& error) {
            outcome = static_cast<int>(error.kind());
        }
    });
    while (!started)
        std::this_thread::yield();
    // The worker sets started before it enters append, so this pause gives it time to get into the
    // scan.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stitcher.cancel(); // never waits for the running scan
    // The join has to come first: it makes sure the scan has ended before the outcome and the held
    // bytes are read.
    worker.join();
    EXPECT_EQ(outcome, static_cast<int>(LongImageError::Kind::cancelled));
    EXPECT_EQ(stitcher.heldBytes(), 0);
    // Cancelling is final: these later calls throw cancelled, even removeFrame, which otherwise
    // answers an unknown id with false.
    EXPECT_EQ(failure([&] { stitcher.append(next); }), LongImageError::Kind::cancelled);
    EXPECT_EQ(failure([&] { stitcher.removeFrame(QUuid()); }), LongImageError::Kind::cancelled);
    EXPECT_EQ(failure([&] { stitcher.frameSummaries(); }), LongImageError::Kind::cancelled);
    EXPECT_EQ(failure([&] { stitcher.finish(); }), LongImageError::Kind::cancelled);

    // Cancelling an idle stitcher frees at once.
    LongImageStitcher idle(roomy);
    idle.append(held);
    idle.cancel();
    EXPECT_EQ(idle.heldBytes(), 0);
}
