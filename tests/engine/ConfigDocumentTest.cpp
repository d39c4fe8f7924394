/*
 * Checks the alias document as pure text: Parse takes a whole file as a string, Aliases shows what
 * was understood, Set and Remove edit it, and Text gives the file back. No disk or environment is
 * involved. Faults come back as a line number, counted from one, and a message. The editing tests
 * compare complete texts, because comments, spacing and line breaks that no edit touched must
 * survive unchanged.
 */
#include "config/ConfigDocument.h"

#include <gtest/gtest.h>

namespace {

using engine::ConfigDocument;

TEST(ConfigDocument, ReadsAliasesWithTheirParametersInOrder) {
    ConfigDocument document;
    // Blanks around aliases, keys and values are trimmed, while those inside DEFAULT DRIVER stay.
    // The null second argument shows that a caller who does not want the error details may leave
    // them out.
    ASSERT_TRUE(document.Parse("# the monitor's tables\r\n"
                               "[Vorn2002]\r\n"
                               "PATH = /srv/vorn\r\n"
                               "TYPE=STANDARD\r\n"
                               "  DEFAULT DRIVER =  PARADOX  \r\n"
                               "\r\n"
                               "; another\r\n"
                               "[ Other ]\r\n"
                               "USER NAME = ayse\r\n"
                               "EMPTY =\r\n",
                               nullptr));
    const auto aliases = document.Aliases();
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0].name, "Vorn2002");
    using Params = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(aliases[0].params,
              (Params{{"PATH", "/srv/vorn"}, {"TYPE", "STANDARD"}, {"DEFAULT DRIVER", "PARADOX"}}));
    EXPECT_EQ(aliases[1].name, "Other");
    EXPECT_EQ(aliases[1].params, (Params{{"USER NAME", "ayse"}, {"EMPTY", ""}}));
    EXPECT_EQ(aliases[1].Param("user name"), "ayse");
    // A missing parameter gives nullopt, which keeps it apart from one like EMPTY that is present
    // with an empty value.
    EXPECT_EQ(aliases[1].Param("PATH"), std::nullopt);
}

