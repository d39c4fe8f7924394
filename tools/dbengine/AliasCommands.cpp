/*
 * Carries out the alias commands: list, show, set and remove. Each command loads the alias file
 * afresh, and the two that change it save it only as their last step, so an earlier failure leaves
 * the stored file as it was. Results go to out_, errors and warnings to err_, and the returned int
 * is 0 for success or 1 for failure.
 */
#include "AliasCommands.h"

#include "engine/AliasFile.h"
#include "engine/TableAccess.h"

#include <ostream>

namespace dbengine {

// Returns the failure code, so a command can report and leave in one statement.
int AliasCommands::Error(const std::string& message) {
    err_ << "dbengine: " << message << '\n';
    return 1;
}

namespace {

// Wherever a database is opened by name, such a name is taken as a folder (see
// NamesFolder), so an alias of that name could never be opened.
std::string WhyNeverOpened(const std::string& name) {
    return "'" + name +
           "' holds '/', ':' or '\\', so it is taken as a folder and an alias of that name can never be "
           "opened";
}

} // namespace

// Only warns: the result of the command stays 0, and the warnings stay out of the listing because
// they go to err_.
void AliasCommands::WarnOfFolderNames(const std::vector<engine::AliasDescription>& aliases) {
    for (const engine::AliasDescription& alias : aliases) {
        if (engine::NamesFolder(alias.name)) {
            err_ << "dbengine: warning: " << WhyNeverOpened(alias.name) << '\n';
        }
    }
}

int AliasCommands::List() {
    engine::AliasFile file;
    std::string error;
    if (!file.Load(&error)) {
        return Error(error);
    }
    const std::vector<engine::AliasDescription> aliases = file.Aliases();
    for (const engine::AliasDescription& alias : aliases) {
        out_ << alias.name << '\n';
    }
    WarnOfFolderNames(aliases);
    return 0;
}

int AliasCommands::Show(const std::string& name) {
    engine::AliasFile file;
    std::string error;
    if (!file.Load(&error)) {
        return Error(error);
    }
    const std::optional<engine::AliasDescription> alias = file.Find(name);
    if (!alias) {
        return Error(std::string(engine::ErrorText(engine::code::UnknownAlias)) + " (" + name + ")");
    }
    out_ << '[' << alias->name << "]\n";
    for (const auto& [key, value] : alias->params) {
        out_ << key << " = " << value << '\n';
    }
    WarnOfFolderNames({*alias});
    return 0;
}

int AliasCommands::Set(const std::string& alias, const std::vector<std::string>& assignments) {
    if (!engine::AliasFile::IsValidAliasName(alias)) {
        return Error("'" + alias + "' cannot be an alias name");
    }
    // Set refuses such names outright, while List and Show merely warn of those already in the
    // file.
    if (engine::NamesFolder(alias)) {
        return Error("refused: " + WhyNeverOpened(alias));
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& assignment : assignments) {
        // Only the first '=' splits: "A=b=c" gives key "A" and value "b=c". Without one, substr
        // takes the whole text as the key and the npos test below rejects it.
        const auto equals = assignment.find('=');
        const std::string key = assignment.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : assignment.substr(equals + 1);
        if (equals == std::string::npos || !engine::AliasFile::IsValidKey(key) ||
            !engine::AliasFile::IsValidValue(value)) {
            return Error("'" + assignment + "' is not KEY=VALUE");
        }
        // Pairs are collected first, so one bad assignment refuses the command before the file is
        // even loaded.
        pairs.emplace_back(key, value);
    }
    engine::AliasFile file;
    std::string error;
    if (!file.LoadForEditing(&error)) {
        return Error(error);
    }
    for (const auto& [key, value] : pairs) {
        file.Set(alias, key, value);
    }
    return file.Save(&error) ? 0 : Error(error);
}

int AliasCommands::Remove(const std::string& alias) {
    engine::AliasFile file;
    std::string error;
    if (!file.LoadForEditing(&error)) {
        return Error(error);
    }
    // There is no check for folder names here, so an alias that Set would refuse can still be
    // removed.
    if (!file.Remove(alias)) {
        return Error(std::string(engine::ErrorText(engine::code::UnknownAlias)) + " (" + alias + ")");
    }
    return file.Save(&error) ? 0 : Error(error);
}

} // namespace dbengine
