#pragma once

#include <string>

namespace engine {

// Replaces a configuration file in one step: the new text goes to a temporary file in
// the same folder, which is then renamed over the old one, so that a reader (the
// engine starting at that moment) sees either the old file or the new, never a part.
class ConfigFileWriter {
public:
    // Creates the folder when needed. A symbolic link is followed, so the file it
    // points to is replaced and the link stays. Returns false with a message in `error`.
    static bool Write(const std::string& path, const std::string& text, std::string* error);
};

} // namespace engine
