/*
 * Fills the alias list from the first configuration candidate that is present and answers name
 * lookups from it. Load picks the file and hands it to LoadFile, which stores the aliases and the
 * path only after a full parse. Both clear the old state first, so a failed load leaves the store
 * empty.
 */
#include "ConfigStore.h"

#include "ConfigDocument.h"
#include "ConfigLocation.h"
#include "ErrorStack.h"
#include "TextCase.h"
#include "TextFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace engine {

Result ConfigStore::Load(ErrorStack& errors) {
    aliases_.clear();
    path_.clear();
    for (const std::string& candidate : ConfigLocation::Candidates()) {
        struct stat info {};
        // An error such as EACCES ends the search here, so a later candidate never silently takes
        // this one's place.
        if (::stat(candidate.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            continue;
        }
        // It exists, or it cannot even be looked at: either way it is the configuration.
        return LoadFile(candidate, errors);
    }
    return code::Ok;
}

Result ConfigStore::LoadFile(const std::string& path, ErrorStack& errors) {
    aliases_.clear();
    path_.clear();
    std::string text;
    int error = 0;
    switch (TextFile::Read(path, &text, &error)) {
    // A file that vanished after the stat in Load counts as no configuration.
    case TextFile::Status::Missing:
        return code::Ok;
    case TextFile::Status::Failed:
        return errors.Raise(code::ConfigUnreadable, error, path);
    case TextFile::Status::Read:
        break;
    }
    ConfigDocument document;
    ConfigDocument::ParseError parse_error;
    if (!document.Parse(text, &parse_error)) {
        errors.Raise(code::ConfigSyntax, 0, path);
        return errors.Add(code::ConfigSyntax, 0,
                          "line " + std::to_string(parse_error.line) + ": " + parse_error.message);
    }
    aliases_ = document.Aliases();
    path_ = path;
    return code::Ok;
}

// The result points into aliases_, so the next load invalidates it.
const AliasDescription* ConfigStore::Find(std::string_view name) const {
    for (const AliasDescription& alias : aliases_) {
        if (TextCase::Equal(alias.name, name)) {
            return &alias;
        }
    }
    return nullptr;
}

} // namespace engine
