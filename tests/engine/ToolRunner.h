#pragma once

#include "TempFolder.h"

#include <string>
#include <vector>

// What one run of a command-line tool gave: its exit code and everything it wrote.
struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// The text up to its first line break.
inline std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Runs the built dbengine tool to its end through the shell, its output caught in files
// of `folder`, in the environment the test has set.
class ToolRunner {
public:
    explicit ToolRunner(const TempFolder& folder) : folder_(folder) {}

    // With `input` as standard input.
    ToolRun Run(const std::vector<std::string>& args, const std::string& input = {}) const;
    // In the folder `cwd`, with no input.
    ToolRun RunIn(const std::string& cwd, const std::vector<std::string>& args) const;
    // With standard input from `redirect` ("</dev/zero"), or from `feeder`, a shell command
    // such as "yes" that writes until the tool stops reading; `prefix` runs before the tool
    // in the same shell ("ulimit -v 9000;").
    ToolRun Fed(const std::vector<std::string>& args, const std::string& redirect,
                const std::string& feeder = {}, const std::string& prefix = {}) const;

    // `word` quoted for the shell.
    static std::string Quoted(const std::string& word);

private:
    const TempFolder& folder_;
};
