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

// `code` as "$" and at least four lowercase hexadecimal digits.
std::string HexCode(Result code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%.4x", static_cast<unsigned>(code));
    return buffer;
}

} // namespace

std::string FailureText(Engine& engine, Result code) {
    std::vector<std::string> lines;
    auto add = [&lines](std::string text) {
        if (!text.empty() && std::find(lines.begin(), lines.end(), text) == lines.end())
            lines.push_back(std::move(text));
    };

    std::string first = CodeText(engine, code);
    add(first.empty() ? "BDE error " + HexCode(code) : std::move(first));

    // An entry is described by its context (for instance the file concerned) when it
    // has one, otherwise by the engine's text for its own code.
    for (int number = 1; number <= MaxErrorEntries; ++number) {
        ErrorEntry entry;
        Result entry_code = engine.GetErrorEntry(number, &entry);
        if (entry_code == code::Ok)
            break;
        std::string context = Trimmed(entry.context);
        add(context.empty() ? CodeText(engine, entry_code) : std::move(context));
    }

    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

std::string StartFailureText(Result code) {
    return "An error occurred while attempting to initialize the Borland Database Engine (error " +
           HexCode(code) + ")";
}

} // namespace engine
