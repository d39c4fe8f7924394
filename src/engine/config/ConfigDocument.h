#pragma once

#include "Engine.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// The alias configuration as text: one "[ALIAS]" section per alias, each followed by
// "KEY = VALUE" lines; lines starting with "#" or ";" are comments. The document keeps
// every line as written, so that editing one alias leaves comments, blank lines and
// the other sections exactly as they were.
class ConfigDocument {
public:
    struct ParseError {
        int line = 0; // from 1
        std::string message;
    };

    // Parses `text`. On failure returns false and fills `error`; the document is then empty.
    bool Parse(std::string_view text, ParseError* error);

    // The aliases in the order of the file, each with its parameters in order.
    std::vector<AliasDescription> Aliases() const;

    // Sets one parameter of an alias, creating the alias at the end when it is new. An
    // existing parameter keeps its place; a new one follows the alias's last parameter.
    void Set(std::string_view alias, std::string_view key, std::string_view value);

    // Removes an alias and its parameters. Returns false when there is no such alias.
    bool Remove(std::string_view alias);

    // Removes one parameter of an alias, its line and nothing else. Returns false when
    // the alias or its parameter is not there.
    bool Unset(std::string_view alias, std::string_view key);

    // The document as text. Lines nobody edited come back byte for byte, with their own
    // line breaks (LF or CR LF) and the byte-order mark the file began with; new lines
    // take the line break of the file's first line.
    std::string Text() const;

    // Whether a name can stand as an alias or a key in the file; the tool checks with
    // these before editing, since Set writes what it is given.
    static bool IsValidAliasName(std::string_view name);
    static bool IsValidKey(std::string_view key);
    static bool IsValidValue(std::string_view value);

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        Kind kind = Kind::Other;
        std::string text; // the line as written, without its line break
        std::string name; // section name or key, trimmed
        std::string value;
        std::string end; // the line break as written: "\n", "\r\n", or "" at the very end
    };

    // What Parse knows of the lines read so far: the line of the header of the section
    // that the next line belongs to (npos before the first one), and the lines of the
    // aliases and of the current alias's parameters by folded name, so that each
    // duplicate check costs the same however long the file.
    struct ParseState {
        std::size_t section = std::string_view::npos;
        std::unordered_map<std::string, std::size_t> sections;
        std::unordered_map<std::string, std::size_t> keys;
    };

    // The steps of Parse, one for each kind of line. Each appends the line it read, or
    // returns false with what is wrong in `problem`.
    bool ParseLine(std::string_view raw, ParseState& state, std::string* problem);
    bool ParseSection(std::string_view raw, std::string_view body, ParseState& state, std::string* problem);
    bool ParseEntry(std::string_view raw, std::string_view body, ParseState& state, std::string* problem);

    // The line of the section header of `alias`, or npos.
    std::size_t FindSection(std::string_view alias) const;
    // One past the last entry line of the section that starts at `header`.
    std::size_t SectionEnd(std::size_t header) const;

    // The line break that new lines take; a last line without one gets it before a
    // line is added after it.
    std::string LineBreak() const;
    void EndLastLine(const std::string& line_break);

    std::vector<Line> lines_;
    bool has_bom_ = false;
};

} // namespace engine
