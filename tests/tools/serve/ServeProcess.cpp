#include "ServeProcess.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

ServeProcess::ServeProcess(const std::vector<std::string>& args, std::string err_path)
    : err_path_(std::move(err_path)) {
    std::vector<std::string> words{"serve"};
    words.insert(words.end(), args.begin(), args.end());
    process_ = std::make_unique<ToolProcess>(DBENGINE_TOOL, words, err_path_);
}

std::string ServeProcess::Log() const {
    std::ifstream in(err_path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int ServeProcess::Port() {
    const std::regex serving(R"(serving .* on https?://[^ ]*:(\d+)/metrics)");
    for (int i = 0; port_ == 0 && i < 500; ++i) {
        std::smatch match;
        const std::string log = Log();
        if (std::regex_search(log, match, serving)) {
            port_ = std::stoi(match[1]);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return port_;
}
