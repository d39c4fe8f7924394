#pragma once

#include "Engine.h"
#include "odbc/OdbcHandle.h"

#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class OdbcConnection;
struct JobRun;

// A statement that a table keeps on its connection from one count to the next, with the
// text it was prepared with, so that a count makes neither anew. The connection drops it
// when it is made anew or closed, since a statement cannot outlive its connection; its
// next use makes it again. Used on the database's worker thread only.
class OdbcStatement {
public:
    explicit OdbcStatement(OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // The handle on the connection as it is now, made when there is none. Ok or ServerLost.
    Result Ready(ErrorStack& errors);
    // Ready, and `sql` prepared on the handle unless it is what was prepared there last.
    // Ok, or the driver's failure as OdbcConnection::Check words it, under `context`.
    Result Prepared(const std::string& sql, std::string_view context, const JobRun& run);

    const OdbcHandle& Handle() const { return handle_; }

    // Ends the answer of the last call, so that the handle can be used again.
    void Close();
    // For the connection: frees the handle, and forgets what was prepared on it.
    void Drop();

private:
    OdbcConnection& connection_;
    OdbcHandle handle_;
    std::string prepared_;
};

} // namespace engine
