#pragma once

#include "engine/Engine.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace dbengine {

// The commands that read and edit the alias configuration: list, show, set, unset,
// remove and config. Each returns the tool's exit code and writes its errors to `err`.
// An edit that is refused writes nothing: the file stays byte for byte as it was.
class AliasCommands {
public:
    AliasCommands(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int List();
    int Show(const std::string& alias);
    int Set(const std::string& alias, const std::vector<std::string>& assignments);
    int Unset(const std::string& alias, const std::vector<std::string>& keys);
    int Remove(const std::string& alias);
    int Config();

private:
    int Error(const std::string& message);
    // Warns, on `err`, of each alias whose name makes it a folder; such a file is still
    // read, and the monitor still starts with it.
    void WarnOfFolderNames(const std::vector<engine::AliasDescription>& aliases);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace dbengine
