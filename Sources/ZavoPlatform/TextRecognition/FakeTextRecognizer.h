#pragma once

#include "TextRecognition/TextRecognizer.h"

#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace zavo::platform {

// A recogniser that answers each reading with the next scripted pass and records what it was asked.
class FakeTextRecognizer : public TextRecognizer {
public:
    struct Pass {
        std::vector<TextObservation> observations;
        // Thrown instead of answering, when set.
        std::exception_ptr error{};
        // Runs inside the reading before it answers, with the reading's stop flag.
        std::function<void(const std::atomic<bool>&)> during{};
    };
    struct Reading {
        QImage image;
        TextRecognitionRequest request;
    };

    QStringList supportedLanguages() const override;
    std::vector<TextObservation> recognize(const QImage& image, const TextRecognitionRequest& request,
                                           const std::atomic<bool>& stop) override;

    void setSupportedLanguages(QStringList languages);
    // Readings past the script answer with no lines.
    void script(std::vector<Pass> passes);
    std::vector<Reading> readings() const;

    // A line whose characters share `box` evenly from left to right.
    static TextObservation line(const QString& text, Rect box, float confidence);

private:
    mutable std::mutex lock_;
    QStringList supported_{QStringLiteral("en-US"), QStringLiteral("zh-Hans"), QStringLiteral("th-TH")};
    std::deque<Pass> passes_;
    std::vector<Reading> readings_;
};

} // namespace zavo::platform
