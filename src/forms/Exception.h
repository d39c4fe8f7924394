#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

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

// A window design that cannot be read: bad syntax, an unknown class or property,
// or a property value that its component refuses.
class EReadError : public Exception {
public:
    using Exception::Exception;

    // A failure at a line of the design: "Line N: text".
    static EReadError AtLine(int line, std::string_view text) {
        std::string message = "Line " + std::to_string(line) + ": ";
        message.append(text);
        return EReadError(std::move(message));
    }
};

// The system cannot give what is asked for, such as a timer.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

} // namespace forms
