/*
 * Serves the ODBC calls of an engine::OdbcLibrary from replies held in memory, so that no driver
 * or database is needed. A test sets up one shared script through ScriptedOdbc, and the functions
 * in the library's table read it. Executing a statement or asking for a catalogue points its
 * handle at a reply; Fetch then steps through the rows and GetData hands out their cells.
 * Failures, refused connections and delays are scripted beforehand and used up as calls arrive.
 * The script outlives a test, so Reset has to run before the next one relies on the default
 * replies and zeroed counters.
 */
#include "ScriptedOdbc.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace odbctest {

namespace {

using Reply = ScriptedOdbc::Reply;

// Has no mutex, unlike Timing: Cancel, which may come from another thread, touches only the clock.
// Code that reads or writes the script from a second thread would need a lock here.
struct State {
    Reply tables;
    Reply statistics;
    Reply count;
    // One column and no rows: a statement that is not a count succeeds, and its first Fetch
    // reports SQL_NO_DATA. Reset leaves this reply alone.
    Reply probe{1, {}};
    ScriptedOdbc::Autocommit autocommit = ScriptedOdbc::Autocommit::Set;
    std::vector<std::string> statements;
    std::string fail_state;
    std::string fail_message;
    int fail_native = 0;
    // How many of the next calls still fail; each failure takes one off, and at 0 the calls
    // succeed again.
    int fail_times = 0;
    // The connections refused, with the record their handle then holds.
    std::string refuse_state;
    std::string refuse_message;
    int refuse_times = 0;
    int prepared = 0;
    int connections = 0;
};

// The delay of the calls and the cancels, shared with the engine's watch thread.
struct Timing {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::milliseconds delay{0};
    bool cancel_asked = false;
    int cancelled = 0;
};

// A local static is built at its first use, and the language makes that safe when two threads
// arrive together.
Timing& Clock() {
    static Timing timing;
    return timing;
}

// Waits out the delay of one call; false when the call was cancelled meanwhile.
bool Take() {
    Timing& timing = Clock();
    std::unique_lock lock(timing.mutex);
    // A cancel that came before this call is forgotten, so it cannot end a call it was not meant
    // for.
    timing.cancel_asked = false;
    if (timing.delay.count() == 0) {
        return true;
    }
    // The wait gives up the mutex, which lets Cancel take it and set the flag. The predicate keeps
    // a spurious wake-up from passing for a cancel, and a wait that runs to its end returns false
    // and counts as a finished call.
    if (timing.changed.wait_for(lock, timing.delay, [&] { return timing.cancel_asked; })) {
        ++timing.cancelled;
        return false;
    }
    return true;
}

State& Script() {
    static State state;
    return state;
}

// A statement handle: the reply it serves and the row it stands on, the text prepared on
// it, and the SQLSTATE of its last failure.
struct Statement {
    // Points into the shared script and is not owned. It stays null until a statement or catalogue
    // call succeeds, so NumResultCols, Fetch and GetData may only be called after one. Since it is
    // no copy, a reply changed after the execution shows in the next Fetch.
    const Reply* reply = nullptr;
    std::size_t row = 0;
    bool before_first = true;
    std::string prepared;
    std::string state;
    std::string message;
    int native = 0;
};

// Whether a call on `statement` fails as scripted or by a cancel; the state is kept for
// SQLGetDiagRec.
bool Fails(Statement* statement) {
    State& state = Script();
    // Scripted failures come before the delay, so a failing call returns at once and cannot be
    // cancelled. With fail_times at 2, two calls fail and the third goes on to Take.
    if (state.fail_times > 0) {
        --state.fail_times;
        statement->state = state.fail_state;
        statement->message = state.fail_message;
        statement->native = state.fail_native;
        return true;
    }
    if (!Take()) {
        // HY008 is ODBC's SQLSTATE for a cancelled operation.
        statement->state = "HY008";
        return true;
    }
    // A success empties the state, after which GetDiagRec has no record for this handle, and puts
    // the cursor back before the first row.
    statement->state.clear();
    statement->row = 0;
    statement->before_first = true;
    return false;
}

// Only the addresses of these two matter: they give environments and connections a handle that is
// not null. All connections therefore share one handle and one diagnostic record.
int environment_tag = 0;
int connection_tag = 0;

SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* made) {
    if (type == SQL_HANDLE_ENV) {
        *made = &environment_tag;
    } else if (type == SQL_HANDLE_DBC) {
        *made = &connection_tag;
    } else {
        *made = new Statement;
    }
    return SQL_SUCCESS;
}

// Only statements come from the heap. The other handles are addresses of static variables and must
// not be deleted.
SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (type == SQL_HANDLE_STMT) {
        delete static_cast<Statement*>(handle);
    }
    return SQL_SUCCESS;
}

