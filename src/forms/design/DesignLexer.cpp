#include "DesignLexer.h"

#include "Exception.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <algorithm>

namespace forms {

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Numbers beyond this are refused by the lexer already; values are checked for their
// range where they are used.
constexpr std::int64_t Largest = 0xFFFFFFFFLL;

// Qt's decoder refuses what UTF-8 forbids: stray and missing continuation bytes,
// overlong forms, surrogates and codes beyond U+10FFFF.
bool IsValidUtf8(std::string_view text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

} // namespace

std::string DesignToken::Describe() const {
    switch (kind) {
    case Kind::End:
        return "the end of the design";
    case Kind::Identifier:
        return "'" + text + "'";
    case Kind::Integer:
        return "the number " + std::to_string(integer);
    case Kind::String:
        return "the text \"" + text + "\"";
    case Kind::Equals:
        return "'='";
    case Kind::Colon:
        return "':'";
    case Kind::Comma:
        return "','";
    case Kind::OpenBracket:
        return "'['";
    case Kind::CloseBracket:
        return "']'";
    }
    return {};
}

DesignLexer::DesignLexer(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF"))
        pos_ = 3;
}

void DesignLexer::Fail(const std::string& text) const {
    throw EReadError::AtLine(line_, text);
}

void DesignLexer::SkipSpaceAndComments() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++pos_;
        } else if (c == '#') {
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
        } else {
            return;
        }
    }
}

DesignToken DesignLexer::Next() {
    SkipSpaceAndComments();
    DesignToken token;
    token.line = line_;
    if (pos_ >= text_.size())
        return token;
    const char c = text_[pos_];
    if (IsLetter(c))
        return Identifier();
    if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])))
        return Number();
    if (c == '"')
        return Text();
    ++pos_;
    switch (c) {
    case '=':
        token.kind = DesignToken::Kind::Equals;
        return token;
    case ':':
        token.kind = DesignToken::Kind::Colon;
        return token;
    case ',':
        token.kind = DesignToken::Kind::Comma;
        return token;
    case '[':
        token.kind = DesignToken::Kind::OpenBracket;
        return token;
    case ']':
        token.kind = DesignToken::Kind::CloseBracket;
        return token;
    default:
        break;
    }
    if (static_cast<unsigned char>(c) >= 0x80)
        Fail("text outside quotes must be ASCII");
    Fail(std::string("unexpected character '") + c + "'");
}

DesignToken DesignLexer::Identifier() {
    DesignToken token{DesignToken::Kind::Identifier, {}, 0, line_};
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (IsLetter(c) || IsDigit(c))
            ++pos_;
        else if (c == '.' && pos_ + 1 < text_.size() && IsLetter(text_[pos_ + 1]))
            ++pos_;
        else
            break;
    }
    token.text = std::string(text_.substr(start, pos_ - start));
    return token;
}

DesignToken DesignLexer::Number() {
    DesignToken token{DesignToken::Kind::Integer, {}, 0, line_};
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative)
        ++pos_;
    int base = 10;
    if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
        base = 16;
        pos_ += 2;
    }
    const std::size_t first_digit = pos_;
    while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '.'))
        ++pos_;
    const std::string_view literal = text_.substr(start, pos_ - start);
    const std::string_view digits = text_.substr(first_digit, pos_ - first_digit);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), base == 16 ? IsHexDigit : IsDigit))
        Fail("invalid number " + std::string(literal));
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * base + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        if (value > Largest)
            Fail("the number " + std::string(literal) + " is too large");
    }
    token.integer = negative ? -value : value;
    token.text = std::string(text_.substr(start, pos_ - start));
    return token;
}

DesignToken DesignLexer::Text() {
    DesignToken token{DesignToken::Kind::String, {}, 0, line_};
    ++pos_;
    while (true) {
        if (pos_ >= text_.size() || text_[pos_] == '\n')
            Fail("the text is not closed by '\"'");
        const char c = text_[pos_++];
        if (c == '"')
            break;
        if (c != '\\') {
            token.text += c;
            continue;
        }
        const char escaped = pos_ < text_.size() ? text_[pos_++] : '\0';
        switch (escaped) {
        case '"':
        case '\\':
            token.text += escaped;
            break;
        case 'n':
            token.text += '\n';
            break;
        case 't':
            token.text += '\t';
            break;
        default:
            Fail(std::string("unknown escape \\") + escaped + " in a text");
        }
    }
    if (!IsValidUtf8(token.text))
        Fail("the text is not valid UTF-8");
    return token;
}

} // namespace forms
