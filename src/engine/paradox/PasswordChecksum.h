#pragma once

#include <cstdint>
#include <span>

namespace engine {

// The checksum that a password-protected Paradox table keeps in its header. A typed
// password opens the table when its checksum equals the stored one. It works on the
// password's bytes as given: case matters and no character set is converted.
class PasswordChecksum {
public:
    // 0 for the empty password (the value that means "not protected") and for input
    // longer than 255 bytes; never 0 otherwise.
    static std::uint32_t Of(std::span<const unsigned char> password);
};

} // namespace engine
