#include "server/ServerMessage.h"

#include "ErrorStack.h"
#include "TextCase.h"

#include <string>

namespace engine {

Result ServerMessage::Raise(ErrorStack& errors, Result code, std::string_view message) {
    errors.Clear();
    Add(errors, code, message);
    if (errors.Size() == 0) {
        errors.Raise(code, 0, {});
    }
    return code;
}

Result ServerMessage::Add(ErrorStack& errors, Result code, std::string_view message) {
    int shown = 0;
    int left_out = 0;
    while (!message.empty()) {
        const auto end = message.find('\n');
        const std::string_view line = TextCase::Trim(message.substr(0, end));
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        if (shown < MaxLines) {
            errors.Add(code, 0, line, ErrorStack::Keep::Start);
            ++shown;
        } else {
            ++left_out;
        }
    }
    if (left_out > 0) {
        errors.Add(code, 0,
                   "(" + std::to_string(left_out) + (left_out == 1 ? " more line" : " more lines") +
                       " of the message left out)");
    }
    return code;
}

} // namespace engine
