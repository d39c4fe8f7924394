#include "AliasCommands.h"

#include "ConfigDocument.h"
#include "ConfigFileWriter.h"
#include "ConfigLocation.h"
#include "ConfigStore.h"
#include "ErrorStack.h"
#include "TextFile.h"

#include <cstring>
#include <ostream>
#include <sys/stat.h>

namespace dbengine {

namespace {

// The text of the failure that ConfigStore left on the stack.
std::string StackText(engine::Result code, const engine::ErrorStack& errors) {
    std::string text(engine::ErrorText(code));
    for (int i = 1; const engine::ErrorEntry* entry = errors.Entry(i); ++i) {
        text += (i == 1 ? " (" : "; ") + entry->context;
        if (entry->native_code != 0) {
            text += std::string(": ") + std::strerror(entry->native_code);
        }
    }
    return errors.Entry(1) != nullptr ? text + ")" : text;
}

} // namespace

int AliasCommands::Error(const std::string& message) {
    err_ << "dbengine: " << message << '\n';
    return 1;
}

int AliasCommands::List() {
    engine::ConfigStore store;
    engine::ErrorStack errors;
    if (const engine::Result code = store.Load(errors); code != engine::code::Ok) {
        return Error(StackText(code, errors));
    }
    for (const engine::AliasDescription& alias : store.Aliases()) {
        out_ << alias.name << '\n';
    }
    return 0;
}

int AliasCommands::Show(const std::string& name) {
    engine::ConfigStore store;
    engine::ErrorStack errors;
    if (const engine::Result code = store.Load(errors); code != engine::code::Ok) {
        return Error(StackText(code, errors));
    }
    const engine::AliasDescription* alias = store.Find(name);
    if (alias == nullptr) {
        return Error(std::string(engine::ErrorText(engine::code::UnknownAlias)) + " (" + name + ")");
    }
    out_ << '[' << alias->name << "]\n";
    for (const auto& [key, value] : alias->params) {
        out_ << key << " = " << value << '\n';
    }
    return 0;
}

bool AliasCommands::LoadForEditing(engine::ConfigDocument* document, std::string* path) {
    *path = engine::ConfigLocation::UserFile();
    if (path->empty()) {
        Error("no place for the configuration: set DBENGINE_CONFIG, XDG_CONFIG_HOME or HOME");
        return false;
    }
    std::string source = *path;
    std::string text;
    int error = 0;
    engine::TextFile::Status status = engine::TextFile::Read(source, &text, &error);
    if (status == engine::TextFile::Status::Missing) {
        for (const std::string& candidate : engine::ConfigLocation::Candidates()) {
            status = engine::TextFile::Read(candidate, &text, &error);
            if (status != engine::TextFile::Status::Missing) {
                source = candidate;
                break;
            }
        }
    }
    if (status == engine::TextFile::Status::Failed) {
        Error("cannot read " + source + ": " + std::strerror(error));
        return false;
    }
    engine::ConfigDocument::ParseError parse_error;
    if (!document->Parse(text, &parse_error)) {
        Error(source + ":" + std::to_string(parse_error.line) + ": " + parse_error.message +
              "; the file is left as it is");
        return false;
    }
    return true;
}

bool AliasCommands::Save(const engine::ConfigDocument& document, const std::string& path) {
    std::string error;
    if (!ConfigFileWriter::Write(path, document.Text(), &error)) {
        Error(error);
        return false;
    }
    return true;
}

int AliasCommands::Set(const std::string& alias, const std::vector<std::string>& assignments) {
    if (!engine::ConfigDocument::IsValidAliasName(alias)) {
        return Error("'" + alias + "' cannot be an alias name");
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& assignment : assignments) {
        const auto equals = assignment.find('=');
        const std::string key = assignment.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : assignment.substr(equals + 1);
        if (equals == std::string::npos || !engine::ConfigDocument::IsValidKey(key) ||
            !engine::ConfigDocument::IsValidValue(value)) {
            return Error("'" + assignment + "' is not KEY=VALUE");
        }
        pairs.emplace_back(key, value);
    }
    engine::ConfigDocument document;
    std::string path;
    if (!LoadForEditing(&document, &path)) {
        return 1;
    }
    for (const auto& [key, value] : pairs) {
        document.Set(alias, key, value);
    }
    return Save(document, path) ? 0 : 1;
}

int AliasCommands::Remove(const std::string& alias) {
    engine::ConfigDocument document;
    std::string path;
    if (!LoadForEditing(&document, &path)) {
        return 1;
    }
    if (!document.Remove(alias)) {
        return Error(std::string(engine::ErrorText(engine::code::UnknownAlias)) + " (" + alias + ")");
    }
    return Save(document, path) ? 0 : 1;
}

} // namespace dbengine
