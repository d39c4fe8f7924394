#pragma once

#include "postgres/PgClient.h"
#include "server/Answer.h"

namespace engine {

// A libpq result as an Answer, for AnswerReader: every cell is asked of libpq with its
// length, so that a value holding a zero byte is seen whole.
class PgAnswer final : public Answer {
public:
    PgAnswer(const PgClient& client, const PGresult* result) : client_(client), result_(result) {}

    int Columns() const override { return client_.Nfields(result_); }
    int Rows() const override { return client_.Ntuples(result_); }
    bool IsNull(int row, int column) const override { return client_.GetIsNull(result_, row, column) != 0; }
    std::string_view Text(int row, int column) const override;

private:
    const PgClient& client_;
    const PGresult* result_;
};

} // namespace engine
