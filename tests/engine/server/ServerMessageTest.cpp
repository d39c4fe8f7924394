#include "server/ServerMessage.h"

#include "ErrorEntries.h"
#include "ErrorStack.h"
#include "server/ServerNames.h"

#include <gtest/gtest.h>
#include <string>

namespace {

namespace code = engine::code;

std::string Entries(const engine::ErrorStack& errors) {
    return ErrorEntries(errors, "|");
}

TEST(ServerMessageTest, EachLineBecomesAnEntryAndAFloodIsCut) {
    engine::ErrorStack errors;
    EXPECT_EQ(engine::ServerMessage::Raise(errors, code::ServerRejected,
                                           "ERROR:  permission denied\n\n  DETAIL: no rights  \n"),
              code::ServerRejected);
    EXPECT_EQ(Entries(errors), "ERROR:  permission denied|DETAIL: no rights|");

    engine::ServerMessage::Raise(errors, code::ServerLost, "");
    EXPECT_EQ(errors.Size(), 1);
    EXPECT_EQ(errors.Entry(1)->code, code::ServerLost);

    std::string flood;
    for (int line = 0; line < 1000; ++line) {
        flood += "line " + std::to_string(line) + "\n";
    }
    engine::ServerMessage::Raise(errors, code::ServerRejected, flood);
    EXPECT_EQ(errors.Size(), engine::ServerMessage::MaxLines + 1);
    EXPECT_EQ(errors.Entry(errors.Size())->context,
              "(" + std::to_string(1000 - engine::ServerMessage::MaxLines) +
                  " more lines of the message left out)");

    engine::ServerMessage::Raise(errors, code::ServerRejected, "first");
    engine::ServerMessage::Add(errors, code::ServerRejected, "second\nthird");
    EXPECT_EQ(Entries(errors), "first|second|third|");
}

// A name is checked and kept as written; the server also looks for it without its local
// suffix, and nothing else is dropped.
TEST(ServerNamesTest, TheLocalSuffixIsDroppedAndNothingElse) {
    struct Case {
        std::string requested;
        engine::Result result;
        std::string name;
    };
    const Case cases[] = {
        {"TakipData.DB", code::Ok, "TakipData"},
        {"takipdata.db", code::Ok, "takipdata"},
        {"TakipData", code::Ok, "TakipData"},
        {"Takip.DB.DB", code::Ok, "Takip.DB"},
        {"a.dbx", code::Ok, "a.dbx"},
        {".DB", code::InvalidTableName, ""},
        {"", code::InvalidTableName, ""},
        {std::string("Ta\0ble", 6), code::InvalidTableName, ""},
    };
    for (const Case& c : cases) {
        engine::ErrorStack errors;
        std::string_view name;
        EXPECT_EQ(engine::ServerNames::TableName(c.requested, errors, &name), c.result) << c.requested;
        if (c.result == code::Ok) {
            EXPECT_EQ(name, c.requested);
            EXPECT_EQ(engine::ServerNames::Unextended(name), c.name);
        } else {
            EXPECT_EQ(errors.Size(), 2);
        }
    }
}

TEST(ServerNamesTest, AQuotedIdentifierCannotBeEndedEarly) {
    using engine::ServerNames;
    EXPECT_EQ(ServerNames::QuoteIdentifier("TakipData", "\""), "\"TakipData\"");
    EXPECT_EQ(ServerNames::QuoteIdentifier("a\"; DROP TABLE x; --", "\""), "\"a\"\"; DROP TABLE x; --\"");
    EXPECT_EQ(ServerNames::QuoteIdentifier("\"\"", "\""), "\"\"\"\"\"\"");
    EXPECT_EQ(ServerNames::QuoteIdentifier("back`tick", "`"), "`back``tick`");
    EXPECT_EQ(ServerNames::QuoteIdentifier("", "\""), "\"\"");
}

} // namespace
