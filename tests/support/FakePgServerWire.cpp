#include "FakePgServerWire.h"

#include "FakePgServerScenario.h"

namespace fakepg {

namespace {

void PutBigEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

} // namespace

void MessageWriter::Close() {
    if (!open_) {
        return;
    }
    // The length counts itself and the body, not the type byte.
    const auto length = static_cast<std::uint32_t>(bytes_.size() - start_ - 1);
    for (int i = 0; i < 4; ++i) {
        bytes_[start_ + 1 + static_cast<std::size_t>(i)] =
            static_cast<char>((length >> ((3 - i) * 8)) & 0xFF);
    }
    open_ = false;
}

MessageWriter& MessageWriter::Start(char type) {
    Close();
    start_ = bytes_.size();
    bytes_ += type;
    bytes_.append(4, '\0');
    open_ = true;
    return *this;
}

MessageWriter& MessageWriter::Int32(std::int32_t value) {
    PutBigEndian(bytes_, static_cast<std::uint32_t>(value), 4);
    return *this;
}

MessageWriter& MessageWriter::Int16(std::int16_t value) {
    PutBigEndian(bytes_, static_cast<std::uint16_t>(value), 2);
    return *this;
}

MessageWriter& MessageWriter::Byte(char value) {
    bytes_ += value;
    return *this;
}

MessageWriter& MessageWriter::Text(std::string_view text) {
    bytes_.append(text);
    bytes_ += '\0';
    return *this;
}

MessageWriter& MessageWriter::Bytes(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

MessageWriter& MessageWriter::Raw(char value) {
    Close();
    bytes_ += value;
    start_ = bytes_.size();
    return *this;
}

std::string MessageWriter::Take() {
    Close();
    start_ = 0;
    return std::move(bytes_);
}

void WriteServerText(MessageWriter& out, char type, const ServerText& text) {
    out.Start(type).Byte('S').Text(text.severity).Byte('V').Text(text.severity).Byte('C').Text(text.sqlstate);
    out.Byte('M').Text(text.message);
    if (!text.detail.empty()) {
        out.Byte('D').Text(text.detail);
    }
    if (!text.hint.empty()) {
        out.Byte('H').Text(text.hint);
    }
    out.Byte('\0');
}

std::optional<std::int32_t> BodyReader::Int32() {
    const std::optional<std::string> bytes = Bytes(4);
    if (!bytes) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : *bytes) {
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int16_t> BodyReader::Int16() {
    const std::optional<std::string> bytes = Bytes(2);
    if (!bytes) {
        return std::nullopt;
    }
    const auto value = static_cast<std::uint16_t>((static_cast<unsigned char>((*bytes)[0]) << 8) |
                                                  static_cast<unsigned char>((*bytes)[1]));
    return static_cast<std::int16_t>(value);
}

std::optional<char> BodyReader::Byte() {
    const std::optional<std::string> bytes = Bytes(1);
    return bytes ? std::optional<char>((*bytes)[0]) : std::nullopt;
}

std::optional<std::string> BodyReader::Text() {
    const std::size_t end = body_.find('\0');
    if (end == std::string_view::npos) {
        failed_ = true;
        return std::nullopt;
    }
    std::string text(body_.substr(0, end));
    body_.remove_prefix(end + 1);
    return text;
}

std::optional<std::string> BodyReader::Bytes(std::size_t size) {
    if (failed_ || body_.size() < size) {
        failed_ = true;
        return std::nullopt;
    }
    std::string bytes(body_.substr(0, size));
    body_.remove_prefix(size);
    return bytes;
}

} // namespace fakepg
