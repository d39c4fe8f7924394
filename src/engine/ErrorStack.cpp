#include "ErrorStack.h"

#include "SystemError.h"

namespace engine {

namespace {

// Keeps the last bytes of a long context: for a path those name the file. The cut moves
// forward past UTF-8 continuation bytes so that no character is split.
std::string Shorten(std::string_view context) {
    if (context.size() <= ErrorStack::MaxContext) {
        return std::string(context);
    }
    constexpr std::string_view Ellipsis = "...";
    std::size_t start = context.size() - (ErrorStack::MaxContext - Ellipsis.size());
    while (start < context.size() && (static_cast<unsigned char>(context[start]) & 0xC0) == 0x80) {
        ++start;
    }
    std::string text(Ellipsis);
    text.append(context.substr(start));
    return text;
}

} // namespace

Result ErrorStack::Raise(Result code, int native_code, std::string_view context) noexcept {
    entries_.clear();
    return Add(code, native_code, context);
}

Result ErrorStack::Add(Result code, int native_code, std::string_view context) noexcept {
    try {
        entries_.push_back(ErrorEntry{code, native_code, Shorten(context)});
    } catch (...) {
        try {
            entries_.push_back(ErrorEntry{code, native_code, {}});
        } catch (...) {
            // Not even room for the entry: the code alone tells the caller what failed.
        }
    }
    return code;
}

Result ErrorStack::RaiseSystem(Result code, int error, std::string_view context) noexcept {
    Raise(code, error, context);
    if (error == 0) {
        return code;
    }
    char buffer[SystemError::BufferSize];
    return Add(code, error, SystemError::Text(error, buffer));
}

const ErrorEntry* ErrorStack::Entry(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > entries_.size()) {
        return nullptr;
    }
    return &entries_[static_cast<std::size_t>(number) - 1];
}

} // namespace engine
