#include "ConfigLocation.h"

#include <cstdlib>
#include <string_view>

namespace engine {

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string InFolder(std::string_view folder) {
    std::string path(folder);
    if (path.back() != '/') {
        path += '/';
    }
    return path + ConfigLocation::RelativePath;
}

// The user's own file and why it is there; an empty path when no folder is known.
ConfigLocation::Candidate UserCandidate() {
    const std::string_view named = Variable("DBENGINE_CONFIG");
    if (!named.empty()) {
        return {std::string(named), "named by DBENGINE_CONFIG"};
    }
    const std::string_view config_home = Variable("XDG_CONFIG_HOME");
    if (IsAbsolute(config_home)) {
        return {InFolder(config_home), "the user's file, in XDG_CONFIG_HOME"};
    }
    const std::string_view home = Variable("HOME");
    if (IsAbsolute(home)) {
        std::string folder(home);
        if (folder.back() != '/') {
            folder += '/';
        }
        return {InFolder(folder + ".config"), "the user's file, in ~/.config as XDG_CONFIG_HOME is not set"};
    }
    return {};
}

} // namespace

std::string ConfigLocation::UserFile() {
    return UserCandidate().path;
}

std::vector<ConfigLocation::Candidate> ConfigLocation::Search() {
    std::vector<Candidate> files;
    if (Candidate user = UserCandidate(); !user.path.empty()) {
        files.push_back(std::move(user));
    }
    if (!Variable("DBENGINE_CONFIG").empty()) {
        return files;
    }
    std::string_view dirs = Variable("XDG_CONFIG_DIRS");
    const char* origin = "shared by all users, in a folder of XDG_CONFIG_DIRS";
    if (dirs.empty()) {
        dirs = "/etc/xdg";
        origin = "shared by all users, in /etc/xdg as XDG_CONFIG_DIRS is not set";
    }
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view folder = dirs.substr(0, colon);
        if (IsAbsolute(folder)) {
            files.push_back({InFolder(folder), origin});
        }
        if (colon == std::string_view::npos) {
            break;
        }
        dirs.remove_prefix(colon + 1);
    }
    return files;
}

std::vector<std::string> ConfigLocation::Candidates() {
    std::vector<std::string> paths;
    for (Candidate& candidate : Search()) {
        paths.push_back(std::move(candidate.path));
    }
    return paths;
}

} // namespace engine
