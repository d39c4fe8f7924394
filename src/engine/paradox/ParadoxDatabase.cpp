#include "ParadoxDatabase.h"

#include "ErrorStack.h"
#include "paradox/ParadoxCursor.h"
#include "paradox/TableFile.h"

namespace engine {

ParadoxDatabase::ParadoxDatabase(const DriverContext& context, DatabaseDirectory directory)
    : context_(context), directory_(std::move(directory)) {}

Result ParadoxDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    if (!DatabaseDirectory::IsPlainName(request.name)) {
        return context_.errors.Raise(code::InvalidTableName, 0, request.name);
    }
    std::string file_name;
    mode_t type = 0;
    if (const Result result = directory_.FindTable(request.name, &file_name, &type, context_.errors);
        result != code::Ok) {
        return result;
    }
    TableFile file;
    if (const Result result =
            file.Open(directory_, file_name, type, request.open_mode, context_.passwords, context_.errors);
        result != code::Ok) {
        return result;
    }
    *cursor = std::make_unique<ParadoxCursor>(context_, this, std::string(request.name), std::move(file_name),
                                              std::move(file));
    return code::Ok;
}

} // namespace engine
