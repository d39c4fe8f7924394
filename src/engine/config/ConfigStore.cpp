#include "ConfigStore.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "base/TextFile.h"
#include "config/ConfigDocument.h"
#include "config/ConfigLocation.h"

#include <cerrno>
#include <sys/stat.h>

namespace engine {

std::string ConfigStore::Locate() {
    for (const std::string& candidate : ConfigLocation::Candidates()) {
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            continue;
        }
        // It exists, or it cannot even be looked at: either way it is the configuration.
        return candidate;
    }
    return {};
}

Result ConfigStore::Load(ErrorStack& errors) {
    aliases_.clear();
    path_.clear();
    looked_for_ = ConfigLocation::Candidates();
    const std::string path = Locate();
    return path.empty() ? code::Ok : LoadFile(path, errors);
}

Result ConfigStore::Read(const std::string& path, ConfigDocument* document, bool* found, ErrorStack& errors) {
    std::string text;
    int error = 0;
    *found = true;
    switch (base::TextFile::Read(path, &text, &error)) {
    case base::TextFile::Status::Missing:
        *document = ConfigDocument{};
        *found = false;
        return code::Ok;
    case base::TextFile::Status::Failed:
        return errors.RaiseSystem(code::ConfigUnreadable, error, path);
    case base::TextFile::Status::Read:
        break;
    }
    ConfigDocument::ParseError parse_error;
    if (!document->Parse(text, &parse_error)) {
        errors.Raise(code::ConfigSyntax, 0, path);
        return errors.Add(code::ConfigSyntax, 0,
                          "line " + std::to_string(parse_error.line) + ": " + parse_error.message);
    }
    return code::Ok;
}

Result ConfigStore::LoadFile(const std::string& path, ErrorStack& errors) {
    aliases_.clear();
    path_.clear();
    ConfigDocument document;
    bool found = false;
    if (const Result result = Read(path, &document, &found, errors); result != code::Ok || !found) {
        return result;
    }
    aliases_ = document.Aliases();
    path_ = path;
    return code::Ok;
}

const AliasDescription* ConfigStore::Find(std::string_view name) const {
    for (const AliasDescription& alias : aliases_) {
        if (TextCase::Equal(alias.name, name)) {
            return &alias;
        }
    }
    return nullptr;
}

} // namespace engine
