/*
 * Keeps the drivers in the order they were registered and turns an alias's type into a position in
 * that list, from which the driver is then made. Entries are only ever appended, so a position
 * stays good for the registry's life.
 */
#include "DriverRegistry.h"

#include "TextCase.h"
#include "paradox/ParadoxDriver.h"
#include "postgres/PgDriver.h"
#ifdef VORN_WITH_ODBC
#include "odbc/OdbcDriver.h"
#include "odbc/OdbcSettings.h"
#endif

namespace engine {

DriverRegistry DriverRegistry::Builtin() {
    DriverRegistry registry;
    registry.Register(std::string(StandardType), &ParadoxDriver::Create, ParadoxDriver::Keys);
    registry.Register("POSTGRESQL", &PgDriver::Create, PgDriver::Keys);
#ifdef VORN_WITH_ODBC
    registry.Register("ODBC", &OdbcDriver::Create, OdbcDriver::Keys, &OdbcSettings::ValueProblem);
#endif
    return registry;
}

void DriverRegistry::Register(std::string type, DriverFactory factory, std::span<const std::string_view> keys,
                              ValueCheck check) {
    entries_.push_back(Entry{std::move(type), std::move(factory), keys, check});
}

int DriverRegistry::Find(std::string_view type) const {
    for (int i = 0; i < Size(); ++i) {
        if (TextCase::Equal(entries_[static_cast<std::size_t>(i)].type, type)) {
            return i;
        }
    }
    return -1;
}

std::unique_ptr<Driver> DriverRegistry::Create(int position, const DriverContext& context) const {
    // `position` comes from Find and must not be -1: the cast would make that a huge index, which
    // operator[] does not check.
    return entries_[static_cast<std::size_t>(position)].factory(context);
}

} // namespace engine
