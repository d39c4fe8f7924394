/*
 * Keeps passwords in a set ordered by content, so that lookups work on plain bytes.
 */
#include "PasswordList.h"

namespace engine {

// The view points into the held Password and must not outlive it.
std::string_view PasswordList::ByBytes::View(const std::unique_ptr<Password>& held) {
    const std::span<const unsigned char> bytes = held->Bytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void PasswordList::Add(std::string_view password) {
    // Looking first avoids building a Password for a duplicate.
    if (!passwords_.contains(password)) {
        passwords_.insert(std::make_unique<Password>(password));
    }
}

void PasswordList::Remove(std::string_view password) {
    if (const auto held = passwords_.find(password); held != passwords_.end()) {
        passwords_.erase(held);
    }
}

void PasswordList::Clear() {
    // Each Password wipes its buffer as it is destroyed.
    passwords_.clear();
}

} // namespace engine
