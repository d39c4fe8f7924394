#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// A connection string for SQLDriverConnect, built so that no value can add an attribute
// of its own. A value that holds a brace, a ";", or blanks at either end, is enclosed in
// braces with every "}" doubled, as ODBC's grammar asks. Not every driver reads braces:
// SQLite's splits its attributes at every ";", braces or not, so for such a driver a value
// that holds ";" is refused outright, since no quoting could keep it whole; a zero byte
// is refused for every driver. The text may hold a password, so it lives in a buffer that
// never grows and is overwritten when the string goes away.
class ConnectionString {
public:
    // The longest text the string holds; an addition that would pass it is refused.
    static constexpr std::size_t Capacity = 4096;

    // `braces_keep_semicolons`: whether the driver reads a braced value whole, ";" and all.
    explicit ConnectionString(bool braces_keep_semicolons);
    ~ConnectionString();
    ConnectionString(const ConnectionString&) = delete;
    ConnectionString& operator=(const ConnectionString&) = delete;

    // Whether `value` can be passed to this string's driver: no zero byte, and no ";"
    // unless the driver reads braces.
    bool Passable(std::string_view value) const;

    // Appends "key=value;" (the key is the caller's own, a plain word). False, leaving the
    // string as it was, when the value is not passable or there is no room.
    bool Add(std::string_view key, std::string_view value);

    const char* Text() const { return text_.c_str(); }
    std::size_t Size() const { return text_.size(); }

private:
    std::string text_;
    bool braces_keep_semicolons_;
};

} // namespace engine
