#include "ParadoxDriver.h"

#include "ErrorStack.h"
#include "paradox/ParadoxDatabase.h"

namespace engine {

std::unique_ptr<Driver> ParadoxDriver::Create(const DriverContext& context) {
    return std::make_unique<ParadoxDriver>(context);
}

Result ParadoxDriver::OpenDatabase(const DatabaseRequest& request,
                                   std::unique_ptr<DriverDatabase>* database) {
    const std::optional<std::string> path = request.alias.Param("PATH");
    if (!path || path->empty()) {
        return context_.errors.Raise(code::NoAliasPath, 0, request.alias.name);
    }
    // A relative PATH belongs to the configuration file, not to wherever the program
    // happens to have been started.
    const std::string folder = path->front() == '/' || request.base_folder.empty()
                                   ? *path
                                   : std::string(request.base_folder) + "/" + *path;
    return ParadoxDatabase::Open(context_, workers_, folder, database);
}

} // namespace engine
