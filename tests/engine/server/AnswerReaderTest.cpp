#include "server/AnswerReader.h"

#include "ErrorEntries.h"
#include "ErrorStack.h"
#include "server/Answer.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace code = engine::code;
using Cell = std::optional<std::string>;

// An answer given as a table of cells.
class TableAnswer final : public engine::Answer {
public:
    TableAnswer(int columns, std::vector<std::vector<Cell>> rows)
        : columns_(columns), rows_(std::move(rows)) {}
    int Columns() const override { return columns_; }
    int Rows() const override { return static_cast<int>(rows_.size()); }
    bool IsNull(int row, int column) const override { return !At(row, column); }
    std::string_view Text(int row, int column) const override { return *At(row, column); }

private:
    const Cell& At(int row, int column) const {
        return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
    int columns_;
    std::vector<std::vector<Cell>> rows_;
};

std::string Entries(const engine::ErrorStack& errors) {
    return ErrorEntries(errors, "\n");
}

TEST(AnswerReaderTest, TheShapeIsCheckedFirst) {
    engine::ErrorStack errors;
    const TableAnswer two_rows(2, {{"a", "b"}, {"c", "d"}});
    EXPECT_EQ(engine::AnswerReader(two_rows, "the look-up", errors).Expect(2, 1, 2), code::Ok);
    EXPECT_EQ(engine::AnswerReader(two_rows, "the look-up", errors).Expect(2, 1, 1),
              code::ServerAnswerInvalid);
    EXPECT_EQ(Entries(errors), "the look-up\nthe server sent 2 rows instead of 1 row\n");
    EXPECT_EQ(engine::AnswerReader(two_rows, "the count", errors).Expect(3, 0, 5), code::ServerAnswerInvalid);
    EXPECT_EQ(Entries(errors), "the count\nthe server sent 2 columns instead of 3\n");
}

TEST(AnswerReaderTest, CellsAreReadOnlyWhenTheyHoldWhatIsAskedFor) {
    engine::ErrorStack errors;
    const TableAnswer answer(5, {{"17", std::nullopt, "t", "x\x1b[2J", std::string("a\0b", 3)}});
    engine::AnswerReader reader(answer, "the count of T", errors);
    std::int64_t number = 0;
    bool is_null = false;
    bool flag = false;
    std::string text;
    EXPECT_EQ(reader.Integer(0, 0, 0, 100, &number), code::Ok);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(reader.Integer(0, 0, 0, 10, &number), code::ServerAnswerInvalid);
    EXPECT_NE(Entries(errors).find("row 1, column 1 is not a whole number from 0 to 10: \"17\""),
              std::string::npos)
        << Entries(errors);
    EXPECT_EQ(reader.Integer(0, 1, 0, 100, &number), code::ServerAnswerInvalid);
    EXPECT_NE(Entries(errors).find("row 1, column 2 is null"), std::string::npos);
    EXPECT_EQ(reader.IntegerOrNull(0, 1, 0, 100, &number, &is_null), code::Ok);
    EXPECT_TRUE(is_null);
    EXPECT_EQ(reader.Flag(0, 2, &flag), code::Ok);
    EXPECT_TRUE(flag);
    EXPECT_EQ(reader.Flag(0, 0, &flag), code::ServerAnswerInvalid);
    // What the server sent is shown cleaned.
    EXPECT_EQ(reader.Integer(0, 3, 0, 100, &number), code::ServerAnswerInvalid);
    EXPECT_EQ(Entries(errors).find('\x1b'), std::string::npos);
    EXPECT_EQ(reader.Text(0, 4, 100, &text), code::ServerAnswerInvalid);
    EXPECT_NE(Entries(errors).find("zero byte"), std::string::npos);
    EXPECT_EQ(reader.Text(0, 2, 0, &text), code::ServerAnswerInvalid);
    EXPECT_EQ(reader.Text(0, 2, 1, &text), code::Ok);
    EXPECT_EQ(text, "t");
    // A cell outside the answer is a failure, never a read.
    EXPECT_EQ(reader.Integer(1, 0, 0, 100, &number), code::ServerAnswerInvalid);
    EXPECT_EQ(reader.Flag(0, 5, &flag), code::ServerAnswerInvalid);
    EXPECT_EQ(reader.IntegerOrNull(-1, 0, 0, 100, &number, &is_null), code::ServerAnswerInvalid);
}

} // namespace
