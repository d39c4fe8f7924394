#include "AliasCommands.h"

#include "AliasKeyCheck.h"
#include "ConfigReport.h"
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
    const std::string what = name == "." || name == ".." ? "' names a folder" : "' holds '/', ':' or '\\'";
    return "'" + name + what + ", so it is taken as a folder and an alias of that name can never be opened";
}

// Where the aliases were looked for when there is no alias file, and how to make one, as
// count says it, so that no answer is taken for an empty file.
std::string NoAliasFile() {
    const std::vector<engine::AliasFile::Place> places = engine::AliasFile::SearchOrder();
    if (places.empty()) {
        return "no alias file, and no place to look for one: set DBENGINE_CONFIG, XDG_CONFIG_HOME or HOME";
    }
    std::string text = "no alias file; looked for:";
    for (const engine::AliasFile::Place& place : places) {
        text += "\n  " + place.path;
    }
    return text + "\n" + std::string(ConfigReport::MakeOne);
}

std::string UnknownAlias(const engine::AliasFile& file, const std::string& name) {
    const std::string unknown =
        std::string(engine::ErrorText(engine::code::UnknownAlias)) + " (" + name + ")";
    return file.Path().empty() ? unknown + "; " + NoAliasFile() : unknown;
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
    if (file.Path().empty()) {
        return Error(NoAliasFile());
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
        return Error(UnknownAlias(file, name));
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
    if (engine::NamesFolder(alias)) {
        return Error("refused: " + WhyNeverOpened(alias));
    }
    AliasKeyCheck::Assignments pairs;
    for (const std::string& assignment : assignments) {
        const auto equals = assignment.find('=');
        const std::string key = assignment.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : assignment.substr(equals + 1);
        if (equals == std::string::npos || !engine::AliasFile::IsValidKey(key) ||
            !engine::AliasFile::IsValidValue(value)) {
            return Error("'" + assignment + "' is not KEY=VALUE");
        }
        pairs.emplace_back(key, value);
    }
    engine::AliasFile file;
    std::string error;
    if (!file.LoadForEditing(&error)) {
        return Error(error);
    }
    if (!AliasKeyCheck::Check(alias, file.Find(alias), pairs, &error)) {
        return Error(error);
    }
    for (const auto& [key, value] : pairs) {
        file.Set(alias, key, value);
    }
    return file.Save(&error) ? 0 : Error(error);
}

int AliasCommands::Unset(const std::string& alias, const std::vector<std::string>& keys) {
    engine::AliasFile file;
    std::string error;
    if (!file.LoadForEditing(&error)) {
        return Error(error);
    }
    if (!file.Find(alias)) {
        return Error(UnknownAlias(file, alias));
    }
    for (const std::string& key : keys) {
        if (!file.Unset(alias, key)) {
            return Error("the alias '" + alias + "' has no key '" + key + "'");
        }
    }
    return file.Save(&error) ? 0 : Error(error);
}

int AliasCommands::Config() {
    return ConfigReport(out_, err_).Print();
}

int AliasCommands::Remove(const std::string& alias) {
    engine::AliasFile file;
    std::string error;
    if (!file.LoadForEditing(&error)) {
        return Error(error);
    }
    if (!file.Remove(alias)) {
        return Error(UnknownAlias(file, alias));
    }
    return file.Save(&error) ? 0 : Error(error);
}

} // namespace dbengine
