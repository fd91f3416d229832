/*
 * Runs a recogniser over an image once or twice and turns the resulting lines into one joined text
 * and a list of blocks. The readings come first and yield a single list of observations; those
 * with a candidate are collected, joined with line feeds, then cut line by line into blocks whose
 * ranges count UTF-16 units of the joined text. A cancellation token, when given, is checked
 * between the steps and inside the loops, and reaches a running reading through a stop flag. Going
 * past a limit throws instead of returning a shortened result.
 */
#include "TextRecognition/LocalOCRBackend.h"

#include "TextBlocks/GraphemeClusters.h"
#include "TextBlocks/OCRBlockGrouping.h"

#include <QUuid>
#include <atomic>

namespace zavo::platform::LocalOCRBackend {

namespace {

void check(const std::shared_ptr<OperationCancellation>& cancellation) {
    if (cancellation)
        cancellation->check();
}

// Stops one reading when the run is cancelled; removed again on every way out of the run, so a late
// cancellation never reaches a reading that has finished.
class StopOnCancel {
public:
    StopOnCancel(const std::shared_ptr<OperationCancellation>& cancellation) : cancellation_(cancellation) {
        if (cancellation_)
            observer_ = cancellation_->observeCancellation([stop = stop_] { stop->store(true); });
    }
    ~StopOnCancel() { remove(); }
    StopOnCancel(const StopOnCancel&) = delete;
    StopOnCancel& operator=(const StopOnCancel&) = delete;

