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

std::string UserFolder() {
    const std::string_view config_home = Variable("XDG_CONFIG_HOME");
    if (IsAbsolute(config_home)) {
        return std::string(config_home);
    }
    const std::string_view home = Variable("HOME");
    if (IsAbsolute(home)) {
        std::string folder(home);
        if (folder.back() != '/') {
            folder += '/';
        }
        return folder + ".config";
    }
    return {};
}

} // namespace

std::string ConfigLocation::UserFile() {
    const std::string_view named = Variable("DBENGINE_CONFIG");
    if (!named.empty()) {
        return std::string(named);
    }
    const std::string folder = UserFolder();
    return folder.empty() ? std::string{} : InFolder(folder);
}

std::vector<std::string> ConfigLocation::Candidates() {
    std::vector<std::string> files;
    const std::string user = UserFile();
    if (!user.empty()) {
        files.push_back(user);
    }
    if (!Variable("DBENGINE_CONFIG").empty()) {
        return files;
    }
    std::string_view dirs = Variable("XDG_CONFIG_DIRS");
    if (dirs.empty()) {
        dirs = "/etc/xdg";
    }
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view folder = dirs.substr(0, colon);
        if (IsAbsolute(folder)) {
            files.push_back(InFolder(folder));
        }
        if (colon == std::string_view::npos) {
            break;
        }
        dirs.remove_prefix(colon + 1);
    }
    return files;
}

} // namespace engine
