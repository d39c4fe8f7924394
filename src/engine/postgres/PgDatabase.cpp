#include "postgres/PgDatabase.h"

#include "postgres/PgRows.h"
#include "postgres/PgTable.h"
#include "postgres/PgTableLocation.h"

namespace engine {

PgDatabase::PgDatabase(const PgLibrary& pq, std::unique_ptr<PgSettings> settings,
                       std::shared_ptr<LoginBackoff> login, std::shared_ptr<Notices> notices)
    : link_(pq, std::move(settings), std::move(login), std::move(notices)) {}

Result PgDatabase::Connect(const JobRun& run) {
    return link_.Connect(run);
}

Result PgDatabase::OpenTable(std::string_view name, const JobRun& run, std::unique_ptr<TableSource>* table) {
    PgTableLocation location;
    if (const Result found = PgTableLocation::Find(link_, link_.Settings().Schema(), name, run, &location);
        found != code::Ok) {
        return found;
    }
    if (!location.may_select) {
        // Rights on some of its columns may still allow a count; otherwise the server says
        // why not in its own words.
        const std::string probe = "SELECT FROM " + location.Qualified() + " LIMIT 0";
        PgRows rows;
        if (const Result probed = link_.Run(probe.c_str(), {}, 0, &rows, run); probed != code::Ok) {
            return probed;
        }
    }
    *table = std::make_unique<PgTable>(link_, std::string(name), std::move(location));
    return code::Ok;
}

} // namespace engine
