/*
 * Answers each reading from a queue of scripted passes, with one mutex guarding the queue, the
 * record of requests and the language list. A reading records its input and takes the front pass
 * under the lock, then goes on without it to the pass's hook, the stop check, the scripted error
 * and at last the lines.
 */
#include "TextRecognition/FakeTextRecognizer.h"

#include "TextBlocks/GraphemeClusters.h"

namespace zavo::platform {

QStringList FakeTextRecognizer::supportedLanguages() const {
    std::lock_guard guard(lock_);
    return supported_;
}

std::vector<TextObservation> FakeTextRecognizer::recognize(const QImage& image,
                                                           const TextRecognitionRequest& request,
                                                           const std::atomic<bool>& stop) {
    Pass pass;
    {
        std::lock_guard guard(lock_);
        readings_.push_back({image, request});
        if (!passes_.empty()) {
            pass = std::move(passes_.front());
            passes_.pop_front();
        }
    }
    // The lock is released by now, so the hook may call this object's other methods; std::mutex is
    // not recursive.
    if (pass.during)
        pass.during(stop);
    // Checked after the hook, so a stop raised inside it wins over the pass's own error and lines.
    if (stop.load())
        throw CancellationError();
    if (pass.error)
        std::rethrow_exception(pass.error);
    return pass.observations;
}

void FakeTextRecognizer::setSupportedLanguages(QStringList languages) {
    std::lock_guard guard(lock_);
    supported_ = std::move(languages);
}

void FakeTextRecognizer::script(std::vector<Pass> passes) {
    std::lock_guard guard(lock_);
    passes_.assign(std::make_move_iterator(passes.begin()), std::make_move_iterator(passes.end()));
}

std::vector<FakeTextRecognizer::Reading> FakeTextRecognizer::readings() const {
    std::lock_guard guard(lock_);
    return readings_;
}

TextObservation FakeTextRecognizer::line(const QString& text, Rect box, float confidence) {
    TextCandidate candidate;
    candidate.string = text;
    candidate.confidence = confidence;
    const auto characters = graphemeClusters(text);
    // A box 0.6 wide over three clusters gives steps of 0.2; an empty text gets no character boxes
    // and no division by zero.
    const double step = characters.empty() ? 0 : box.size.width / static_cast<double>(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i)
        candidate.characterBoxes.push_back({characters[i], Rect(box.origin.x + step * static_cast<double>(i),
                                                                box.origin.y, step, box.size.height)});
    return {box, std::move(candidate)};
}

} // namespace zavo::platform
