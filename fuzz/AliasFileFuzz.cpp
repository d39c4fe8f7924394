#include "TextCase.h"
#include "config/ConfigDocument.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// Stops the run at a broken promise, so that libFuzzer keeps the input that broke it.
void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// How the file compares names: without regard to the case of ASCII letters.
std::string Folded(std::string name) {
    for (char& c : name) {
        c = engine::TextCase::Fold(c);
    }
    return name;
}

} // namespace

// Feeds arbitrary bytes to the alias file reader, as a damaged or hostile file would,
// then looks up what it accepted. Besides the sanitizers' checks, it holds the reader to
// what the engine and the tool rely on: a refusal names a line of the file and leaves no
// alias behind; no two aliases, and no two parameters of an alias, have the same name
// without regard to case, so that a look-up by name has one answer; the text written
// back reads as the same aliases; and an alias is found for removal in any case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::ConfigDocument document;
    engine::ConfigDocument::ParseError error;
    if (!document.Parse(text, &error)) {
        Require(error.line >= 1 && !error.message.empty() && document.Aliases().empty());
        return 0;
    }
    const auto aliases = document.Aliases();
    std::unordered_set<std::string> alias_names;
    for (const engine::AliasDescription& alias : aliases) {
        alias_names.insert(Folded(alias.name));
        std::unordered_set<std::string> keys;
        for (const auto& [key, value] : alias.params) {
            keys.insert(Folded(key));
        }
        Require(keys.size() == alias.params.size());
        if (!alias.params.empty()) {
            Require(alias.Param(Folded(alias.params.back().first)) == alias.params.back().second);
        }
    }
    Require(alias_names.size() == aliases.size());
    engine::ConfigDocument again;
    Require(again.Parse(document.Text(), nullptr));
    const auto reread = again.Aliases();
    Require(reread.size() == aliases.size());
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        Require(reread[i].name == aliases[i].name && reread[i].params == aliases[i].params);
    }
    if (!aliases.empty()) {
        std::string other_case = aliases.front().name;
        for (char& c : other_case) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        Require(again.Remove(other_case) && again.Aliases().size() == aliases.size() - 1);
    }
    return 0;
}
