/*
 * Checks how `EDBEngineError` builds its message from an engine's texts and error stack, and how
 * it words a failed start. Each case fills a fresh `Script`, puts a `ScriptedEngine` over it and
 * compares the message of `FromEngine` with the exact expected string. `StartFailure` takes only a
 * code, so it is tested without an engine.
 */
#include "tables/EDBEngineError.h"

#include "ScriptedEngine.h"

#include <gtest/gtest.h>

namespace tables::test {
namespace {

struct MessageCase {
    const char* name;
    engine::Result code;
    std::map<engine::Result, std::string> texts;
    std::vector<engine::ErrorEntry> stack;
    const char* expected;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(EngineMessageTest, ComposesTheEngineTexts) {
    Script script;
    script.texts = GetParam().texts;
    script.stack = GetParam().stack;
    ScriptedEngine engine(script);
    EDBEngineError error = EDBEngineError::FromEngine(engine, GetParam().code);
    EXPECT_EQ(error.ErrorCode(), GetParam().code);
    EXPECT_EQ(error.Message(), GetParam().expected);
}

constexpr engine::Result NotFound = engine::code::TableNotFound;
constexpr engine::Result Unreadable = engine::code::TableUnreadable;

// The code's own text comes first, or "BDE error $" with at least four lowercase hex digits. Each
// stack entry then adds its context, or its code's text when the context is blank, joined by
// "\r\n". In EachTextOnce the first entry falls back to the text already present and is dropped,
// the second adds "File: a" and the third repeats it, so two lines remain. In BlanksTrimmed the
// last entry has neither context nor text and adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Messages, EngineMessageTest,
    ::testing::Values(
        MessageCase{
            "TextAlone", NotFound, {{NotFound, "Table does not exist."}}, {}, "Table does not exist."},
        MessageCase{"TextAndContext",
                    NotFound,
                    {{NotFound, "Table does not exist."}},
                    {{NotFound, 2, "File: /data/T.DB"}},
                    "Table does not exist.\r\nFile: /data/T.DB"},
        MessageCase{"EachTextOnce",
                    NotFound,
                    {{NotFound, "Table does not exist."}},
                    {{NotFound, 0, ""}, {NotFound, 0, "File: a"}, {Unreadable, 0, "File: a"}},
                    "Table does not exist.\r\nFile: a"},
        MessageCase{"EntryWithoutContextUsesItsCodesText",
                    NotFound,
                    {{NotFound, "Table does not exist."}, {Unreadable, "Cannot read file."}},
                    {{Unreadable, 13, ""}},
                    "Table does not exist.\r\nCannot read file."},
        MessageCase{"BlanksTrimmed",
                    NotFound,
                    {{NotFound, "  Table does not exist. \t"}},
                    {{NotFound, 0, " File: a  "}, {Unreadable, 0, "   "}},
                    "Table does not exist.\r\nFile: a"},
        MessageCase{"NoTextGivesTheCode", NotFound, {}, {}, "BDE error $2712"},
        MessageCase{
            "NoTextButContext", NotFound, {}, {{NotFound, 0, "File: a"}}, "BDE error $2712\r\nFile: a"},
        MessageCase{"FourDigitsAtLeast", 0x1f, {}, {}, "BDE error $001f"},
        MessageCase{"LowercaseHex", 0xabcd, {}, {}, "BDE error $abcd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineMessageTest, AnEndlessErrorStackIsCutShort) {
    struct Endless : ScriptedEngine {
        using ScriptedEngine::ScriptedEngine;
        // Never reports an end of the stack, so `FromEngine` has to stop by itself or this test
        // would hang. The contexts repeat after three numbers, which keeps the expected message
        // short however many entries are read.
        engine::Result GetErrorEntry(int number, engine::ErrorEntry* entry) override {
            entry->context = "entry " + std::to_string(number % 3);
            return engine::code::TableUnreadable;
        }
    };
    Script script;
    Endless engine(script);
    // The order 1, 2, 0 shows that reading starts at entry number 1. Later entries repeat these
    // three texts and are dropped.
    EXPECT_EQ(EDBEngineError::FromEngine(engine, 0x2712).Message(),
              "BDE error $2712\r\nentry 1\r\nentry 2\r\nentry 0");
}

TEST(StartFailureMessageTest, NamesTheCodeInHex) {
    EXPECT_EQ(EDBEngineError::StartFailure(0x2108).Message(),
              "An error occurred while attempting to initialize the Borland Database Engine (error $2108)");
    EXPECT_EQ(EDBEngineError::StartFailure(0x2a06).Message(),
              "An error occurred while attempting to initialize the Borland Database Engine (error $2a06)");
    EXPECT_EQ(EDBEngineError::StartFailure(0x2a06).ErrorCode(), 0x2a06);
}

} // namespace
} // namespace tables::test
