#include "ConfigDocument.h"

#include "TextCase.h"

namespace engine {

namespace {

constexpr std::size_t NotFound = std::string_view::npos;
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// One line of the file: its text and the line break after it ("" for a last line
// without one).
struct RawLine {
    std::string_view text;
    std::string_view end;
};

std::vector<RawLine> SplitLines(std::string_view text) {
    std::vector<RawLine> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        RawLine line{text.substr(0, end), end == NotFound ? std::string_view{} : text.substr(end, 1)};
        // Files edited on Windows end their lines with CR LF.
        if (end != NotFound && !line.text.empty() && line.text.back() == '\r') {
            line.text.remove_suffix(1);
            line.end = text.substr(end - 1, 2);
        }
        lines.push_back(line);
        if (end == NotFound) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Builds a line by appending, which GCC 12's -Wrestrict (wrongly) objects to less than
// to a chain of operator+ on a literal.
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != NotFound;
}

// A name as the file compares it, so that names that are equal without regard to case
// meet in one entry of a hash map.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = TextCase::Fold(c);
    }
    return folded;
}

} // namespace

bool ConfigDocument::Parse(std::string_view text, ParseError* error) {
    lines_.clear();
    has_bom_ = text.substr(0, Bom.size()) == Bom;
    if (has_bom_) {
        text.remove_prefix(Bom.size());
    }
    ParseState state;
    int number = 0;
    for (const RawLine& raw : SplitLines(text)) {
        ++number;
        std::string problem;
        if (!ParseLine(raw.text, state, &problem)) {
            lines_.clear();
            has_bom_ = false;
            if (error != nullptr) {
                *error = ParseError{number, std::move(problem)};
            }
            return false;
        }
        lines_.back().end = std::string(raw.end);
    }
    return true;
}

bool ConfigDocument::ParseLine(std::string_view raw, ParseState& state, std::string* problem) {
    if (raw.find('\0') != NotFound) {
        *problem = "the line holds a zero byte";
        return false;
    }
    const std::string_view body = TextCase::Trim(raw);
    if (body.empty() || body.front() == '#' || body.front() == ';') {
        lines_.push_back(Line{Kind::Other, std::string(raw), {}, {}, {}});
        return true;
    }
    if (body.front() == '[') {
        return ParseSection(raw, body, state, problem);
    }
    return ParseEntry(raw, body, state, problem);
}

bool ConfigDocument::ParseSection(std::string_view raw, std::string_view body, ParseState& state,
                                  std::string* problem) {
    const auto close = body.find(']');
    if (close == NotFound) {
        *problem = "the alias name has no closing ']'";
        return false;
    }
    if (!TextCase::Trim(body.substr(close + 1)).empty()) {
        *problem = "text after the alias name's closing ']'";
        return false;
    }
    const std::string_view name = TextCase::Trim(body.substr(1, close - 1));
    if (name.empty()) {
        *problem = "the alias name is empty";
        return false;
    }
    if (const auto [earlier, is_new] = state.sections.try_emplace(Folded(name), lines_.size()); !is_new) {
        *problem = "the alias '" + std::string(name) + "' is already defined at line " +
                   std::to_string(earlier->second + 1);
        return false;
    }
    state.section = lines_.size();
    state.keys.clear();
    lines_.push_back(Line{Kind::Section, std::string(raw), std::string(name), {}, {}});
    return true;
}

bool ConfigDocument::ParseEntry(std::string_view raw, std::string_view body, ParseState& state,
                                std::string* problem) {
    const auto equals = body.find('=');
    if (equals == NotFound) {
        *problem = "expected '[ALIAS]' or 'KEY = VALUE'";
        return false;
    }
    if (state.section == NotFound) {
        *problem = "a parameter before the first '[ALIAS]'";
        return false;
    }
    const std::string_view key = TextCase::Trim(body.substr(0, equals));
    if (key.empty()) {
        *problem = "the parameter name before '=' is empty";
        return false;
    }
    if (const auto [earlier, is_new] = state.keys.try_emplace(Folded(key), lines_.size()); !is_new) {
        *problem = "the parameter '" + std::string(key) + "' is already set at line " +
                   std::to_string(earlier->second + 1);
        return false;
    }
    lines_.push_back(Line{Kind::Entry,
                          std::string(raw),
                          std::string(key),
                          std::string(TextCase::Trim(body.substr(equals + 1))),
                          {}});
    return true;
}

