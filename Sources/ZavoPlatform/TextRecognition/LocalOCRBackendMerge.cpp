/*
 * Decides whether an image is worth a second reading, prepares the enhanced copy for it and merges
 * the two results. The merge keeps the first reading's lines in slots, with their boxes in a
 * parallel list, and indexes them by horizontal band, so a second-pass line is compared only with
 * lines near its height. That line is then dropped, added in a new slot or put in place of the
 * slots it covers, and the remaining slots are sorted into reading order. Boxes are fractions of
 * the image with y growing upward, so a larger y is read first.
 */
#include "TextBlocks/GraphemeClusters.h"
#include "TextRecognition/LocalOCRBackend.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace zavo::platform::LocalOCRBackend {

namespace {

void check(const OperationCancellation* cancellation) {
    if (cancellation)
        cancellation->check();
}

// Comparison form of a line: white space removed, lower case.
QString key(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    // Goes by whole grapheme clusters, so a combining mark stays with its base character.
    for (const Utf16Range& character : graphemeClusters(text))
        if (!isWhitespaceCharacter(firstScalar(text, character.location)))
            kept += QStringView(text).mid(character.location, character.length);
    return kept.toLower();
}

// Counts characters of the comparison form, so spaces earn a line no score: "A b" counts 2.
double keyLength(const QString& text) {
    return static_cast<double>(graphemeClusters(key(text)).size());
}

constexpr int rowBucketCount = 256;

// The horizontal bands of the image a box touches, both ends included.
std::pair<int, int> bins(const Rect& box) {
    // A y of 0.5 falls in band 128, and 1.0 would give 256 and is clamped to 255. NaN is turned
    // into 0 first, because converting it to int is undefined.
    auto band = [](double y) {
        const double scaled = std::floor(y * rowBucketCount);
        return static_cast<int>(std::clamp(std::isnan(scaled) ? 0.0 : scaled, 0.0, rowBucketCount - 1.0));
    };
    const int lower = band(box.minY());
    const int upper = std::max(lower, band(box.maxY()));
    return {lower, upper};
}

bool overlapsEnough(const Rect& a, const Rect& b) {
    const Rect common = a.intersection(b);
    if (common.isNull())
        return false;
    return common.height() >= 0.55 * std::min(a.height(), b.height()) &&
           common.width() >= 0.45 * std::min(a.width(), b.width());
}

} // namespace

bool needsEnhancement(const std::vector<TextObservation>& observations, int imageWidth, int imageHeight) {
    double confidenceSum = 0;
    std::size_t candidates = 0;
    for (const TextObservation& observation : observations) {
        if (!observation.topCandidate)
            continue;
        confidenceSum += observation.topCandidate->confidence;
        ++candidates;
    }
    // Also keeps the mean below from dividing by zero.
    if (candidates == 0)
        return true;
    const double width = imageWidth;
    const double height = imageHeight;
    // An image of 1600 by 1200 (1,920,000 pixels) is read twice however good the first reading
    // was; one of 1920 by 1080 (2,073,600) goes on to the tests below.
    if (width * height <= 2'000'000 && std::max(width, height) < 4801)
        return true;
    if (confidenceSum / static_cast<double>(candidates) < 0.75)
        return true;
    for (const TextObservation& observation : observations) {
        const std::optional<Rect> box = observation.usableBoundingBox();
        // The box height is a fraction: 0.01 of an image 1080 pixels high is 10.8 pixels, small
        // enough for a second reading.
        if (box && box->height() * height < 14)
            return true;
    }
    return false;
}

