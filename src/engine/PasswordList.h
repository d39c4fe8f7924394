#pragma once

#include "Password.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

// The passwords of an engine session. Drivers only ever test them, for instance against
// a table's password checksum; nothing here shows, logs or stores them.
class PasswordList {
public:
    // Adds a password unless the list already holds it. The caller checks its length.
    void Add(std::string_view password);
    void Remove(std::string_view password);
    void Clear();

    // Whether `test` holds for one of the passwords, given as its bytes.
    template <class Test> bool Any(Test&& test) const {
        return std::any_of(passwords_.begin(), passwords_.end(),
                           [&](const auto& held) { return test(held->Bytes()); });
    }

private:
    std::vector<std::unique_ptr<Password>> passwords_;
};

} // namespace engine
