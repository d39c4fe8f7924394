#pragma once

// The alias configuration file, for the tools that show and edit it. The engine itself
// reads the file once, when it starts (see Engine::Start).

#include "Engine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ConfigDocument;
class ConfigFileWriter;

// The aliases of one configuration file, kept line by line as written, so that editing
// one alias leaves comments, blank lines and the other aliases exactly as they were.
// Every failure comes back as false with a message in words in `error`, running out of
// memory too; only Aliases, Find and Set may throw std::bad_alloc.
class AliasFile {
public:
    // One file that the engine looks for, in the order it looks.
    struct Place {
        std::string path;
        std::string origin; // what put it in the search, in words
        bool exists = false;
        int error = 0; // the system's error when it could not even be looked at
    };

    // The files looked for, first one first. The first that exists, or that cannot be
    // looked at, is the configuration in effect.
    static std::vector<Place> SearchOrder();

    // The file that LoadForEditing edits; empty when no place for it is known.
    static std::string UserFile();

    AliasFile();
    ~AliasFile();

    AliasFile(const AliasFile&) = delete;
    AliasFile& operator=(const AliasFile&) = delete;

    // Reads the configuration in effect, the file that the engine reads when it starts.
    // No file means no aliases.
    bool Load(std::string* error);

    // Reads the user's own file for editing: DBENGINE_CONFIG when set, else the one in
    // $XDG_CONFIG_HOME, following a symbolic link to the file it names. When it does not
    // exist yet, it starts from the configuration in effect, so that the aliases the user
    // sees now stay visible once the user's own file takes precedence. A file that cannot
    // be parsed is left alone, and so is one the caller may not write or one with more
    // than one hard link. From here until this object goes, other edits of the file
    // wait, so that edits made side by side each see the one before.
    bool LoadForEditing(std::string* error);

    // The aliases in the order of the file, each with its parameters in order.
    std::vector<AliasDescription> Aliases() const;

    // The alias of that name, compared without regard to case.
    std::optional<AliasDescription> Find(std::string_view name) const;

    // Sets one parameter of an alias, creating the alias at the end when it is new. The
    // caller checks the words with the IsValid functions first.
    void Set(std::string_view alias, std::string_view key, std::string_view value);

    // Removes an alias and its parameters. Returns false when there is no such alias.
    bool Remove(std::string_view alias);

    // Removes one parameter of an alias. Returns false when the alias has no such key.
    bool Unset(std::string_view alias, std::string_view key);

    // The file that the last Load or LoadForEditing read; empty when none existed.
    const std::string& Path() const { return read_from_; }

    // Replaces the file that LoadForEditing chose in one step, so that an engine starting
    // meanwhile reads either the old file or the new one. A symbolic link stays, and the
    // file keeps its owner, group and mode. Any failed step is an error, also a failure
    // to make the replacement durable.
    bool Save(std::string* error) const;

    // Whether a word can stand as an alias name, a key or a value in the file.
    static bool IsValidAliasName(std::string_view name);
    static bool IsValidKey(std::string_view key);
    static bool IsValidValue(std::string_view value);

private:
    // The steps behind Load, LoadForEditing and Save, which turn running out of memory
    // into a failure with a message.
    bool LoadConfiguration(std::string* error);
    bool LoadUserFile(std::string* error);
    bool SaveUserFile(std::string* error) const;

    std::unique_ptr<ConfigDocument> document_;
    std::unique_ptr<ConfigFileWriter> writer_; // holds the edit's lock from LoadForEditing on
    std::string path_;
    std::string read_from_;
};

} // namespace engine
