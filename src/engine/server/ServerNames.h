#pragma once

#include "Engine.h"

#include <string>
#include <string_view>

namespace engine {

class ErrorStack;

// The names that every server driver looks tables up by and turns into a statement's text.
class ServerNames {
public:
    // Checks a table name the caller gave, which a server looks for as written first and
    // then without its extension (Unextended): Ok, with the name as written in `name`;
    // InvalidTableName when nothing is left without the extension or the name holds a
    // zero byte, which no statement could carry.
    static Result TableName(std::string_view requested, ErrorStack& errors, std::string_view* name);

    // `name` without a trailing ".DB" (any case), the local form of a table's name, so that
    // "TakipData.DB" also finds the server's table TakipData; `name` itself when it has none.
    static std::string_view Unextended(std::string_view name);

    // `name` as a quoted identifier: between two `quote` strings, each `quote` inside it
    // doubled, so that no name can end the identifier early ("Takip""Data" for the name
    // Takip"Data with the quote "). `quote` is the server's own quote character.
    static std::string QuoteIdentifier(std::string_view name, std::string_view quote);
};

} // namespace engine
