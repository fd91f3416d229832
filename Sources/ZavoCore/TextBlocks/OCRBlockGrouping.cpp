#include "TextBlocks/OCRBlockGrouping.h"

#include "TextBlocks/GraphemeClusters.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zavo::OCRBlockGrouping {

namespace {

// Two characters of one visual line with a gap wider than a fifth of their height (and than 1.5 image
// pixels) read as two words even when no space separates them in the string.
bool separatedByGap(const Rect& previous, const Rect& current, double minimumGap) {
    const double h = std::min(previous.height(), current.height());
    if (!(h > 0))
        return false;
    if (!(std::abs(previous.midY() - current.midY()) < 0.4 * h)) // NaN never splits
        return false;
    return current.minX() - previous.maxX() > std::max(minimumGap, 0.2 * h);
}

// Thai runs its words together and spaces its letters unevenly (a gap after a wide letter or before a
// leading vowel is as wide as one between words), so a gap between two Thai letters says nothing; only
// white space ends a Thai word.
bool isThai(const QString& text, std::int64_t location) {
    return QChar::script(firstScalar(text, location)) == QChar::Script_Thai;
}

} // namespace

std::vector<OCRBlockSpan> spans(const QString& text, const std::vector<OCRGraphemeGeometry>& geometry,
                                std::int64_t imagePixelWidth) {
    std::unordered_map<std::int64_t, std::optional<Rect>> boxes;
    for (const OCRGraphemeGeometry& entry : geometry)
        boxes.try_emplace(entry.utf16Range.location, entry.normalizedBounds);
    auto boxAt = [&boxes](std::int64_t location) -> const std::optional<Rect>* {
        auto found = boxes.find(location);
        return found == boxes.end() || !found->second ? nullptr : &found->second;
    };
    const double minimumGap =
        std::max(1.5 / static_cast<double>(std::max<std::int64_t>(imagePixelWidth, 1)), 0.004);

    std::vector<OCRBlockSpan> result;
    std::optional<Utf16Range> open;
    std::int64_t previousLocation = -1;
    auto close = [&] {
        if (open)
            result.push_back({*open, text.mid(open->location, open->length)});
        open.reset();
    };
    for (const Utf16Range& character : graphemeClusters(text)) {
        if (isWhitespaceCharacter(firstScalar(text, character.location))) {
            close();
            continue;
        }
        if (open) {
            const auto* previous = boxAt(previousLocation);
            const auto* current = boxAt(character.location);
            if (previous && current && separatedByGap(**previous, **current, minimumGap) &&
                !(isThai(text, previousLocation) && isThai(text, character.location)))
                close();
        }
        if (open)
            open->length = character.end() - open->location;
        else
            open = character;
        previousLocation = character.location;
    }
    close();
    return result;
}

} // namespace zavo::OCRBlockGrouping
