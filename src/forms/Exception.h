#pragma once

#include <exception>
#include <string>

namespace forms {

// The common error type. Every failure the program raises or passes on is an
// Exception or derives from it; its message is UTF-8 text shown to the user as is.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace forms
