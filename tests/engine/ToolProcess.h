#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A running program whose standard output is read line by line while it runs, for
// commands that go on until they are told to stop. Its standard error goes to a file, and
// its standard input comes from one (none by default).
class ToolProcess {
public:
    ToolProcess(const std::string& program, const std::vector<std::string>& args, const std::string& err_path,
                const std::string& in_path = "/dev/null");
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // The next line without its newline, or nothing when none came within `timeout`
    // or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    void Signal(int signal) const;
    // Waits up to `timeout` for the program to end; its exit code, -1 when a signal ended
    // it, or nothing when it is still running.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};