std::optional<QImage> enhancedImage(const QImage& image, const OperationCancellation* cancellation) {
    const double width = image.width();
    const double height = image.height();
    const double pixels = width * height;
    // An empty image stops here, before its zero size is used as a divisor.
    if (!(pixels > 0 && pixels <= 16'000'000))
        return std::nullopt;
    check(cancellation);
    // For 3000 by 2000 pixels the three bounds are about 1.63, 1.6 and 2, so the copy is 4800 by
    // 3200. An image 6000 pixels wide gets at most 0.8 and is turned away below.
    const double scale = std::min({std::sqrt(16'000'000 / pixels), 4800 / std::max(width, height), 2.0});
    if (scale < 1)
        return std::nullopt;
    // Rounding down keeps the copy within both limits.
    const int scaledWidth = static_cast<int>(scale * width);
    const int scaledHeight = static_cast<int>(scale * height);

    // Rows of a QImage are padded to four bytes: every pixel loop below reads only `scaledWidth` of them.
    QImage grey(scaledWidth, scaledHeight, QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    // A new QImage holds undefined pixels, and transparent parts of the source leave this
    // background showing.
    grey.fill(Qt::white);
    {
        // The enclosing block ends the painter before the loops below read and rewrite the pixels.
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, scaledWidth, scaledHeight), image);
    }

    std::array<std::int64_t, 256> histogram{};
    std::int64_t visited = 0;
    for (int y = 0; y < scaledHeight; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < scaledWidth; ++x) {
            if (visited++ % 65536 == 0)
                check(cancellation);
            ++histogram[row[x]];
        }
    }
    const std::int64_t count = static_cast<std::int64_t>(scaledWidth) * scaledHeight;
    // The number of pixels to pass at each end before a level counts as the darkest or brightest,
    // so a few specks do not set the range: 7680 for a copy of 4800 by 3200, and at least 1.
    const std::int64_t tail = count < 2000 ? 1 : count / 2000;

    // Equal starting values mean no stretch: they stay so when fewer than `tail` pixels are darker
    // than pure white.
    int low = 255;
    int high = 255;
    std::int64_t running = 0;
    bool found = false;
    for (int value = 0; value <= 254; ++value) {
        running += histogram[value];
        if (running >= tail) {
            low = value;
            found = true;
            break;
        }
    }
    if (found) {
        running = 0;
        // Falls back to the low level when too few pixels are brighter, which again leaves nothing
        // to stretch.
        high = low;
        for (int value = 255; value > low; --value) {
            running += histogram[value];
            if (running >= tail) {
                high = value;
                break;
            }
        }
    }

    // A nearly uniform copy is left as it is, since stretching would blow up tiny differences; the
    // test also keeps the divisor below from being zero.
    if (high - low >= 8) {
        std::array<uchar, 256> table{};
        // With low 50 and high 200, level 125 becomes 255 * 75 / 150 = 127, while levels under 50
        // clamp to 0 and those over 200 to 255.
        for (int k = 0; k < 256; ++k)
            table[k] = static_cast<uchar>(std::clamp(255 * (k - low) / (high - low), 0, 255));
        visited = 0;
        for (int y = 0; y < scaledHeight; ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < scaledWidth; ++x) {
                if (visited++ % 65536 == 0)
                    check(cancellation);
                row[x] = table[row[x]];
            }
        }
    }
    check(cancellation);
    return grey;
}

bool preservesOriginalTexts(const QString& merged, const QStringList& originals) {
    const QString haystack = key(merged);
    qsizetype from = 0;
    for (const QString& original : originals) {
        const QString needle = key(original);
        // An original of nothing but white space cannot be shown to be kept, so the answer is no.
        if (needle.isEmpty())
            return false;
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            return false;
        // Searching on behind the match enforces the order and keeps one occurrence from serving
        // two originals: "Hello World" keeps "hello", "world" but not "world", "hello".
        from = at + needle.size();
    }
    return true;
}

