#include "ErrorStack.h"

#include "base/CleanText.h"
#include "base/SystemError.h"

namespace engine {

Result ErrorStack::Raise(Result code, int native_code, std::string_view context, Keep keep) noexcept {
    entries_.clear();
    return Add(code, native_code, context, keep);
}

Result ErrorStack::Add(Result code, int native_code, std::string_view context, Keep keep) noexcept {
    if (entries_.size() >= MaxEntries) {
        return code;
    }
    try {
        entries_.push_back(ErrorEntry{code, native_code,
                                      keep == Keep::Start ? base::CleanText(context, MaxContext)
                                                          : base::CleanTextEnd(context, MaxContext)});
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
    char buffer[base::SystemError::BufferSize];
    return Add(code, error, base::SystemError::Text(error, buffer), Keep::Start);
}

const ErrorEntry* ErrorStack::Entry(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > entries_.size()) {
        return nullptr;
    }
    return &entries_[static_cast<std::size_t>(number) - 1];
}

void ErrorStack::Replace(const ErrorStack& other) noexcept {
    if (&other == this) {
        return;
    }
    entries_.clear();
    for (const ErrorEntry& entry : other.entries_) {
        try {
            entries_.push_back(entry);
        } catch (...) {
            return;
        }
    }
}

} // namespace engine
