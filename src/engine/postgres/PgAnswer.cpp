#include "postgres/PgAnswer.h"

namespace engine {

std::string_view PgAnswer::Text(int row, int column) const {
    const char* value = client_.GetValue(result_, row, column);
    const int length = client_.GetLength(result_, row, column);
    if (value == nullptr || length <= 0) {
        return {};
    }
    return {value, static_cast<std::size_t>(length)};
}

} // namespace engine