namespace {

// The observations left in the slots, top to bottom and, within a row, left to right; lines without a
// usable box keep their order after every placed line.
std::vector<TextObservation> inReadingOrder(const std::vector<const TextObservation*>& slotList,
                                            const std::vector<std::optional<Rect>>& boxes,
                                            const OperationCancellation* cancellation) {
    struct Placed {
        const TextObservation* observation;
        Rect box;
    };
    std::vector<Placed> placed;
    std::vector<const TextObservation*> unplaced;
    for (std::size_t index = 0; index < slotList.size(); ++index) {
        if (!slotList[index])
            continue;
        if (boxes[index])
            placed.push_back({slotList[index], *boxes[index]});
        else
            unplaced.push_back(slotList[index]);
    }
    // Compares the exact middles. A tolerance here would break the consistent ordering
    // std::stable_sort requires, so nearby heights are gathered into rows afterwards.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.box.midY() != b.box.midY())
            return a.box.midY() > b.box.midY();
        return a.box.minX() < b.box.minX();
    });
    std::vector<TextObservation> merged;
    merged.reserve(placed.size() + unplaced.size());
    std::vector<Placed> row;
    auto flushRow = [&] {
        std::stable_sort(row.begin(), row.end(),
                         [](const Placed& a, const Placed& b) { return a.box.minX() < b.box.minX(); });
        for (const Placed& item : row)
            merged.push_back(*item.observation);
        row.clear();
    };
    for (std::size_t index = 0; index < placed.size(); ++index) {
        if (index % 32 == 0)
            check(cancellation);
        const Placed& item = placed[index];
        // Measured from the row's first item, not its latest, so a slope cannot chain separate
        // rows together. With boxes 0.04 high the allowance is 0.018: middles at 0.50 and 0.49
        // share a row, and 0.48 starts the next.
        if (!row.empty() && std::abs(item.box.midY() - row.front().box.midY()) >
                                0.45 * std::min(item.box.height(), row.front().box.height()))
            flushRow();
        row.push_back(item);
    }
    // The last row has no follower to flush it.
    flushRow();
    // Lines without a usable box keep their order after every placed line.
    for (const TextObservation* observation : unplaced)
        merged.push_back(*observation);
    return merged;
}

} // namespace

