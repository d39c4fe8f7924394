#pragma once

#include "FakePgServer.h"
#include "FakePgServerCatalog.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "engine/Engine.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pgtest {

// What one run of dbengine came to.
struct ToolRun {
    int status = -1; // the exit status; -1 when a signal ended it or it had to be killed
    std::string out;
    std::string err;
    long max_resident_kb = 0;
};

// The engine and dbengine against a fake server of the test's own, whose scenario
// spoils some answers and gives the others as a healthy database holding "TakipData"
// (3 rows), "TakipData2" (5) and "TakipData4" (7) would.
class HostileServerFixture : public ::testing::Test {
public:
    using Answerer = std::function<fakepg::Reply(const fakepg::Statement&)>;

    // Answers the statements of kind `asked` with `spoil`, the rest as the healthy database.
    static fakepg::Scenario Spoiling(std::vector<fakepg::Asked> asked, Answerer spoil);
    static fakepg::Scenario Healthy() { return Spoiling({}, {}); }
    static const fakepg::FakePgServerCatalog& Catalog();

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server and an engine whose alias "Vorn2002" names it, with `extra` lines
    // after the connection's own (by default the alias allows a server without TLS).
    void Serve(fakepg::Scenario scenario, const std::string& extra = "SSL MODE = disable\n");

    engine::Result OpenDatabase(const std::string& password = {});
    engine::Result Open(const std::string& table, engine::CursorHandle* cursor);
    // The code's text and every entry of the error stack, one a line.
    std::string ErrorTexts(engine::Result result);

    // Runs dbengine with `args`, `input` on its standard input; kills it after `limit`.
    ToolRun Tool(const std::vector<std::string>& args, const std::string& input = {},
                 std::chrono::seconds limit = std::chrono::seconds(60));
    // dbengine count of one table, logging in with `password`.
    ToolRun Count(const std::string& table, const std::string& password = "no-password-needed");

    static std::string Password() { return "Quiet-Harbour-5183"; }

    TempFolder folder_;
    ScopedEnv env_;
    std::unique_ptr<fakepg::FakePgServer> server_;
    std::unique_ptr<engine::Engine> engine_ = engine::CreateEngineFor("VornChart");
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;

private:
    bool started_ = false;
};

// The bytes of `text` that a terminal would act on: C0 controls but tab, newline and the
// carriage return of a CR LF line end, DEL, and the C1 controls (as UTF-8), written as
// escapes; empty when there are none.
std::string TerminalControls(const std::string& text);

} // namespace pgtest
