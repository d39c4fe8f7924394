#pragma once

#include "Password.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

// The passwords of an engine session. They are only ever compared with a table's
// password checksum; nothing here shows, logs or stores them.
class PasswordList {
public:
    // Adds a password unless the list already holds it. The caller checks its length.
    void Add(std::string_view password);
    void Remove(std::string_view password);
    void Clear();

    // Whether one of the passwords has the given checksum.
    bool Opens(std::uint32_t checksum) const;

    std::size_t Size() const { return passwords_.size(); }

private:
    std::vector<std::unique_ptr<Password>> passwords_;
};

} // namespace engine
