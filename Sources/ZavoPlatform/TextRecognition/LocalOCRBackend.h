#pragma once

#include "Foundation/OperationCancellation.h"
#include "TextBlocks/OCRTextBlock.h"
#include "TextBlocks/TextRecognitionRequest.h"
#include "TextRecognition/TextRecognizer.h"

#include <QImage>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zavo::platform {

class LocalOCRBackendError : public ZavoError {
public:
    enum class Kind { workLimit };

    static LocalOCRBackendError workLimit() { return LocalOCRBackendError(); }
    Kind kind() const noexcept { return Kind::workLimit; }
    bool operator==(const LocalOCRBackendError&) const { return true; }

private:
    LocalOCRBackendError()
        : ZavoError("Recognized text exceeds the local processing limit. Recognize a smaller region.") {}
};

// Turns one image into recognised text with blocks, on the calling thread (a job of the image work
// queue). It reads the image once, reads an enlarged, grey, contrast-stretched copy as well when small
// or faint text may have been missed, merges the two readings, and cuts each line into blocks. Hard
// limits keep a huge or noisy image from exhausting memory or time.
namespace LocalOCRBackend {

inline constexpr std::size_t maximumObservations = 10000;
inline constexpr std::size_t maximumLines = 10000;
inline constexpr std::int64_t maximumTextLength = 200000;
inline constexpr std::int64_t maximumWorkUnits = 200000;
inline constexpr std::size_t maximumBlocks = 40000;

// Fails with the token's CancellationError, LocalOCRBackendError, or the recogniser's error of the
// first reading; a failed second reading is dropped.
OCRRecognitionResult recognizeBlocks(const QImage& image, const TextRecognitionRequest& request,
                                     TextRecognizer& recognizer,
                                     const std::shared_ptr<OperationCancellation>& cancellation);

QStringList supportedLanguages(const TextRecognizer& recognizer);

// Whether a second reading over an enhanced copy is worth it.
bool needsEnhancement(const std::vector<TextObservation>& observations, int imageWidth, int imageHeight);

// A grey (Format_Grayscale8) copy scaled up by at most 2, never past 16,000,000 pixels or 4800 pixels on
// its longer side, with its grey levels stretched to the full range; none when the image is too large
// or would have to shrink. Fails only with the token's CancellationError.
std::optional<QImage> enhancedImage(const QImage& image, const OperationCancellation* cancellation);

// The first reading with each line replaced by a clearly better second-pass line over the same place,
// plus second-pass lines found nowhere in the first, in reading order. Returns `first` unchanged when
// nothing was replaced or added.
std::vector<TextObservation> mergeRecognitions(const std::vector<TextObservation>& first,
                                               const std::vector<TextObservation>& second,
                                               const OperationCancellation* cancellation);

// Whether every original text (white space removed, lower-cased) occurs in `merged`, in order.
bool preservesOriginalTexts(const QString& merged, const QStringList& originals);

} // namespace LocalOCRBackend

} // namespace zavo::platform