SQLRETURN Succeed() {
    return SQL_SUCCESS;
}

SQLRETURN Cancel(SQLHSTMT) {
    {
        // The flag is set under the mutex that Take's predicate is checked under, so a wake-up
        // cannot slip in between its check and its wait. The notification follows once the lock is
        // released, so the woken thread need not wait for it.
        const std::lock_guard lock(Clock().mutex);
        Clock().cancel_asked = true;
    }
    Clock().changed.notify_all();
    return Succeed();
}
SQLRETURN BindParameter(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                        SQLPOINTER, SQLLEN, SQLLEN*) {
    return SQL_SUCCESS;
}
SQLRETURN CloseCursor(SQLHSTMT) {
    return Succeed();
}
// The driver manager knows no data sources and no drivers of its own.
SQLRETURN DataSources(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT,
                      SQLSMALLINT*) {
    return SQL_NO_DATA;
}
SQLRETURN Drivers(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT,
                  SQLSMALLINT*) {
    return SQL_NO_DATA;
}
SQLRETURN EndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) {
    return Succeed();
}
SQLRETURN Disconnect(SQLHDBC) {
    return Succeed();
}
SQLRETURN DriverConnect(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                        SQLUSMALLINT) {
    // Counted before the refusal, so refused attempts are included: with two refusals scripted,
    // the third attempt connects and the counter stands at 3.
    ++Script().connections;
    if (Script().refuse_times > 0) {
        --Script().refuse_times;
        return SQL_ERROR;
    }
    // Once a connection is made, the old refusal must not be reported as the connection's
    // diagnostic.
    Script().refuse_state.clear();
    return Succeed();
}
SQLRETURN SetConnectAttr(SQLHDBC, SQLINTEGER attribute, SQLPOINTER, SQLINTEGER) {
    // Of all attributes only autocommit can fail, in each mode other than Set; GetConnectAttr then
    // decides what the connection says about itself.
    return attribute == SQL_ATTR_AUTOCOMMIT && Script().autocommit != ScriptedOdbc::Autocommit::Set
               ? SQL_ERROR
               : SQL_SUCCESS;
}
SQLRETURN SetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return Succeed();
}
SQLRETURN SetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return Succeed();
}

// Copies at most size - 1 characters and ends them with a null, as ODBC counts the terminator in
// the buffer's size: "12345" into a size of 4 becomes "123".
void CopyText(const std::string& text, SQLPOINTER buffer, SQLLEN size) {
    auto* out = static_cast<char*>(buffer);
    const std::size_t room = size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    const std::size_t copied = std::min(room, text.size());
    std::memcpy(out, text.data(), copied);
    out[copied] = '\0';
}

SQLRETURN GetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                     SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    // A handle holds one record at most, so a caller that loops over the records stops at the
    // second.
    if (record != 1) {
        return SQL_NO_DATA;
    }
    std::string failed;
    std::string said;
    *native = 0;
    if (type == SQL_HANDLE_DBC) {
        failed = Script().refuse_state;
        said = Script().refuse_message;
    } else if (type == SQL_HANDLE_STMT) {
        const auto* statement = static_cast<const Statement*>(handle);
        failed = statement->state;
        said = statement->message;
        *native = statement->native;
    }
    // An empty state means no failure. An environment handle ends here too, as neither branch
    // above fills the state for it.
    if (failed.empty()) {
        return SQL_NO_DATA;
    }
    // A SQLSTATE has five characters; the one added takes its terminator along.
    std::memcpy(state, failed.c_str(), std::min<std::size_t>(failed.size(), 5) + 1);
    const std::string text = said.empty() ? "[scripted] the call failed with " + failed : said;
    CopyText(text, message, size);
    *length = static_cast<SQLSMALLINT>(text.size());
    return SQL_SUCCESS;
}

