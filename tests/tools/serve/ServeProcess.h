#pragma once

#include "ToolProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The built "dbengine serve" running with `args`, its standard error in `err_path`.
class ServeProcess {
public:
    ServeProcess(const std::vector<std::string>& args, std::string err_path);

    // The port it said it listens on, once it has said so; 0 when it did not within a
    // few seconds.
    int Port();
    // Its standard error so far.
    std::string Log() const;
    ToolProcess& Process() { return *process_; }

private:
    std::string err_path_;
    std::unique_ptr<ToolProcess> process_;
    int port_ = 0;
};
