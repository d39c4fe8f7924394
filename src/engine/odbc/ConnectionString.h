#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// A connection string for SQLDriverConnect, built so that no value can add an attribute
// of its own. A value that holds a brace, or blanks at either end, is enclosed in braces
// with every "}" doubled, as ODBC's grammar asks. A
// value that holds ";" or a zero byte is refused outright: some drivers (SQLite's among
// them) read their attributes by splitting at every ";", braces or not, so no quoting
// could keep such a value whole for them. The text may hold a password, so it lives in a
// buffer that never grows and is overwritten when the string goes away.
class ConnectionString {
public:
    // The longest text the string holds; an addition that would pass it is refused.
    static constexpr std::size_t Capacity = 4096;

    ConnectionString();
    ~ConnectionString();
    ConnectionString(const ConnectionString&) = delete;
    ConnectionString& operator=(const ConnectionString&) = delete;

    // Whether `value` can be passed at all: no ";" and no zero byte.
    static bool Passable(std::string_view value);

    // Appends "key=value;" (the key is the caller's own, a plain word). False, leaving the
    // string as it was, when the value is not passable or there is no room.
    bool Add(std::string_view key, std::string_view value);

    const char* Text() const { return text_.c_str(); }
    std::size_t Size() const { return text_.size(); }

private:
    std::string text_;
};

} // namespace engine