// Describes a source that quotes names with backticks and puts a catalogue, but no schema, before
// a table's name. Any other question fails.
SQLRETURN GetInfo(SQLHDBC, SQLUSMALLINT info, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT*) {
    if (info == SQL_IDENTIFIER_QUOTE_CHAR) {
        CopyText("`", value, size);
    } else if (info == SQL_CATALOG_NAME_SEPARATOR) {
        CopyText(".", value, size);
    } else if (info == SQL_CATALOG_USAGE) {
        *static_cast<SQLUINTEGER*>(value) = SQL_CU_DML_STATEMENTS;
    } else if (info == SQL_SCHEMA_USAGE) {
        *static_cast<SQLUINTEGER*>(value) = 0;
    } else {
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

SQLRETURN GetConnectAttr(SQLHDBC, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size, SQLINTEGER*) {
    using Autocommit = ScriptedOdbc::Autocommit;
    if (attribute == SQL_ATTR_AUTOCOMMIT) {
        const Autocommit mode = Script().autocommit;
        // Neither setting nor reading autocommit works in this mode, so the caller learns nothing
        // of it.
        if (mode == Autocommit::CannotSetSaysNothing) {
            return SQL_ERROR;
        }
        *static_cast<SQLUINTEGER*>(value) =
            mode == Autocommit::CannotSetIsOff ? SQL_AUTOCOMMIT_OFF : SQL_AUTOCOMMIT_ON;
        return SQL_SUCCESS;
    }
    if (attribute != SQL_ATTR_CURRENT_CATALOG) {
        return SQL_ERROR;
    }
    // The same catalogue name as in the rows that Reset gives the tables and the statistics.
    CopyText("db", value, size);
    return SQL_SUCCESS;
}

SQLRETURN Run(Statement* statement, const std::string& sql) {
    // Recorded before the failure check, so a test also sees the statements that failed or were
    // cancelled.
    Script().statements.push_back(sql);
    if (Fails(statement)) {
        return SQL_ERROR;
    }
    // The match is exact, case and blanks included: "select count(*)" would get the probe's empty
    // reply.
    statement->reply = sql.starts_with("SELECT COUNT(*)") ? &Script().count : &Script().probe;
    return SQL_SUCCESS;
}

// The size is used as the text's length as it stands, so it must be a real byte count and not
// SQL_NTS.
SQLRETURN ExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER size) {
    return Run(static_cast<Statement*>(handle),
               std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)));
}

// Neither fails nor waits: a scripted failure or delay is met at Execute, which can run the kept
// text again and again.
SQLRETURN Prepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER size) {
    ++Script().prepared;
    static_cast<Statement*>(handle)->prepared.assign(reinterpret_cast<const char*>(text),
                                                     static_cast<std::size_t>(size));
    return SQL_SUCCESS;
}

SQLRETURN Execute(SQLHSTMT handle) {
    auto* statement = static_cast<Statement*>(handle);
    return Run(statement, statement->prepared);
}

// Whatever the option, the cursor is rewound while the prepared text and the reply stay, so the
// statement can be executed again.
SQLRETURN FreeStmt(SQLHSTMT handle, SQLUSMALLINT /*option*/) {
    auto* statement = static_cast<Statement*>(handle);
    statement->row = 0;
    statement->before_first = true;
    return SQL_SUCCESS;
}

// The names asked for are ignored: the scripted rows come back whatever the search, and choosing
// among them is left to the caller.
SQLRETURN Tables(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                 SQLCHAR*, SQLSMALLINT) {
    auto* statement = static_cast<Statement*>(handle);
    if (Fails(statement)) {
        return SQL_ERROR;
    }
    statement->reply = &Script().tables;
    return SQL_SUCCESS;
}

SQLRETURN Statistics(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                     SQLUSMALLINT, SQLUSMALLINT) {
    auto* statement = static_cast<Statement*>(handle);
    if (Fails(statement)) {
        return SQL_ERROR;
    }
    statement->reply = &Script().statistics;
    return SQL_SUCCESS;
}

SQLRETURN NumResultCols(SQLHSTMT handle, SQLSMALLINT* columns) {
    *columns = static_cast<SQLSMALLINT>(static_cast<Statement*>(handle)->reply->columns);
    return SQL_SUCCESS;
}

SQLRETURN Fetch(SQLHSTMT handle) {
    auto* statement = static_cast<Statement*>(handle);
    // The first fetch stays on row 0 and later ones move on. With one row the first call succeeds,
    // the second moves to row 1 and reports SQL_NO_DATA.
    if (statement->before_first) {
        statement->before_first = false;
    } else {
        ++statement->row;
    }
    return statement->row < statement->reply->rows.size() ? SQL_SUCCESS : SQL_NO_DATA;
}

