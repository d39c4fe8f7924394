#include "HostileServerFixture.h"

#include "ErrorTexts.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pgtest {

namespace code = engine::code;
using fakepg::Asked;
using fakepg::Reply;
using fakepg::Statement;

void HostileServerFixture::SetUp() {
    // Nothing from the caller's own environment may reach libpq.
    for (const char* name :
         {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGSERVICE", "PGSSLMODE",
          "PGOPTIONS", "PGAPPNAME", "PGCONNECT_TIMEOUT", "PGCHANNELBINDING", "PGREQUIREAUTH"}) {
        env_.Unset(name);
    }
    env_.Set("PGPASSFILE", folder_ / "no-password-file");
    env_.Set("PGSERVICEFILE", folder_ / "no-service-file");
    env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
}

void HostileServerFixture::TearDown() {
    if (started_) {
        engine_->Exit();
    }
    // The engine hangs up before the server stops, so no session waits on it.
    engine_.reset();
    server_.reset();
}

const fakepg::FakePgServerCatalog& HostileServerFixture::Catalog() {
    static const fakepg::FakePgServerCatalog catalog(
        {{"TakipData", 3}, {"TakipData2", 5}, {"TakipData4", 7}});
    return catalog;
}

fakepg::Scenario HostileServerFixture::Spoiling(std::vector<Asked> asked, Answerer spoil) {
    fakepg::Scenario scenario;
    scenario.answer = [asked = std::move(asked), spoil = std::move(spoil)](const Statement& statement) {
        if (std::find(asked.begin(), asked.end(), fakepg::Classify(statement.sql)) != asked.end()) {
            return spoil(statement);
        }
        return Catalog().Answer(statement);
    };
    return scenario;
}

void HostileServerFixture::Serve(fakepg::Scenario scenario, const std::string& extra) {
    if (started_) {
        engine_->Exit();
        database_ = engine::DatabaseHandle::Null;
    }
    server_ = std::make_unique<fakepg::FakePgServer>(std::move(scenario));
    folder_.Write("aliases.conf",
                  "[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = 127.0.0.1\nPORT = " + server_->PortText() +
                      "\nDATABASE NAME = vorn\nUSER NAME = reader\nCONNECT TIMEOUT = 5\n" + extra);
    started_ = engine_->Start(engine::InterfaceVersion, engine::Environment{}) == code::Ok;
    ASSERT_TRUE(started_);
}

engine::Result HostileServerFixture::OpenDatabase(const std::string& password) {
    return engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared,
                                 "reader", password, &database_);
}

engine::Result HostileServerFixture::Open(const std::string& table, engine::CursorHandle* cursor) {
    engine::OpenTableArgs args;
    args.database = database_;
    args.table_name = table;
    return engine_->OpenTable(args, cursor);
}

std::string HostileServerFixture::ErrorTexts(engine::Result result) {
    return ::ErrorTexts(*engine_, result, "\n");
}

ToolRun HostileServerFixture::Tool(const std::vector<std::string>& args, const std::string& input,
                                   std::chrono::seconds limit) {
    folder_.Write("tool-in", input);
    std::vector<std::string> words{DBENGINE_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string in = folder_ / "tool-in";
    const std::string out = folder_ / "tool-out";
    const std::string err = folder_ / "tool-err";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), STDIN_FILENO);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ToolRun run;
    const auto due = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > due) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            ADD_FAILURE() << "dbengine did not end within " << limit.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_resident_kb = usage.ru_maxrss;
    run.out = folder_.Read("tool-out");
    run.err = folder_.Read("tool-err");
    return run;
}

ToolRun HostileServerFixture::Count(const std::string& table, const std::string& password) {
    return Tool({"count", "--password-stdin", "Vorn2002", table}, password + "\n");
}

std::string TerminalControls(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        const bool line_end = byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && !line_end) || byte == 0x7F || c1) {
            char shown[8];
            std::snprintf(shown, sizeof shown, "\\x%02X ", byte);
            found += shown;
        }
    }
    return found;
}

} // namespace pgtest
