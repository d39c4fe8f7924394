#include "FailureText.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// The engine's error stack is short; the bound only keeps a faulty engine that never
// reports the end of its stack from hanging the program.
constexpr int MaxErrorEntries = 64;

std::string Trimmed(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string CodeText(Engine& engine, Result code) {
    std::string text;
    engine.GetErrorText(code, &text);
    return Trimmed(text);
}

// Contexts hold what came from outside (a folder's file names, a server's words), so a
// control character in them is shown as '?': it could otherwise move a terminal's
// cursor or restyle its text. A tab is a space.
std::string Printable(std::string text) {
    for (char& c : text) {
        if (c == '\t')
            c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            c = '?';
    }
    return text;
}

// `code` as "$" and at least four lowercase hexadecimal digits.
std::string HexCode(Result code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%.4x", static_cast<unsigned>(code));
    return buffer;
}

// The engine's lines for a failure: its text for `code`, or `fallback` when it has none
// (no line when that is empty too), then each entry of its error stack, each entry by
// its context (for instance the file concerned) when it has one, otherwise by the
// engine's text for its own code. Each text once, blanks trimmed, made printable.
std::vector<std::string> EngineLines(Engine& engine, Result code, std::string fallback) {
    std::vector<std::string> lines;
    auto add = [&lines](std::string text) {
        text = Printable(std::move(text));
        if (!text.empty() && std::find(lines.begin(), lines.end(), text) == lines.end())
            lines.push_back(std::move(text));
    };

    std::string first = CodeText(engine, code);
    add(first.empty() ? std::move(fallback) : std::move(first));
    for (int number = 1; number <= MaxErrorEntries; ++number) {
        ErrorEntry entry;
        Result entry_code = engine.GetErrorEntry(number, &entry);
        if (entry_code == code::Ok)
            break;
        std::string context = Trimmed(entry.context);
        add(context.empty() ? CodeText(engine, entry_code) : std::move(context));
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

} // namespace

std::string FailureText(Engine& engine, Result code) {
    return Joined(EngineLines(engine, code, "BDE error " + HexCode(code)));
}

std::string CountedText(CountMethod method, Result fell_back, bool returned) {
    if (method != CountMethod::Plain) {
        return returned ? "counted again" : "counted exactly again";
    }
    std::string text = returned ? "counted again, by its plain count" : "counted by its plain count";
    if (const std::string_view why = ErrorText(fell_back); !why.empty()) {
        text += ": ";
        text += why;
    }
    return text;
}

std::string StartFailureText(Result code) {
    return "An error occurred while attempting to initialize the Borland Database Engine (error " +
           HexCode(code) + ")";
}

std::string StartFailureText(Engine& engine, Result code) {
    std::vector<std::string> lines = EngineLines(engine, code, {});
    lines.insert(lines.begin(), StartFailureText(code));
    return Joined(lines);
}

} // namespace engine
