#pragma once

#include "Database.h"
#include "DriverRegistry.h"
#include "Engine.h"
#include "ErrorStack.h"
#include "Notices.h"
#include "PasswordList.h"
#include "config/ConfigStore.h"
#include "work/WaitBudget.h"

#include <memory>
#include <vector>

namespace engine {

// The engine: its session with the passwords, the error stack, the alias configuration
// and the handles of what is open. It reaches each database through the driver that the
// alias's TYPE names. One session; not meant to be used from more than one thread at a
// time.
class EngineCore final : public Engine {
public:
    explicit EngineCore(DriverRegistry drivers = DriverRegistry::Builtin(), EngineOptions options = {});
    ~EngineCore() override;

    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    Result Start(std::uint16_t version, const Environment& environment) override;
    Result Exit() override;
    Result GetCurrentSession(SessionHandle* session) override;
    Result GetAliasDescription(std::string_view name, AliasDescription* description) override;
    Result OpenDatabase(std::string_view name, std::string_view directory, OpenMode open_mode,
                        ShareMode share_mode, std::string_view user_name, std::string_view password,
                        DatabaseHandle* database) override;
    Result OpenTable(const OpenTableArgs& args, CursorHandle* cursor) override;
    Result AddPassword(std::string_view password) override;
    Result RemovePassword(std::optional<std::string_view> password) override;
    Result GetExactRecordCount(CursorHandle cursor, std::int32_t* count) override;
    Result GetRecordCount(CursorHandle cursor, std::int32_t* count) override;
    Result CloseCursor(CursorHandle* cursor) override;
    Result CloseDatabase(DatabaseHandle* database) override;
    Result GetErrorText(Result code, std::string* text) override;
    Result GetErrorEntry(int number, ErrorEntry* entry) override;

private:
    // Runs one operation so that no exception leaves the engine: running out of memory
    // becomes OutOfMemory, anything else EngineLoadFailed. It takes the operation as it
    // is rather than as a std::function, whose making could itself run out of memory
    // before the guard is in place.
    template <class Operation> Result Guarded(Operation&& operation) noexcept;
    Result RequireStarted();
    Result Count(CursorHandle handle, bool exact, std::int32_t* count);
    Result RaiseUnknownAlias(std::string_view name);
    // The driver for an alias's TYPE, made on first use; null, with UnknownDriver on the
    // error stack, when no driver has that type.
    Driver* DriverFor(const AliasDescription& alias);
    Database* FindDatabase(DatabaseHandle handle) const;
    Database* DatabaseOfCursor(CursorHandle handle) const;
    std::uint32_t NextHandle() { return ++last_handle_; }
    void Shutdown();

    int starts_ = 0;
    std::uint32_t last_handle_ = 0;
    std::string client_name_; // what database servers are told the connections belong to
    std::shared_ptr<Notices> notices_;
    // How long the callers' counts, and where rounds are bounded their opens too, may wait.
    WaitBudget waits_;
    bool bound_rounds_;
    std::chrono::milliseconds round_interval_;
    ConfigStore config_;
    PasswordList passwords_;
    ErrorStack errors_;
    DriverRegistry registry_;
    // One place per registered driver, in the registry's order; the databases that a
    // driver opened go before it.
    std::vector<std::unique_ptr<Driver>> drivers_;
    std::vector<std::unique_ptr<Database>> databases_;
};

} // namespace engine
