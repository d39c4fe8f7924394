#pragma once

#include "Driver.h"
#include "paradox/DatabaseDirectory.h"

#include <memory>

namespace engine {

// A folder of Paradox tables, held open so that tables are looked up in the folder
// itself while its path is renamed; when the folder is removed and made anew, its
// tables are looked for in the new one.
class ParadoxDatabase final : public DriverDatabase {
public:
    ParadoxDatabase(const DriverContext& context, DatabaseDirectory directory);

    // The table name is a plain file name in the folder, found as written first and then
    // without regard to case. Ok; InvalidTableName; TableNotFound; AmbiguousTable; TableUnreadable;
    // CorruptHeader; NotATable; UnknownVersion; NoWriteAccess; PasswordRequired.
    Result OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) override;

    const DatabaseDirectory& Directory() const { return directory_; }
    DatabaseDirectory& Directory() { return directory_; }

private:
    DriverContext context_;
    DatabaseDirectory directory_;
};

} // namespace engine
