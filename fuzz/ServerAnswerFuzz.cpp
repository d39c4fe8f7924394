#include "FuzzChecks.h"
#include "server/Answer.h"
#include "server/AnswerReader.h"
#include "server/ServerMessage.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzcheck::Bytes;
using fuzzcheck::Require;
using fuzzcheck::RequireCleanStack;

// A server's answer of any shape, as the fuzzer writes it: a number of columns and rows,
// then each cell a null mark or a length and its bytes. The reader promised to ask only
// for cells inside the answer; asking for another one stops the run.
class FuzzAnswer final : public engine::Answer {
public:
    explicit FuzzAnswer(Bytes& bytes)
        : columns_(static_cast<int>(bytes.Next() % 12)), rows_(static_cast<int>(bytes.Next() % 8)) {
        for (int i = 0; i < columns_ * rows_; ++i) {
            const unsigned mark = bytes.Next();
            if ((mark & 0x80U) != 0) {
                cells_.emplace_back(std::nullopt);
            } else {
                cells_.emplace_back(bytes.Take(mark));
            }
        }
    }

    int Columns() const override { return columns_; }
    int Rows() const override { return rows_; }
    bool IsNull(int row, int column) const override { return !Cell(row, column).has_value(); }
    std::string_view Text(int row, int column) const override {
        const std::optional<std::string>& cell = Cell(row, column);
        Require(cell.has_value());
        return *cell;
    }

    // The same cell for the checks below, where asking outside is allowed.
    const std::optional<std::string>* Find(int row, int column) const {
        if (row < 0 || column < 0 || row >= rows_ || column >= columns_) {
            return nullptr;
        }
        return &Cell(row, column);
    }

private:
    const std::optional<std::string>& Cell(int row, int column) const {
        Require(row >= 0 && column >= 0 && row < rows_ && column < columns_);
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }

    int columns_;
    int rows_;
    std::vector<std::optional<std::string>> cells_;
};

// What a whole number in base 10 within [low, high] is, worked out digit by digit with
// its own overflow check, to hold the reader's answer against.
std::optional<std::int64_t> Expected(std::string_view text, std::int64_t low, std::int64_t high) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, whose range reaches INT64_MIN.
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (value < (INT64_MIN + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == INT64_MIN) {
            return std::nullopt;
        }
        value = -value;
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

void RequireFailure(engine::Result result, const engine::ErrorStack& errors) {
    Require(result == engine::code::ServerAnswerInvalid);
    RequireCleanStack(errors);
}

// Reads one cell every way a driver does and holds each answer to the reader's promises.
void ReadCell(const FuzzAnswer& answer, int row, int column, std::int64_t low, std::int64_t high) {
    engine::ErrorStack errors;
    engine::AnswerReader reader(answer, "the fuzzed statement", errors);
    const std::optional<std::string>* cell = answer.Find(row, column);
    const bool present = cell != nullptr && cell->has_value();
    const std::string text = present ? **cell : std::string();

    std::int64_t number = 0;
    const engine::Result integer = reader.Integer(row, column, low, high, &number);
    const std::optional<std::int64_t> expected = present ? Expected(text, low, high) : std::nullopt;
    if (integer == engine::code::Ok) {
        Require(expected.has_value() && number == *expected);
    } else {
        Require(!expected.has_value());
        RequireFailure(integer, errors);
    }

    bool is_null = false;
    const engine::Result maybe = reader.IntegerOrNull(row, column, low, high, &number, &is_null);
    if (cell != nullptr && !cell->has_value()) {
        Require(maybe == engine::code::Ok && is_null);
    } else if (maybe == engine::code::Ok) {
        Require(!is_null && expected.has_value() && number == *expected);
    } else {
        RequireFailure(maybe, errors);
    }

    bool flag = false;
    const engine::Result truth = reader.Flag(row, column, &flag);
    if (truth == engine::code::Ok) {
        Require(present && (text == "t" || text == "1" || text == "f" || text == "0"));
        Require(flag == (text == "t" || text == "1"));
    } else {
        RequireFailure(truth, errors);
    }

    std::string value;
    const engine::Result read = reader.Text(row, column, 16, &value);
    if (read == engine::code::Ok) {
        Require(present && value == text && value.size() <= 16 && value.find('\0') == std::string::npos);
    } else {
        RequireFailure(read, errors);
    }
}

} // namespace

// Feeds answers of any shape and content to the reader that every server driver reads
// its answers through, as a hostile server would send them, and then the rest of the
// bytes as a server's message. Besides the sanitizers' checks it holds the reader to its
// promises: it asks only for cells inside the answer, a shape it accepts is the one
// asked for, a number it gives is exactly the text's whole number within the range, a
// truth value and a text are what the cell says, every refusal is ServerAnswerInvalid,
// and whatever lands on the error stack is bounded and safe to show.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const unsigned shape = bytes.Next();
    const int columns = static_cast<int>((shape & 0x0FU) % 12);
    const int min_rows = static_cast<int>((shape >> 4) % 3);
    const int max_rows = min_rows + static_cast<int>(bytes.Next() % 4);
    // The range of numbers asked for: that of a count, of an object number, or all of them.
    static constexpr std::int64_t Lows[] = {0, 1, INT64_MIN, -5};
    static constexpr std::int64_t Highs[] = {INT64_MAX, UINT32_MAX, 0, INT32_MAX};
    const unsigned range = bytes.Next() % 4;
    const FuzzAnswer answer(bytes);

    engine::ErrorStack errors;
    engine::AnswerReader reader(answer, "the fuzzed statement", errors);
    const engine::Result expected = reader.Expect(columns, min_rows, max_rows);
    if (expected == engine::code::Ok) {
        Require(answer.Columns() == columns && answer.Rows() >= min_rows && answer.Rows() <= max_rows);
    } else {
        RequireFailure(expected, errors);
    }
    // One row and one column past the answer, to see that the reader checks them.
    for (int row = -1; row <= answer.Rows(); ++row) {
        for (int column = -1; column <= answer.Columns(); ++column) {
            ReadCell(answer, row, column, Lows[range], Highs[range]);
        }
    }

    engine::ErrorStack message;
    Require(engine::ServerMessage::Raise(message, engine::code::ServerRejected, bytes.Rest()) ==
            engine::code::ServerRejected);
    RequireCleanStack(message);
    return 0;
}
