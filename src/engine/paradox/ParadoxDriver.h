#pragma once

#include "Driver.h"
#include "paradox/FolderWorkers.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The standard driver: a database is a folder of Paradox tables in the local file
// system, a share's mount among them, named by the alias's PATH. A folder has no login,
// so the user name and the password are not used. What may wait for a share runs on the
// folder's worker (FolderWorkers).
class ParadoxDriver final : public Driver {
public:
    explicit ParadoxDriver(const DriverContext& context) : context_(context), workers_(context.waits.again) {}

    // The keys of an alias of this type besides TYPE.
    static constexpr std::string_view Keys[] = {
        "PATH",           // the folder of the tables
        "DEFAULT DRIVER", // PARADOX, as the aliases of older engines say; kept, not read
    };

    static std::unique_ptr<Driver> Create(const DriverContext& context);

    // Ok; NoAliasPath; DirectoryNotFound; DirectoryUnreadable.
    Result OpenDatabase(const DatabaseRequest& request, std::unique_ptr<DriverDatabase>* database) override;

private:
    DriverContext context_;
    FolderWorkers workers_;
};

} // namespace engine
