#pragma once

#include "Driver.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The drivers an engine can reach databases through, each under the TYPE that an alias
// names it by. An alias without a TYPE is of the standard type, a folder of Paradox tables.
class DriverRegistry {
public:
    static constexpr std::string_view StandardType = "STANDARD";

    // The drivers this engine is built with.
    static DriverRegistry Builtin();

    // Adds a driver; a later entry for the same type is never reached.
    void Register(std::string type, DriverFactory factory);

    // The position of the driver for `type`, compared without regard to case; -1 when
    // there is none.
    int Find(std::string_view type) const;

    int Size() const { return static_cast<int>(entries_.size()); }
    std::unique_ptr<Driver> Create(int position, const DriverContext& context) const;

private:
    struct Entry {
        std::string type;
        DriverFactory factory;
    };
    std::vector<Entry> entries_;
};

} // namespace engine
