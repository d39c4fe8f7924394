#pragma once

#include <string>
#include <vector>

namespace engine {

// Where the alias configuration lives. DBENGINE_CONFIG names the file outright. Without
// it the XDG base directories decide: "dbengine/aliases.conf" in $XDG_CONFIG_HOME
// (default ~/.config), then in each folder of $XDG_CONFIG_DIRS (default /etc/xdg).
// Relative folders in the XDG variables are ignored, as the XDG rules ask.
class ConfigLocation {
public:
    // One file to look at, and what put it in the search, in words.
    struct Candidate {
        std::string path;
        std::string origin;
    };

    // The files to look at, first one first; the first that exists is the configuration.
    static std::vector<Candidate> Search();
    static std::vector<std::string> Candidates();

    // The file that the user's own changes go to: DBENGINE_CONFIG when set, else the
    // file in $XDG_CONFIG_HOME. Empty when neither that nor $HOME is known.
    static std::string UserFile();

    static constexpr const char* RelativePath = "dbengine/aliases.conf";
};

} // namespace engine
