#include "odbc/ConnectionString.h"

#include "Password.h"

namespace engine {

namespace {

bool NeedsBraces(std::string_view value) {
    return value.find_first_of("[]{}(),;?*=!@") != std::string_view::npos || value.front() == ' ' ||
           value.back() == ' ' || value.front() == '\t' || value.back() == '\t';
}

} // namespace

ConnectionString::ConnectionString() {
    text_.reserve(Capacity);
}

ConnectionString::~ConnectionString() {
    // The whole buffer, not only the text still in it: a refused addition wrote nothing,
    // but earlier ones may have left a password there.
    text_.resize(text_.capacity());
    WipeMemory(text_.data(), text_.size());
}

bool ConnectionString::Passable(std::string_view value) {
    return value.find_first_of(std::string_view(";\0", 2)) == std::string_view::npos;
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
