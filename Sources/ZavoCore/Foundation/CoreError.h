#pragma once

#include "Foundation/ZavoError.h"

#include <cstdint>
#include <string>

namespace zavo {

// The one error type of the core module. It carries exactly what its message needs.
class CoreError : public ZavoError {
public:
    enum class Kind {
        unsupportedFrames,
        invalidProject,
        futureVersion,
        conflict,
        invalidImage,
        tooLarge,
        encoding,
        destinationChanged,
        protectedBackup,
        unsupportedProjectVolume,
    };

    static CoreError unsupportedFrames(std::int64_t count);
    static CoreError invalidProject(std::string reason);
    static CoreError futureVersion(std::int64_t format);
    // `location` is the path where the work was saved instead; the message names its last component.
    static CoreError conflict(std::string location);
    static CoreError invalidImage();
    static CoreError tooLarge();
    static CoreError encoding();
    static CoreError destinationChanged();
    static CoreError protectedBackup();
    static CoreError unsupportedProjectVolume();

    Kind kind() const noexcept { return kind_; }
    // The integer payload of unsupportedFrames and futureVersion; 0 otherwise.
    std::int64_t number() const noexcept { return number_; }
    // The reason of invalidProject or the location of conflict; empty otherwise.
    const std::string& text() const noexcept { return text_; }
    const std::string& errorDescription() const noexcept { return message(); }

    bool operator==(const CoreError& other) const {
        return kind_ == other.kind_ && number_ == other.number_ && text_ == other.text_;
    }

private:
    CoreError(Kind kind, std::int64_t number, std::string text);
    static std::string describe(Kind kind, std::int64_t number, const std::string& text);

    Kind kind_;
    std::int64_t number_ = 0;
    std::string text_;
};

} // namespace zavo
