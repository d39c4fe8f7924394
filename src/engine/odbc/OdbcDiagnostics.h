#pragma once

#include "Engine.h"
#include "odbc/OdbcHandle.h"

#include <string>

namespace engine {

class ErrorStack;

// The diagnostic records that a failed call left on its handle, carried to the error
// stack: each record "[SQLSTATE] message", a line an entry, as ServerMessage words it.
class OdbcDiagnostics {
public:
    // More records than this are left off; one failure rarely has more than two.
    static constexpr int MaxRecords = 4;

    // Adds the records of `handle` under `code`. Returns the SQLSTATE of the first record,
    // empty when there is none.
    static std::string Carry(const OdbcLibrary& odbc, const OdbcHandle& handle, Result code,
                             ErrorStack& errors);
};

} // namespace engine
