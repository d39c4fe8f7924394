#include "odbc/ConnectionString.h"

#include "Password.h"

namespace engine {

namespace {

// Braces only where a value could otherwise be read wrongly: where it holds a brace or a
// ";" itself, or starts or ends with a blank, which parsers drop. The other characters
// that ODBC's grammar lists (such as "=", "(" or "@") are read as part of the value by
// every driver, and SQLite's driver, which reads no braces at all, then still finds a
// file whose path holds them.
bool NeedsBraces(std::string_view value) {
    return value.find_first_of("{};") != std::string_view::npos || value.front() == ' ' ||
           value.back() == ' ' || value.front() == '\t' || value.back() == '\t';
}

} // namespace

ConnectionString::ConnectionString(bool braces_keep_semicolons)
    : braces_keep_semicolons_(braces_keep_semicolons) {
    text_.reserve(Capacity);
}

ConnectionString::~ConnectionString() {
    // The whole buffer, not only the text still in it: a refused addition wrote nothing,
    // but earlier ones may have left a password there.
    text_.resize(text_.capacity());
    WipeMemory(text_.data(), text_.size());
}

bool ConnectionString::Passable(std::string_view value) const {
    return value.find('\0') == std::string_view::npos &&
           (braces_keep_semicolons_ || value.find(';') == std::string_view::npos);
}

bool ConnectionString::Add(std::string_view key, std::string_view value) {
    if (!Passable(value)) {
        return false;
    }
    std::size_t needed = key.size() + 2 + value.size();
    const bool braced = !value.empty() && NeedsBraces(value);
    if (braced) {
        needed += 2;
        for (const char c : value) {
            needed += c == '}' ? 1 : 0;
        }
    }
    if (text_.size() + needed > Capacity) {
        return false;
    }
    text_.append(key);
    text_ += '=';
    if (braced) {
        text_ += '{';
        for (const char c : value) {
            text_ += c;
            if (c == '}') {
                text_ += '}';
            }
        }
        text_ += '}';
    } else {
        text_.append(value);
    }
    text_ += ';';
    return true;
}

} // namespace engine
