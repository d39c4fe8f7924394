#pragma once

#include "Password.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

namespace engine {

// The passwords of an engine session. Drivers only ever test them, for instance against
// a table's password checksum; nothing here shows, logs or stores them.
class PasswordList {
public:
    // Adds a password unless the list already holds it. The caller checks its length.
    // The list is ordered by the passwords' bytes, so that finding one costs a search
    // of the order, not a pass over every password held.
    void Add(std::string_view password);
    void Remove(std::string_view password);
    void Clear();

    // Whether `test` holds for one of the passwords, given as its bytes.
    template <class Test> bool Any(Test&& test) const {
        return std::any_of(passwords_.begin(), passwords_.end(),
                           [&](const auto& held) { return test(held->Bytes()); });
    }

private:
    // Orders held passwords by their bytes, and finds one by the bytes alone.
    struct ByBytes {
        // The standard library looks for this name to search by bytes without a Password.
        using is_transparent = void; // NOLINT(readability-identifier-naming)
        static std::string_view View(const std::unique_ptr<Password>& held);
        static std::string_view View(std::string_view bytes) { return bytes; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return View(a) < View(b);
        }
    };

    std::set<std::unique_ptr<Password>, ByBytes> passwords_;
};

} // namespace engine