std::vector<TextObservation> mergeRecognitions(const std::vector<TextObservation>& first,
                                               const std::vector<TextObservation>& second,
                                               const OperationCancellation* cancellation) {
    check(cancellation);
    if (first.size() > maximumObservations || second.size() > maximumObservations)
        throw LocalOCRBackendError::workLimit();

    // Slots point into the two lists; a slot emptied by a replacement stays in place.
    std::vector<const TextObservation*> slotList;
    // Parallel to the slots. A first-pass line without a box never enters the buckets, so it
    // cannot be replaced and stays in the result.
    std::vector<std::optional<Rect>> boxes;
    std::array<std::set<std::size_t>, rowBucketCount> buckets;
    auto addToBuckets = [&](std::size_t index) {
        if (!boxes[index])
            return;
        const auto [lower, upper] = bins(*boxes[index]);
        for (int row = lower; row <= upper; ++row)
            buckets[row].insert(index);
    };
    // Works out the bands from the stored box, so it must run before that box is overwritten;
    // otherwise stale entries would stay behind.
    auto removeFromBuckets = [&](std::size_t index) {
        if (!boxes[index])
            return;
        const auto [lower, upper] = bins(*boxes[index]);
        for (int row = lower; row <= upper; ++row)
            buckets[row].erase(index);
    };
    for (const TextObservation& observation : first) {
        slotList.push_back(&observation);
        boxes.push_back(observation.usableBoundingBox());
    }
    // Slots still holding a line; the slot list itself never shrinks, so its size would overstate
    // the result.
    std::size_t live = slotList.size();
    bool changed = false;
    for (std::size_t index = 0; index < slotList.size(); ++index) {
        if (index % 32 == 0)
            check(cancellation);
        addToBuckets(index);
    }

    for (const TextObservation& extra : second) {
        check(cancellation);
        if (!extra.topCandidate || extra.topCandidate->string.trimmed().isEmpty())
            continue;
        // A line that cannot be placed cannot be compared with the first reading or put in order.
        const std::optional<Rect> extraBox = extra.usableBoundingBox();
        if (!extraBox)
            continue;
        // A set, because a line touching several bands is found once in each. Boxes that overlap
        // share at least one band, so no candidate is missed.
        std::set<std::size_t> touched;
        const auto [lower, upper] = bins(*extraBox);
        for (int row = lower; row <= upper; ++row)
            touched.insert(buckets[row].begin(), buckets[row].end());
        std::vector<std::size_t> candidates;
        for (std::size_t index : touched)
            if (slotList[index] && boxes[index] && overlapsEnough(*boxes[index], *extraBox))
                candidates.push_back(index);
        // Left to right, the order in which preservesOriginalTexts looks for the pieces; the
        // leftmost also gives its slot to the replacement.
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
            if (boxes[a]->minX() != boxes[b]->minX())
                return boxes[a]->minX() < boxes[b]->minX();
            return a < b;
        });

        const float extraConfidence = extra.topCandidate->confidence;
        if (candidates.empty()) {
            // Written as a negation so that a NaN confidence is turned away too.
            if (!(extraConfidence >= 0.5f))
                continue;
            if (live > maximumObservations - 1)
                throw LocalOCRBackendError::workLimit();
            slotList.push_back(&extra);
            boxes.push_back(extraBox);
            // From here on the added line is a candidate itself, so a later second-pass line over
            // the same place competes with it instead of doubling it.
            addToBuckets(slotList.size() - 1);
            ++live;
            changed = true;
            continue;
        }

        QStringList originals;
        QStringList unsure;
        bool allHaveCandidates = true;
        double firstScore = 0;
        float bestConfidence = 0;
        for (std::size_t index : candidates) {
            const auto& candidate = slotList[index]->topCandidate;
            // A piece without text has no score to beat, so the second-pass line is dropped and
            // the slots stay as they were.
            if (!candidate) {
                allHaveCandidates = false;
                break;
            }
            // A piece the first reading itself was unsure of (below the 0.5 it asks of a new line) cannot
            // hold back a line that keeps every other piece: on a Chinese line cut into four pieces, one of
            // them "|G" at 0.37 for two characters, the whole line read right stayed out.
            (candidates.size() == 1 || candidate->confidence >= 0.5f ? originals : unsure)
                .append(candidate->string);
            firstScore += keyLength(candidate->string) * static_cast<double>(candidate->confidence);
            bestConfidence = std::max(bestConfidence, candidate->confidence);
        }
        if (!allHaveCandidates)
            continue;
        // With every piece unsure, the line must keep them all: a differently spelt line must not pass
        // for one that keeps them, and one that does still joins them.
        const bool keepsTexts =
            preservesOriginalTexts(extra.topCandidate->string, originals.isEmpty() ? unsure : originals);
        // Several pieces give way only to a line that keeps their texts. A single line may still
        // be replaced by a different text, if that is surer by more than 0.05.
        if (candidates.size() > 1 && !keepsTexts)
            continue;
        // The margin goes on the finished sum: starting the sum from it rounds differently over several
        // lines.
        firstScore += 0.01;
        // A replacement may be at most 0.05 less sure than the best piece, and never below 0.5: a
        // best of 0.9 asks for about 0.85, a best of 0.52 for 0.5.
        const float floorConfidence = bestConfidence - 0.05f >= 0.5f ? bestConfidence - 0.05f : 0.5f;
        // Length and confidence count together. Pieces of 4 characters at 0.9 and 6 at 0.8 score
        // 8.4, or 8.41 with the margin; a line keeping all 10 characters at 0.86 scores 8.6 and
        // wins.
        const bool better =
            (keepsTexts || extraConfidence > bestConfidence + 0.05f) && extraConfidence >= floorConfidence &&
            firstScore < keyLength(extra.topCandidate->string) * static_cast<double>(extraConfidence);
        if (!better)
            continue;
        // Slots are emptied rather than erased, since the buckets hold indices that erasing would
        // shift. The target is filled after this loop because the loop empties it as well.
        for (std::size_t index : candidates) {
            removeFromBuckets(index);
            slotList[index] = nullptr;
        }
        const std::size_t target = candidates.front();
        slotList[target] = &extra;
        boxes[target] = extraBox;
        addToBuckets(target);
        // Three pieces replaced by one line lower the count by two.
        live = live - candidates.size() + 1;
        changed = true;
    }

    check(cancellation);
    if (!changed)
        return first;

    // The slots point into both input lists, so the result is copied out of them here, while the
    // caller still holds both.
    return inReadingOrder(slotList, boxes, cancellation);
}

} // namespace zavo::platform::LocalOCRBackend
