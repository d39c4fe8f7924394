#include "ToolRunner.h"

#include <cstdlib>
#include <sys/wait.h>

std::string ToolRunner::Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

ToolRun ToolRunner::Run(const std::vector<std::string>& args, const std::string& input) const {
    folder_.Write("stdin", input);
    return Fed(args, "<" + Quoted(folder_ / "stdin"));
}

ToolRun ToolRunner::RunIn(const std::string& cwd, const std::vector<std::string>& args) const {
    return Fed(args, "</dev/null", {}, "cd " + Quoted(cwd) + " &&");
}

ToolRun ToolRunner::Fed(const std::vector<std::string>& args, const std::string& redirect,
                        const std::string& feeder, const std::string& prefix) const {
    std::string command = feeder.empty() ? std::string() : feeder + " | ";
    command += "{ " + prefix + " " + Quoted(DBENGINE_TOOL);
    for (const std::string& arg : args) {
        command += " " + Quoted(arg);
    }
    command +=
        " " + redirect + " >" + Quoted(folder_ / "stdout") + " 2>" + Quoted(folder_ / "stderr") + "; }";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = folder_.Read("stdout");
    run.err = folder_.Read("stderr");
    return run;
}
