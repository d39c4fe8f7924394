#pragma once

#include <string>
#include <string_view>

namespace dbengine {

// Base64 as HTTP basic authentication writes its credentials (RFC 4648, with padding).
class Base64 {
public:
    // False when `text` is not well-formed base64 or decodes to more than 4 KiB.
    static bool Decode(std::string_view text, std::string* bytes);
};

} // namespace dbengine
