#include "FakePgServerScenario.h"

namespace fakepg {

Reply Reply::Rows(std::vector<std::string> columns, std::vector<Row> rows) {
    Reply reply;
    reply.columns = std::move(columns);
    reply.rows = std::move(rows);
    return reply;
}

Reply Reply::Command(std::string tag) {
    Reply reply;
    reply.tag = std::move(tag);
    return reply;
}

Reply Reply::Error(std::string sqlstate, std::string message) {
    Reply reply;
    reply.error = ServerText{"ERROR", std::move(sqlstate), std::move(message), {}, {}};
    return reply;
}

} // namespace fakepg
