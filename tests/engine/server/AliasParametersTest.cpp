#include "server/AliasParameters.h"

#include "ErrorStack.h"

#include <gtest/gtest.h>
#include <string>

namespace {

namespace code = engine::code;

class AliasParametersTest : public testing::Test {
protected:
    engine::AliasParameters With(std::string key, std::string value) {
        alias_.name = "Server";
        alias_.params = {{std::move(key), std::move(value)}};
        return engine::AliasParameters(alias_, errors_);
    }
    std::string Said() const { return errors_.Size() >= 2 ? errors_.Entry(2)->context : ""; }

    engine::AliasDescription alias_;
    engine::ErrorStack errors_;
};

TEST_F(AliasParametersTest, NumbersAreWholeAndInRange) {
    std::optional<std::int64_t> number;
    EXPECT_EQ(With("COUNT TIMEOUT", " 250 ").Number("COUNT TIMEOUT", 1, 1000, &number), code::Ok);
    EXPECT_EQ(number, 250);
    EXPECT_EQ(With("COUNT TIMEOUT", "").Number("COUNT TIMEOUT", 1, 1000, &number), code::Ok);
    EXPECT_EQ(number, std::nullopt) << "an empty value leaves the default";
    EXPECT_EQ(With("OTHER", "5").Number("COUNT TIMEOUT", 1, 1000, &number), code::Ok);
    EXPECT_EQ(number, std::nullopt);
    for (const char* wrong : {"0", "1001", "-3", "2.5", "1e3", "ten", "+5"}) {
        EXPECT_EQ(With("COUNT TIMEOUT", wrong).Number("COUNT TIMEOUT", 1, 1000, &number),
                  code::InvalidParameter)
            << wrong;
        EXPECT_EQ(errors_.Entry(1)->context, "alias Server: COUNT TIMEOUT");
        EXPECT_EQ(Said(), "COUNT TIMEOUT must be a whole number from 1 to 1000");
    }
}

TEST_F(AliasParametersTest, ListsChoicesAndText) {
    std::optional<std::vector<std::int64_t>> ports;
    EXPECT_EQ(With("PORT", "5432, 5433").NumberList("PORT", 1, 65535, &ports), code::Ok);
    EXPECT_EQ(ports, (std::vector<std::int64_t>{5432, 5433}));
    for (const char* wrong : {"5432,", ",5432", "5432;5433", "70000"}) {
        EXPECT_EQ(With("PORT", wrong).NumberList("PORT", 1, 65535, &ports), code::InvalidParameter) << wrong;
    }

    std::optional<std::string> choice;
    EXPECT_EQ(With("SSL MODE", "Verify-Full").Choice("SSL MODE", {"require", "verify-full"}, &choice),
              code::Ok);
    EXPECT_EQ(choice, "verify-full");
    EXPECT_EQ(With("SSL MODE", "sometimes").Choice("SSL MODE", {"require", "verify-full"}, &choice),
              code::InvalidParameter);
    EXPECT_EQ(Said(), "SSL MODE must be one of require, verify-full");

    std::optional<std::string> text;
    EXPECT_EQ(With("DATABASE NAME", " vorn ").Text("DATABASE NAME", &text), code::Ok);
    EXPECT_EQ(text, "vorn");
    EXPECT_EQ(With("DATABASE NAME", std::string("vo\0rn", 5)).Text("DATABASE NAME", &text),
              code::InvalidParameter);
}

} // namespace