// Needs a Fetch that succeeded, since the current row is read without a check. Each call copies
// the cell from its start, so a long value cannot be read in pieces.
SQLRETURN GetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT, SQLPOINTER buffer, SQLLEN size,
                  SQLLEN* length) {
    const auto* statement = static_cast<const Statement*>(handle);
    const auto& row = statement->reply->rows[statement->row];
    // Columns count from 1. One outside the row reads as NULL, so a scripted row may be shorter
    // than the reply's column count.
    const std::optional<std::string> cell =
        column >= 1 && column <= row.size() ? row[column - 1] : std::optional<std::string>();
    if (!cell) {
        *length = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    CopyText(*cell, buffer, size);
    *length = static_cast<SQLLEN>(cell->size());
    // A text as long as the buffer is already cut, as the terminator needs a place: "100" with a
    // size of 3 yields "10" and SQL_SUCCESS_WITH_INFO, while the length still says 3.
    return static_cast<SQLLEN>(cell->size()) >= size ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

std::unique_ptr<engine::OdbcLibrary> MakeLibrary() {
    auto library = std::make_unique<engine::OdbcLibrary>();
    library->alloc_handle = &AllocHandle;
    library->bind_parameter = &BindParameter;
    library->cancel = &Cancel;
    library->close_cursor = &CloseCursor;
    library->data_sources = &DataSources;
    library->disconnect = &Disconnect;
    library->driver_connect = &DriverConnect;
    library->drivers = &Drivers;
    library->end_tran = &EndTran;
    library->exec_direct = &ExecDirect;
    library->execute = &Execute;
    library->fetch = &Fetch;
    library->free_handle = &FreeHandle;
    library->free_stmt = &FreeStmt;
    library->get_connect_attr = &GetConnectAttr;
    library->get_data = &GetData;
    library->get_diag_rec = &GetDiagRec;
    library->get_info = &GetInfo;
    library->num_result_cols = &NumResultCols;
    library->prepare = &Prepare;
    library->set_connect_attr = &SetConnectAttr;
    library->set_env_attr = &SetEnvAttr;
    library->set_stmt_attr = &SetStmtAttr;
    library->statistics = &Statistics;
    library->tables = &Tables;
    return library;
}

} // namespace

// Assigns in place, so references the accessors gave out earlier stay valid and show the defaults.
void ScriptedOdbc::Reset() {
    State& state = Script();
    state.tables = {5, {{"db", std::nullopt, "TakipData", "TABLE", ""}}};
    // The 13 columns of SQLStatistics for one index on "id"; the eleventh, its cardinality, is 3
    // and agrees with the scripted count.
    state.statistics = {13,
                        {{"db", std::nullopt, "TakipData", "0", std::nullopt, "PRIMARY", "3", "1", "id", "A",
                          "3", std::nullopt, std::nullopt}}};
    state.count = {1, {{"3"}}};
    state.autocommit = Autocommit::Set;
    state.statements.clear();
    state.fail_state.clear();
    state.fail_message.clear();
    state.fail_native = 0;
    state.fail_times = 0;
    state.refuse_state.clear();
    state.refuse_message.clear();
    state.refuse_times = 0;
    state.prepared = 0;
    state.connections = 0;
    // Only the clock is locked. Its cancel flag needs no reset, as Take clears it at the start of
    // each call.
    const std::lock_guard lock(Clock().mutex);
    Clock().delay = std::chrono::milliseconds(0);
    Clock().cancelled = 0;
}

// Holds for calls that start later; one already waiting keeps the delay it began with.
void ScriptedOdbc::SetDelay(std::chrono::milliseconds delay) {
    const std::lock_guard lock(Clock().mutex);
    Clock().delay = delay;
}

// Replaces what is left of an earlier script instead of adding to it. The calls that use it up are
// ExecDirect, Execute, Tables and Statistics. An empty message makes GetDiagRec compose one from
// the state.
void ScriptedOdbc::FailNext(std::string state, int times, std::string message, int native) {
    Script().fail_state = std::move(state);
    Script().fail_message = std::move(message);
    Script().fail_native = native;
    Script().fail_times = times;
}

// The state stays readable on the connection handle after the last refusal, until a connection
// succeeds or Reset clears it.
void ScriptedOdbc::RefuseConnections(std::string state, std::string message, int times) {
    Script().refuse_state = std::move(state);
    Script().refuse_message = std::move(message);
    Script().refuse_times = times;
}

int ScriptedOdbc::Cancelled() {
    const std::lock_guard lock(Clock().mutex);
    return Clock().cancelled;
}

// Built once and kept until the program ends, so the engine may hold the reference across tests;
// Reset changes the script behind it, not the table.
const engine::OdbcLibrary& ScriptedOdbc::Library() {
    static const std::unique_ptr<engine::OdbcLibrary> library = MakeLibrary();
    return *library;
}

ScriptedOdbc::Reply& ScriptedOdbc::Tables() {
    return Script().tables;
}
ScriptedOdbc::Reply& ScriptedOdbc::Statistics() {
    return Script().statistics;
}
ScriptedOdbc::Reply& ScriptedOdbc::Count() {
    return Script().count;
}
ScriptedOdbc::Autocommit& ScriptedOdbc::AutocommitMode() {
    return Script().autocommit;
}
int ScriptedOdbc::Prepared() {
    return Script().prepared;
}
int ScriptedOdbc::Connections() {
    return Script().connections;
}
// Holds the texts in the order they were run, a prepared one once for each Execute. A test may
// clear the list to look at later statements only.
std::vector<std::string>& ScriptedOdbc::Statements() {
    return Script().statements;
}

} // namespace odbctest
