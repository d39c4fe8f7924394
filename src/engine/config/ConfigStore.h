#pragma once

#include "Engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ConfigDocument;
class ErrorStack;

// The aliases of the engine's configuration, read once when the engine starts.
class ConfigStore {
public:
    // Reads the first configuration file that exists (see ConfigLocation). No file means
    // no aliases. Ok; ConfigUnreadable (entry 1: the file, with the system's error
    // number; entry 2: the system's words for it); ConfigSyntax (entry 1: the file;
    // entry 2: the line and what is wrong).
    Result Load(ErrorStack& errors);

    // Reads the given file; a missing file gives no aliases.
    Result LoadFile(const std::string& path, ErrorStack& errors);

    // The file that is the configuration: the first candidate that exists (see
    // ConfigLocation), or one that cannot even be looked at. Empty when there is none.
    static std::string Locate();

    // Reads and parses one file into `document`; a missing file gives an empty document
    // and sets `found` to false. Codes and error entries as for Load.
    static Result Read(const std::string& path, ConfigDocument* document, bool* found, ErrorStack& errors);

    // The alias of that name, compared without regard to case; null when there is none.
    const AliasDescription* Find(std::string_view name) const;

    const std::vector<AliasDescription>& Aliases() const { return aliases_; }

    // The file the aliases came from; empty when none exists.
    const std::string& Path() const { return path_; }

    // The files that the last Load looked for, in order, so that a failure to find an
    // alias can say where none was found.
    const std::vector<std::string>& LookedFor() const { return looked_for_; }

private:
    std::vector<AliasDescription> aliases_;
    std::string path_;
    std::vector<std::string> looked_for_;
};

} // namespace engine