    const std::atomic<bool>& flag() const { return *stop_; }
    // Forgets the observer's id after removing it, so a repeated call does nothing.
    void remove() {
        if (cancellation_ && !observer_.isNull())
            cancellation_->removeCancellationObserver(observer_);
        observer_ = {};
    }

private:
    std::shared_ptr<OperationCancellation> cancellation_;
    // Shared with the observer, which may run on another thread after this object is gone.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QUuid observer_;
};

// Cancellation wins over whatever a stopped reading reported.
std::vector<TextObservation> readImage(TextRecognizer& recognizer, const QImage& image,
                                       const TextRecognitionRequest& request, const StopOnCancel& stop,
                                       const std::shared_ptr<OperationCancellation>& cancellation) {
    try {
        return recognizer.recognize(image, request, stop.flag());
    } catch (...) {
        check(cancellation);
        throw;
    }
}

// Points into the observations that recognizeBlocks holds, so it is valid only while that list
// lives unchanged.
struct CollectedLine {
    const TextObservation* observation;
    const TextCandidate* candidate;
};

std::vector<TextObservation> readBothPasses(const QImage& image, const TextRecognitionRequest& request,
                                            TextRecognizer& recognizer,
                                            const std::shared_ptr<OperationCancellation>& cancellation) {
    StopOnCancel firstStop(cancellation);
    std::vector<TextObservation> observations =
        readImage(recognizer, image, request, firstStop, cancellation);
    check(cancellation);
    // Checked before the merge, so an oversized first reading ends the run without the cost of a
    // second one.
    if (observations.size() > maximumObservations)
        throw LocalOCRBackendError::workLimit();

    if (!needsEnhancement(observations, image.width(), image.height()))
        return observations;
    const std::optional<QImage> enhanced = enhancedImage(image, cancellation.get());
    if (!enhanced)
        return observations;

    TextRecognitionRequest second = request;
    // A first reading that found nothing turns language detection on for the second, even when the
    // request left it off.
    second.automaticallyDetectsLanguage = request.automaticallyDetectsLanguage || observations.empty();
    StopOnCancel secondStop(cancellation);
    try {
        check(cancellation);
        std::vector<TextObservation> enhancedObservations =
            readImage(recognizer, *enhanced, second, secondStop, cancellation);
        check(cancellation);
        return mergeRecognitions(observations, enhancedObservations, cancellation.get());
    } catch (const LocalOCRBackendError&) {
        // A limit passed during the merge fails the whole run; without this handler the last one
        // would swallow it and return the first reading.
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // The second reading is only a chance of doing better; its failure leaves the first.
        check(cancellation);
        return observations;
    }
}

} // namespace

OCRRecognitionResult recognizeBlocks(const QImage& image, const TextRecognitionRequest& request,
                                     TextRecognizer& recognizer,
                                     const std::shared_ptr<OperationCancellation>& cancellation) {
    check(cancellation);
    const std::vector<TextObservation> observations =
        readBothPasses(image, request, recognizer, cancellation);
    if (observations.size() > maximumObservations)
        throw LocalOCRBackendError::workLimit();

    std::vector<CollectedLine> lines;
    std::int64_t textLength = 0;
    for (const TextObservation& observation : observations) {
        check(cancellation);
        if (!observation.topCandidate)
            continue;
        if (lines.size() >= maximumLines)
            throw LocalOCRBackendError::workLimit();
        // The line feed before each later line counts too: lines of 3 and 4 units add 3 and 5, and
        // 8 is the size of the joined text.
        const std::int64_t added = observation.topCandidate->string.size() + (lines.empty() ? 0 : 1);
        if (textLength + added > maximumTextLength)
            throw LocalOCRBackendError::workLimit();
        textLength += added;
        lines.push_back({&observation, &*observation.topCandidate});
    }
    check(cancellation);

    OCRRecognitionResult result;
    if (lines.empty()) {
        check(cancellation);
        return result;
    }
    QStringList strings;
    for (const CollectedLine& line : lines)
        strings.append(line.candidate->string);
    result.text = strings.join(QLatin1Char('\n'));

    // Shared by all lines: every measured character and every block costs one unit, so many short
    // lines meet the same limit as one long line.
    std::int64_t workUnits = 0;
    // Where the current line begins in the joined text, in UTF-16 units.
    std::int64_t lineStart = 0;
    for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        check(cancellation);
        const TextCandidate& candidate = *lines[lineIndex].candidate;
        const QString& line = candidate.string;

        std::vector<OCRGraphemeGeometry> geometry;
        std::int64_t characterNumber = 0;
        for (const Utf16Range& character : graphemeClusters(line)) {
            // The counter rises before white space is skipped, so a long run of blanks is still
            // interrupted by checks.
            if (characterNumber++ % 32 == 0)
                check(cancellation);
            if (isWhitespaceCharacter(firstScalar(line, character.location)))
                continue;
            if (workUnits >= maximumWorkUnits)
                throw LocalOCRBackendError::workLimit();
            geometry.push_back({character, candidate.boundingBox(character)});
            ++workUnits;
        }
        check(cancellation);

        const std::int64_t lineLength = line.size();
        for (const OCRBlockSpan& span : OCRBlockGrouping::spans(line, geometry, image.width())) {
            if (result.blocks.size() % 32 == 0)
                check(cancellation);
            // A range outside its line would, once shifted by the line's start, point into a
            // neighbouring line's text.
            if (span.utf16Range.location < 0 || span.utf16Range.end() > lineLength)
                continue;
            if (result.blocks.size() >= maximumBlocks || workUnits >= maximumWorkUnits)
                throw LocalOCRBackendError::workLimit();
            std::optional<Rect> box = candidate.boundingBox(span.utf16Range);
            // The line's own box stands in only for a span that covers the whole line; for a part
            // it would claim too much, so such a block stays without bounds.
            if (!box && span.utf16Range.location == 0 && span.utf16Range.length == lineLength)
                box = lines[lineIndex].observation->usableBoundingBox();
            OCRTextBlock block;
            block.id = QUuid::createUuid();
            block.text = span.text;
            block.readingOrder = static_cast<std::int64_t>(result.blocks.size());
            // Counts the collected lines, not the observations: one without a candidate takes no
            // number.
            block.lineIndex = static_cast<std::int64_t>(lineIndex);
            // With the lines "ab" and "cde", the second starts at 3, so its span at 1 of length 2
            // becomes 4 of length 2.
            block.utf16Range = {lineStart + span.utf16Range.location, span.utf16Range.length};
            block.normalizedBounds = box;
            result.blocks.push_back(std::move(block));
            ++workUnits;
        }
        // The extra one is the line feed put in by the join. This step must also run for a line
        // that gave no blocks, or the later ranges would shift.
        lineStart += lineLength + 1;
    }
    check(cancellation);
    return result;
}

QStringList supportedLanguages(const TextRecognizer& recognizer) {
    return recognizer.supportedLanguages();
}

} // namespace zavo::platform::LocalOCRBackend
