#pragma once

#include "Engine.h"

#include <string_view>
#include <vector>

namespace engine {

// The entries that the last failure left. A new failure starts with Raise, which drops
// the entries of the one before; Add puts further detail on top. Neither throws: they
// run on the way out of failures, running out of memory among them, so without memory
// an entry loses its context or, at worst, is left off; the code is returned all the same.
//
// Every context is cleaned as it comes in (CleanText), because much of it comes from
// outside: a server's message, a name read from a folder. Each is bounded, and so is the
// number of entries, so that no failure can grow a box or a log line without limit.
class ErrorStack {
public:
    // Which end of a long context stays: a path keeps its end, where the file's name is;
    // a server's message keeps its start, where it says what went wrong.
    enum class Keep : std::uint8_t { End, Start };

    // Starts the entries of a new failure and returns its code, so that a failing
    // operation can end with `return errors_.Raise(...)`.
    Result Raise(Result code, int native_code, std::string_view context, Keep keep = Keep::End) noexcept;

    // Adds one more entry to the current failure and returns its code. Past MaxEntries
    // the entry is left off.
    Result Add(Result code, int native_code, std::string_view context, Keep keep = Keep::End) noexcept;

    // Starts a failure that the system reported with `error` (an errno value): an entry
    // with `context`, then one with the system's words for the error, so that whoever
    // reads the failure learns why the system refused. Without an error number only the
    // first entry is made.
    Result RaiseSystem(Result code, int error, std::string_view context) noexcept;

    // Entry `number`, counted from 1; null when there is none.
    const ErrorEntry* Entry(int number) const;
    int Size() const { return static_cast<int>(entries_.size()); }

    void Clear() noexcept { entries_.clear(); }

    // Takes the entries of a failure that another stack recorded (one kept on a
    // server's own thread, say), in place of the current ones.
    void Replace(const ErrorStack& other) noexcept;

    // Trades entries with `other`, copying nothing: how a failure recorded on a database's
    // own thread reaches its caller's stack without making its texts again.
    void Swap(ErrorStack& other) noexcept { entries_.swap(other.entries_); }

    // Contexts are cut to this many bytes.
    static constexpr std::size_t MaxContext = 128;
    static constexpr std::size_t MaxEntries = 16;

private:
    std::vector<ErrorEntry> entries_;
};

} // namespace engine
