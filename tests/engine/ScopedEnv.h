#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& name, const std::string& value) {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Save(name);
        ::unsetenv(name.c_str());
    }

    // Points the alias configuration's search at a home and system folders of the test's
    // own, so that no real configuration leaks in.
    void IsolateConfiguration(const std::string& home, const std::string& config_dirs) {
        Set("HOME", home);
        Unset("DBENGINE_CONFIG");
        Unset("XDG_CONFIG_HOME");
        Set("XDG_CONFIG_DIRS", config_dirs);
    }

private:
    void Save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