std::vector<AliasDescription> ConfigDocument::Aliases() const {
    std::vector<AliasDescription> aliases;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section) {
            aliases.push_back(AliasDescription{line.name, {}});
        } else if (line.kind == Kind::Entry) {
            aliases.back().params.emplace_back(line.name, line.value);
        }
    }
    return aliases;
}

std::size_t ConfigDocument::FindSection(std::string_view alias) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && TextCase::Equal(lines_[i].name, alias)) {
            return i;
        }
    }
    return NotFound;
}

std::size_t ConfigDocument::SectionEnd(std::size_t header) const {
    std::size_t end = header + 1;
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind == Kind::Entry) {
            end = i + 1;
        }
    }
    return end;
}

void ConfigDocument::Set(std::string_view alias, std::string_view key, std::string_view value) {
    const std::string line_break = LineBreak();
    Line entry{Kind::Entry, std::string(key) + " = " + std::string(value), std::string(key),
               std::string(value), line_break};
    std::size_t header = FindSection(alias);
    if (header == NotFound) {
        EndLastLine(line_break);
        if (!lines_.empty() && !TextCase::Trim(lines_.back().text).empty()) {
            lines_.push_back(Line{Kind::Other, {}, {}, {}, line_break});
        }
        header = lines_.size();
        lines_.push_back(Line{Kind::Section, Joined({"[", alias, "]"}), std::string(alias), {}, line_break});
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Entry && TextCase::Equal(lines_[i].name, key)) {
            entry.end = lines_[i].end;
            lines_[i] = std::move(entry);
            return;
        }
    }
    if (end == lines_.size()) {
        EndLastLine(line_break);
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), std::move(entry));
}

std::string ConfigDocument::LineBreak() const {
    for (const Line& line : lines_) {
        if (!line.end.empty()) {
            return line.end;
        }
    }
    return "\n";
}

void ConfigDocument::EndLastLine(const std::string& line_break) {
    if (!lines_.empty() && lines_.back().end.empty()) {
        lines_.back().end = line_break;
    }
}

bool ConfigDocument::Remove(std::string_view alias) {
    const std::size_t header = FindSection(alias);
    if (header == NotFound) {
        return false;
    }
    std::size_t end = SectionEnd(header);
    // Take the blank line that separated this alias from the next one along with it.
    if (end < lines_.size() && lines_[end].kind == Kind::Other && TextCase::Trim(lines_[end].text).empty()) {
        ++end;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

bool ConfigDocument::Unset(std::string_view alias, std::string_view key) {
    const std::size_t header = FindSection(alias);
    if (header == NotFound) {
        return false;
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Entry && TextCase::Equal(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

std::string ConfigDocument::Text() const {
    std::string text(has_bom_ ? Bom : std::string_view{});
    for (const Line& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}

bool ConfigDocument::IsValidAliasName(std::string_view name) {
    return !name.empty() && TextCase::Trim(name) == name && name.find_first_of("[]") == NotFound &&
           !HasLineBreak(name) && name.find('\0') == NotFound;
}

bool ConfigDocument::IsValidKey(std::string_view key) {
    return !key.empty() && TextCase::Trim(key) == key && key.find('=') == NotFound && key.front() != '[' &&
           key.front() != '#' && key.front() != ';' && !HasLineBreak(key) && key.find('\0') == NotFound;
}

bool ConfigDocument::IsValidValue(std::string_view value) {
    return TextCase::Trim(value) == value && !HasLineBreak(value) && value.find('\0') == NotFound;
}

} // namespace engine
