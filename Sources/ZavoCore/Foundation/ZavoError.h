#pragma once

#include <exception>
#include <string>

namespace zavo {

// Base of every error the program throws on purpose. The message is the English user text;
// the interface translates it through the localizer at the point where it is shown.
class ZavoError : public std::exception {
public:
    explicit ZavoError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

} // namespace zavo