// One malformed text with the line to be blamed. Only a part of the message is compared, so its
// wording can change around that part.
struct SyntaxCase {
    const char* name;
    std::string text;
    int line;
    const char* message_part;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the object's bytes.
void PrintTo(const SyntaxCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigSyntaxTest : public testing::TestWithParam<SyntaxCase> {};

TEST_P(ConfigSyntaxTest, NamesTheLineAndTheFault) {
    ConfigDocument document;
    ConfigDocument::ParseError error;
    ASSERT_FALSE(document.Parse(GetParam().text, &error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(error.message.find(GetParam().message_part), std::string::npos) << error.message;
    EXPECT_TRUE(document.Aliases().empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, ConfigSyntaxTest,
    testing::Values(SyntaxCase{"parameter_before_alias", "\nPATH = /x\n", 2, "before the first"},
                    SyntaxCase{"unclosed_alias", "[A]\nPATH=/x\n[B\n", 3, "closing ']'"},
                    SyntaxCase{"text_after_alias", "[A] x\n", 1, "after the alias"},
                    SyntaxCase{"empty_alias", "[  ]\n", 1, "empty"},
                    SyntaxCase{"line_without_equals", "[A]\nPATH /x\n", 2, "KEY = VALUE"},
                    SyntaxCase{"empty_key", "[A]\n = /x\n", 2, "empty"},
                    SyntaxCase{"alias_twice", "[A]\n[b]\n[a]\n", 3, "line 1"},
                    SyntaxCase{"parameter_twice", "[A]\nPATH=/x\npath=/y\n", 3, "line 2"},
                    SyntaxCase{"zero_byte", std::string("[A]\nPATH=/x\n\0\n", 14), 3, "zero byte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigDocument, EditingKeepsEverythingElseAsWritten) {
    const std::string original = "# header comment\n"
                                 "[Vorn2002]\n"
                                 "PATH = /old\n"
                                 "; inside comment\n"
                                 "TYPE = STANDARD\n"
                                 "\n"
                                 "# about B\n"
                                 "[B]\n"
                                 "PATH=/b\n";
    ConfigDocument document;
    ASSERT_TRUE(document.Parse(original, nullptr));
    // Matches without regard to case, and the header keeps the spelling it has in the file.
    document.Set("vorn2002", "PATH", "/new");
    // A new key goes right after the alias's last parameter, ahead of the blank line, so it does
    // not drift down to the comment about B.
    document.Set("Vorn2002", "USER NAME", "ayse");
    // An unknown alias is created at the end, set off by a blank line.
    document.Set("C", "PATH", "/c");
    EXPECT_EQ(document.Text(), "# header comment\n"
                               "[Vorn2002]\n"
                               "PATH = /new\n"
                               "; inside comment\n"
                               "TYPE = STANDARD\n"
                               "USER NAME = ayse\n"
                               "\n"
                               "# about B\n"
                               "[B]\n"
                               "PATH=/b\n"
                               "\n"
                               "[C]\n"
                               "PATH = /c\n");
    // Removal runs from the header through the blank line after the last parameter, and takes the
    // inside comment with it. The comment about B comes after that blank line, so it stays.
    EXPECT_TRUE(document.Remove("VORN2002"));
    EXPECT_FALSE(document.Remove("missing"));
    EXPECT_EQ(document.Text(), "# header comment\n"
                               "# about B\n"
                               "[B]\n"
                               "PATH=/b\n"
                               "\n"
                               "[C]\n"
                               "PATH = /c\n");
}

TEST(ConfigDocument, NamesThatWouldBreakTheFileAreNotValid) {
    EXPECT_TRUE(ConfigDocument::IsValidAliasName("Vorn2002"));
    // Outer blanks would be trimmed on the next read, so the name would not come back the same; a
    // bracket or line break would spoil the header.
    for (const char* name : {"", " A", "A ", "[A", "A]", "A\nB"}) {
        EXPECT_FALSE(ConfigDocument::IsValidAliasName(name)) << name;
    }
    EXPECT_TRUE(ConfigDocument::IsValidKey("DEFAULT DRIVER"));
    // A leading '#' or ';' would turn the line into a comment and a leading '[' into a header,
    // while '=' would end the key early.
    for (const char* key : {"", "A=B", "#A", ";A", "[A", "A\n"}) {
        EXPECT_FALSE(ConfigDocument::IsValidKey(key)) << key;
    }
    EXPECT_TRUE(ConfigDocument::IsValidValue(""));
    EXPECT_TRUE(ConfigDocument::IsValidValue("a=b"));
    EXPECT_FALSE(ConfigDocument::IsValidValue("a\nb"));
}

// Editing one alias leaves every other byte as it was: the byte-order mark, CR LF and
// LF line breaks side by side, comments, and a last line without a line break, which
// gets one only when a line follows it.
TEST(ConfigDocument, LinesNobodyEditedComeBackByteForByte) {
    struct Case {
        const char* name;
        std::string before;
        std::string after; // after setting A's PATH to /new and B's X to 1
    };
    // An edited line is rewritten as KEY = VALUE but keeps its own line break. In mixed_breaks,
    // PATH keeps its CR LF while the added [B] lines get LF, like the file's first line, although
    // the line before them ends in CR LF.
    const Case cases[] = {
        {"crlf_with_bom", "\xEF\xBB\xBF; c\r\n[A]\r\nPATH = /old\r\n",
         "\xEF\xBB\xBF; c\r\n[A]\r\nPATH = /new\r\n\r\n[B]\r\nX = 1\r\n"},
        {"mixed_breaks", "[A]\nPATH=/old \r\n# keep  \n[C]\r\nK =  v\r\n",
         "[A]\nPATH = /new\r\n# keep  \n[C]\r\nK =  v\r\n\n[B]\nX = 1\n"},
        {"no_last_break", "[A]\r\nPATH = /old", "[A]\r\nPATH = /new\r\n\r\n[B]\r\nX = 1\r\n"},
        {"new_entry_after_last_line", "[B]\r\nY = 2", "[B]\r\nY = 2\r\nX = 1\r\n\r\n[A]\r\nPATH = /new\r\n"},
    };
    for (const Case& c : cases) {
        ConfigDocument document;
        ASSERT_TRUE(document.Parse(c.before, nullptr)) << c.name;
        EXPECT_EQ(document.Text(), c.before) << c.name;
        // The order matters for new_entry_after_last_line: A is appended below B first, and X must
        // then still be inserted inside B, not at the end of the file.
        document.Set("A", "PATH", "/new");
        document.Set("B", "X", "1");
        EXPECT_EQ(document.Text(), c.after) << c.name;
    }
}

} // namespace

// A large file: every alias has the same parameter names, which is no duplicate, and a
// name repeated tens of thousands of lines later is still found, in any case, with the
// line of its first use.
TEST(ConfigDocument, FindsDuplicatesAcrossALargeFile) {
    std::string aliases;
    for (int i = 0; i < 20000; ++i) {
        aliases += "[A" + std::to_string(i) + "]\nPATH = /x\n";
    }
    std::string keys = "[Big]\n";
    for (int i = 0; i < 40000; ++i) {
        keys += "K" + std::to_string(i) + " = v\n";
    }
    ConfigDocument document;
    ASSERT_TRUE(document.Parse(aliases, nullptr));
    EXPECT_EQ(document.Aliases().size(), 20000u);
    // Parsing again replaces the former content: the first alias is now Big, not A0.
    ASSERT_TRUE(document.Parse(keys, nullptr));
    EXPECT_EQ(document.Aliases().front().params.size(), 40000u);

    ConfigDocument::ParseError error;
    EXPECT_FALSE(document.Parse(aliases + "[a7]\n", &error));
    EXPECT_EQ(error.line, 40001);
    EXPECT_NE(error.message.find("line 15"), std::string::npos) << error.message;
    EXPECT_FALSE(document.Parse(keys + "k3 = w\n", &error));
    EXPECT_EQ(error.line, 40002);
    EXPECT_NE(error.message.find("line 5"), std::string::npos) << error.message;
}
