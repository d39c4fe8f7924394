#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class ConfigDocument;
}

namespace dbengine {

// The commands that read and edit the alias configuration: list, show, set, remove.
// Each returns the tool's exit code and writes its errors to `err`.
class AliasCommands {
public:
    AliasCommands(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int List();
    int Show(const std::string& alias);
    int Set(const std::string& alias, const std::vector<std::string>& assignments);
    int Remove(const std::string& alias);

private:
    // Reads the user's configuration file for editing. When it does not exist yet, it
    // starts from the configuration in effect, so that the aliases the user sees now
    // stay visible once the user's own file takes precedence.
    bool LoadForEditing(engine::ConfigDocument* document, std::string* path);
    bool Save(const engine::ConfigDocument& document, const std::string& path);
    int Error(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace dbengine
