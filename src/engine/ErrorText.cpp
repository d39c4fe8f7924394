#include "Engine.h"

namespace engine {

std::string_view ErrorText(Result result) {
    switch (result) {
    case code::OutOfMemory:
        return "Not enough memory to complete the operation.";
    case code::EngineNotFound:
        return "The database engine could not be found.";
    case code::EngineLoadFailed:
        return "The database engine could not be started.";
    case code::NoInitEntry:
        return "The database engine has no start entry.";
    case code::AlreadyStarted:
        return "The database engine is already started.";
    case code::NotStarted:
        return "The database engine is not started.";
    case code::VersionMismatch:
        return "The database engine does not offer the requested interface version.";
    case code::ConfigUnreadable:
        return "The alias configuration file cannot be read.";
    case code::NoWriteAccess:
        return "The table cannot be opened for writing.";
    case code::ConfigSyntax:
        return "The alias configuration file is not well formed.";
    case code::InvalidHandle:
        return "Invalid handle.";
    case code::InvalidParameter:
        return "Invalid parameter.";
    case code::UnknownAlias:
        return "Unknown alias.";
    case code::DirectoryNotFound:
        return "The database's directory does not exist.";
    case code::DirectoryUnreadable:
        return "The database's directory cannot be read.";
    case code::UnknownDriver:
        return "Unknown table driver.";
    case code::InvalidTableName:
        return "Invalid table name: it must be a plain file name inside the database's directory.";
    case code::NoAliasPath:
        return "The alias has no PATH parameter.";
    case code::TableNotFound:
        return "Table does not exist.";
    case code::TableUnreadable:
        return "The table file cannot be opened or read.";
    case code::CorruptHeader:
        return "The file is not a usable Paradox data table.";
    case code::NotATable:
        return "The file is a Paradox index file, not a data table.";
    case code::UnknownVersion:
        return "The table's Paradox format level is not supported.";
    case code::TableGone:
        return "The table file has been deleted or cannot be reached any more.";
    case code::AmbiguousTable:
        return "Several files in the database's directory match the table name.";
    case code::PasswordRequired:
        return "The table is password-protected and none of the session's passwords opens it.";
    case code::PasswordTooLong:
        return "A password must be shorter than 256 bytes.";
    case code::ServerConnectFailed:
        return "Cannot connect to the database server.";
    case code::ServerLost:
        return "The connection to the database server is lost; it is being made again.";
    case code::ServerRejected:
        return "The database server refused the request.";
    case code::ServerTimeout:
        return "The database server did not answer within the alias's COUNT TIMEOUT.";
    case code::CountSkipped:
        return "The table holds more rows than the alias's EXACT COUNT LIMIT; it is not counted exactly.";
    case code::NoStatistics:
        return "The database server's statistics have not counted the table yet.";
    default:
        return {};
    }
}

} // namespace engine
