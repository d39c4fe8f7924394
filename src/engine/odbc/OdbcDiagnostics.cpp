#include "odbc/OdbcDiagnostics.h"

#include "ErrorStack.h"
#include "server/ServerMessage.h"

#include <array>

namespace engine {

namespace {

// The text in a buffer the driver filled, up to its first zero byte or the buffer's end,
// whichever comes first: neither the driver's length nor its terminator is trusted.
template <std::size_t Size> std::string_view Filled(const std::array<SQLCHAR, Size>& buffer) {
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    std::size_t length = 0;
    while (length < Size && begin[length] != '\0') {
        ++length;
    }
    return {begin, length};
}

} // namespace

std::string OdbcDiagnostics::Carry(const OdbcLibrary& odbc, const OdbcHandle& handle, Result code,
                                   ErrorStack& errors) {
    std::string first_state;
    for (SQLSMALLINT record = 1; record <= MaxRecords; ++record) {
        std::array<SQLCHAR, 6> state{};
        std::array<SQLCHAR, 512> message{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN returned =
            odbc.get_diag_rec(handle.Type(), handle.Get(), record, state.data(), &native, message.data(),
                              static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(returned)) {
            break;
        }
        const std::string_view state_text = Filled(state);
        if (record == 1) {
            first_state = std::string(state_text);
        }
        // A driver's message may run over several lines; each is an entry of its own,
        // cleaned and bounded, the record's state before its first.
        ServerMessage::Add(errors, code, "[" + std::string(state_text) + "] " + std::string(Filled(message)));
    }
    return first_state;
}

} // namespace engine
