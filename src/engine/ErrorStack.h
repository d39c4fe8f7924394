#pragma once

#include "Engine.h"

#include <string_view>
#include <vector>

namespace engine {

// The entries that the last failure left. A new failure starts with Raise, which drops
// the entries of the one before; Add puts further detail on top. Neither throws: they
// run on the way out of failures, running out of memory among them, so without memory
// an entry loses its context or, at worst, is left off; the code is returned all the same.
class ErrorStack {
public:
    // Starts the entries of a new failure and returns its code, so that a failing
    // operation can end with `return errors_.Raise(...)`.
    Result Raise(Result code, int native_code, std::string_view context) noexcept;

    // Adds one more entry to the current failure and returns its code.
    Result Add(Result code, int native_code, std::string_view context) noexcept;

    // Starts a failure that the system reported with `error` (an errno value): an entry
    // with `context`, then one with the system's words for the error, so that whoever
    // reads the failure learns why the system refused. Without an error number only the
    // first entry is made.
    Result RaiseSystem(Result code, int error, std::string_view context) noexcept;

    // Entry `number`, counted from 1; null when there is none.
    const ErrorEntry* Entry(int number) const;

    void Clear() noexcept { entries_.clear(); }

    // Contexts are cut to this many bytes. A path keeps its end, where the file's name is.
    static constexpr std::size_t MaxContext = 128;

private:
    std::vector<ErrorEntry> entries_;
};

} // namespace engine
