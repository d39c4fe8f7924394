#include "PasswordList.h"

#include <algorithm>

namespace engine {

void PasswordList::Add(std::string_view password) {
    const bool known = std::any_of(passwords_.begin(), passwords_.end(),
                                   [&](const auto& held) { return held->Equals(password); });
    if (!known) {
        passwords_.push_back(std::make_unique<Password>(password));
    }
}

void PasswordList::Remove(std::string_view password) {
    std::erase_if(passwords_, [&](const auto& held) { return held->Equals(password); });
}

void PasswordList::Clear() {
    // Each Password wipes its buffer as it is destroyed.
    passwords_.clear();
}

} // namespace engine
