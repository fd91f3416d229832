#pragma once

#include "Foundation/OperationCancellation.h"
#include "TextBlocks/OCRBlockGrouping.h"
#include "TextBlocks/TextRecognitionRequest.h"

#include <QImage>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zavo::platform {

// The recogniser's best reading of one text line.
struct TextCandidate {
    QString string;
    // 0...1.
    float confidence = 0;
    // The boxes of the string's characters (grapheme clusters) in string order, normalised like the
    // line's box.
    std::vector<OCRGraphemeGeometry> characterBoxes;

    // The union of the boxes of the characters that `range` touches; none when none of them has a
    // usable box.
    std::optional<Rect> boundingBox(Utf16Range range) const;
};

// One recognised text line: its box, normalised to the image it was read from (0...1, origin at the
// bottom-left corner, y upwards), and its best candidate when the recogniser has one.
struct TextObservation {
    Rect boundingBox;
    std::optional<TextCandidate> topCandidate;

    // The box standardised; none when it is not a finite rectangle.
    std::optional<Rect> usableBoundingBox() const;
};

// Reads the text lines of an image. The Tesseract back-end serves the program; tests script a fake.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The language codes ("en-US", "zh-Hans", "th-TH") the recogniser can read here. Throws
    // TextRecognitionError when it cannot tell.
    virtual QStringList supportedLanguages() const = 0;

    // Reads `image` on the calling thread; several threads may read at once. Checks `stop` while it
    // works and throws CancellationError once it holds. Other failures throw TextRecognitionError.
    virtual std::vector<TextObservation> recognize(const QImage& image, const TextRecognitionRequest& request,
                                                   const std::atomic<bool>& stop) = 0;

    // The Tesseract back-end over the installed language data, loaded on first use.
    static std::shared_ptr<TextRecognizer> makeDefault();
};

} // namespace zavo::platform
