#pragma once

#include "AliasTypes.h"
#include "Driver.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The drivers an engine can reach databases through, each under the TYPE that an alias
// names it by, with the keys that such an alias takes besides TYPE. An alias without a
// TYPE is of the standard type, a folder of Paradox tables.
class DriverRegistry {
public:
    static constexpr std::string_view StandardType = AliasTypes::StandardType;

    // What is wrong with a value of an alias key, before any connection; none when nothing is.
    using ValueCheck = std::optional<std::string> (*)(std::string_view key, std::string_view value);

    // The drivers this engine is built with.
    static DriverRegistry Builtin();

    // Adds a driver; a later entry for the same type is never reached. `keys` must
    // outlive the registry: a driver's own list of constants. `check`, where given, says
    // what is wrong with a value its alias may not hold.
    void Register(std::string type, DriverFactory factory, std::span<const std::string_view> keys = {},
                  ValueCheck check = nullptr);

    // The position of the driver for `type`, compared without regard to case; -1 when
    // there is none.
    int Find(std::string_view type) const;

    int Size() const { return static_cast<int>(entries_.size()); }
    const std::string& Type(int position) const { return entries_[static_cast<std::size_t>(position)].type; }
    std::span<const std::string_view> Keys(int position) const {
        return entries_[static_cast<std::size_t>(position)].keys;
    }
    ValueCheck Check(int position) const { return entries_[static_cast<std::size_t>(position)].check; }
    std::unique_ptr<Driver> Create(int position, const DriverContext& context) const;

private:
    struct Entry {
        std::string type;
        DriverFactory factory;
        std::span<const std::string_view> keys;
        ValueCheck check;
    };
    std::vector<Entry> entries_;
};

} // namespace engine
