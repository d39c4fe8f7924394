#pragma once

#include "odbc/OdbcLibrary.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace odbctest {

// A driver manager of the test's own that answers every statement as the test says,
// so that the driver meets answers of every wrong shape without a server: too few
// columns, nulls, texts that are no numbers, numbers past any count, too many rows,
// cells longer than any name. Its state is the process's (the library's functions are
// plain functions); Reset makes it anew for each test.
class ScriptedOdbc {
public:
    // What one kind of call answers: its number of columns and its rows, a cell null
    // where it holds no text.
    struct Reply {
        int columns = 0;
        std::vector<std::vector<std::optional<std::string>>> rows;
    };

    // How the driver takes the engine's asking for autocommit: it sets it, or it cannot
    // be told and says, when asked, that the session is in autocommit, that it is not,
    // or nothing at all.
    enum class Autocommit { Set, CannotSetIsOn, CannotSetIsOff, CannotSetSaysNothing };

    // Well-formed answers about a table TakipData of 3 rows in the database "db".
    static void Reset();
    // The driver manager whose functions answer from the replies below.
    static const engine::OdbcLibrary& Library();

    static Reply& Tables();     // SQLTables
    static Reply& Statistics(); // SQLStatistics
    static Reply& Count();      // SELECT COUNT(*)
    static Autocommit& AutocommitMode();
    // How long each statement, catalogue call and statistics call takes, unless it is
    // cancelled first; it then fails with SQLSTATE HY008, as a driver's cancelled call
    // does. Set before the calls it is meant for.
    static void SetDelay(std::chrono::milliseconds delay);
    // How many calls SQLCancel has stopped since Reset.
    static int Cancelled();
    // The next statement, catalogue or statistics call fails with this SQLSTATE (HYT00,
    // a driver's own timeout; 08S01, a lost connection; 42S02, a table gone), and those
    // after it as well while `times` lasts; its record says `message` with the driver's
    // `native` code, or a message of the test's own when that is empty.
    static void FailNext(std::string state, int times = 1, std::string message = {}, int native = 0);
    // The next `times` connections fail, their handle's record `state` and `message`.
    static void RefuseConnections(std::string state, std::string message, int times);
    // Every statement's text, in order, whether executed at once or once prepared.
    static std::vector<std::string>& Statements();
    // How many statements were prepared, and how many connections made, since Reset.
    static int Prepared();
    static int Connections();
};

} // namespace odbctest
