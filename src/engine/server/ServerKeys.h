#pragma once

#include "server/ServerLimits.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace engine {

// The keys of a server alias: where the database is, which every server TYPE takes, a
// driver's own, and the limits (ServerLimits::Keys), in the order `dbengine set` lists them.
class ServerKeys {
public:
    static constexpr std::string_view Place[] = {
        "SERVER NAME",   // the host, or where the driver's server is
        "PORT",          // its port
        "DATABASE NAME", // the database on it
        "USER NAME",     // the login; it also makes programs ask for the password
        "SCHEMA NAME",   // where the tables are looked up
    };

    // `first`, then `second` and `third`, as one list.
    template <std::size_t A, std::size_t B, std::size_t C>
    static constexpr std::array<std::string_view, A + B + C> Join(const std::string_view (&first)[A],
                                                                  const std::string_view (&second)[B],
                                                                  const std::string_view (&third)[C]) {
        std::array<std::string_view, A + B + C> keys{};
        std::size_t at = 0;
        for (const std::string_view key : first) {
            keys[at++] = key;
        }
        for (const std::string_view key : second) {
            keys[at++] = key;
        }
        for (const std::string_view key : third) {
            keys[at++] = key;
        }
        return keys;
    }
};

} // namespace engine
