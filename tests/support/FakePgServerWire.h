#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fakepg {

struct ServerText;

// Builds the bytes of backend messages of the PostgreSQL v3 protocol: each message a
// type byte and a length that counts itself and the body, all numbers big-endian.
class MessageWriter {
public:
    // Starts a message of `type`; Int32, Int16, Byte, Text and Bytes fill its body, and
    // the next Start or Take closes it.
    MessageWriter& Start(char type);
    MessageWriter& Int32(std::int32_t value);
    MessageWriter& Int16(std::int16_t value);
    MessageWriter& Byte(char value);
    // A zero-terminated string.
    MessageWriter& Text(std::string_view text);
    MessageWriter& Bytes(std::string_view bytes);
    // A lone byte outside any message, as the answer to an encryption request.
    MessageWriter& Raw(char value);

    std::size_t Size() const { return bytes_.size(); }
    // Where the message now being built begins in Take()'s bytes.
    std::size_t CurrentStart() const { return start_; }
    // Closes the last message and hands over everything written so far.
    std::string Take();

private:
    void Close();

    std::string bytes_;
    std::size_t start_ = 0;
    bool open_ = false;
};

// Writes an ErrorResponse (`type` 'E') or a NoticeResponse ('N') with the fields of `text`.
void WriteServerText(MessageWriter& out, char type, const ServerText& text);

// Reads the fields of one frontend message's body, front to back. Reading past the end
// yields nothing and marks the reader failed, so a malformed message is noticed.
class BodyReader {
public:
    explicit BodyReader(std::string_view body) : body_(body) {}

    std::optional<std::int32_t> Int32();
    std::optional<std::int16_t> Int16();
    std::optional<char> Byte();
    std::optional<std::string> Text();
    std::optional<std::string> Bytes(std::size_t size);
    std::string_view Rest() const { return body_; }
    bool Failed() const { return failed_; }

private:
    std::string_view body_;
    bool failed_ = false;
};

} // namespace fakepg
