#include "AliasKeyCheck.h"

#include "engine/AliasTypes.h"

#include <algorithm>

namespace dbengine {

namespace {

template <class Words> std::string Listed(const Words& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
}

// The TYPE the alias has now, STANDARD when it names none.
std::string TypeBefore(const std::optional<engine::AliasDescription>& existing) {
    const std::optional<std::string> type =
        existing ? existing->Param(engine::AliasTypes::TypeKey) : std::nullopt;
    return type && !type->empty() ? *type : std::string(engine::AliasTypes::StandardType);
}

// The TYPE the alias will have: the last one set now, else the one it has.
std::string TypeAfter(const std::optional<engine::AliasDescription>& existing,
                      const AliasKeyCheck::Assignments& assignments) {
    for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
        if (engine::AliasTypes::Same(assignment->first, engine::AliasTypes::TypeKey)) {
            return assignment->second;
        }
    }
    return TypeBefore(existing);
}

bool Takes(const std::vector<std::string_view>& keys, std::string_view key) {
    return std::any_of(keys.begin(), keys.end(),
                       [key](std::string_view name) { return engine::AliasTypes::Same(name, key); });
}

// A word as a shell takes it, for a command that the user may paste: in single quotes
// unless it holds only letters, digits and "._-".
std::string ShellWord(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789._-") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A new TYPE takes other keys than the old one: the keys the alias holds that the new
// type does not take would be refused by its driver, so the change waits until the user
// has removed them, rather than dropping what they say unasked.
bool KeepsOnlyKeysOf(const std::string& alias, const std::optional<engine::AliasDescription>& existing,
                     const std::string& type, const std::vector<std::string_view>& keys,
                     std::string* problem) {
    if (!existing || engine::AliasTypes::Same(TypeBefore(existing), type)) {
        return true;
    }
    std::vector<std::string> foreign;
    for (const auto& param : existing->params) {
        if (!Takes(keys, param.first)) {
            foreign.push_back(param.first);
        }
    }
    if (foreign.empty()) {
        return true;
    }
    std::string command = "dbengine unset " + ShellWord(alias);
    for (const std::string& key : foreign) {
        command += " " + ShellWord(key);
    }
    *problem = "the alias '" + alias + "' holds " + Listed(foreign) + ", which TYPE " + type +
               " does not take; " + "remove " + (foreign.size() == 1 ? "it" : "them") + " first: " + command;
    return false;
}

} // namespace

bool AliasKeyCheck::Check(const std::string& alias, const std::optional<engine::AliasDescription>& existing,
                          Assignments& assignments, std::string* problem) {
    for (const auto& [key, value] : assignments) {
        if (value.empty()) {
            *problem = key + " needs a value; 'dbengine unset " + alias + " " + key + "' removes it";
            return false;
        }
    }
    const std::string type = TypeAfter(existing, assignments);
    const std::optional<std::vector<std::string_view>> keys = engine::AliasTypes::Keys(type);
    if (!keys) {
        *problem = "no driver for TYPE '" + type + "'; the types are " + Listed(engine::AliasTypes::Names());
        return false;
    }
    for (auto& assignment : assignments) {
        const std::string& key = assignment.first;
        const auto known = std::find_if(keys->begin(), keys->end(), [&key](std::string_view name) {
            return engine::AliasTypes::Same(name, key);
        });
        if (known == keys->end()) {
            *problem = "'" + key + "' is not a key of a " + type + " alias; its keys are " + Listed(*keys);
            return false;
        }
        assignment.first = std::string(*known);
        if (std::optional<std::string> wrong =
                engine::AliasTypes::ValueProblem(type, assignment.first, assignment.second)) {
            *problem = std::move(*wrong);
            return false;
        }
    }
    return KeepsOnlyKeysOf(alias, existing, type, *keys, problem);
}

} // namespace dbengine
