#include "DesignParser.h"

#include "Exception.h"
#include "SameText.h"

#include <algorithm>

namespace forms {

using Kind = DesignToken::Kind;

DesignObject DesignParser::Parse(std::string_view text) {
    DesignParser parser(text);
    if (parser.token_.kind == Kind::End)
        parser.Fail("the design is empty");
    DesignObject root = parser.Object();
    if (parser.token_.kind != Kind::End)
        parser.Fail("the design goes on after the end of " + root.name + ", at " + parser.token_.Describe());
    return root;
}

DesignParser::DesignParser(std::string_view text) : lexer_(text) {
    Advance();
}

void DesignParser::Advance() {
    token_ = lexer_.Next();
}

void DesignParser::Fail(const std::string& text) const {
    throw EReadError::AtLine(token_.line, text);
}

bool DesignParser::AtKeyword(std::string_view keyword) const {
    return token_.kind == Kind::Identifier && SameText(token_.text, keyword);
}

std::string DesignParser::ExpectIdentifier(const char* what) {
    if (token_.kind != Kind::Identifier || token_.text.find('.') != std::string::npos || AtKeyword("end") ||
        AtKeyword("object"))
        Fail(std::string(what) + " expected, found " + token_.Describe());
    std::string text = std::move(token_.text);
    Advance();
    return text;
}

void DesignParser::Expect(Kind kind, const char* what) {
    if (token_.kind != kind)
        Fail(std::string(what) + " expected, found " + token_.Describe());
    Advance();
}

DesignObject DesignParser::Object() {
    DesignObject object;
    object.line = token_.line;
    if (!AtKeyword("object"))
        Fail("'object' expected, found " + token_.Describe());
    Advance();
    object.name = ExpectIdentifier("a component name");
    Expect(Kind::Colon, "':' after the component name");
    object.class_name = ExpectIdentifier("a class name");

    while (!AtKeyword("end")) {
        if (token_.kind == Kind::End)
            Fail("'end' of " + object.name + " (line " + std::to_string(object.line) + ") is missing");
        if (AtKeyword("object")) {
            if (nesting_ == MaxNesting)
                Fail("objects nested more than " + std::to_string(MaxNesting) + " deep");
            ++nesting_;
            object.children.push_back(Object());
            --nesting_;
            continue;
        }
        if (token_.kind != Kind::Identifier)
            Fail("a property name, 'object' or 'end' expected, found " + token_.Describe());
        if (!object.children.empty())
            Fail("the property " + token_.text + " of " + object.name + " comes after its nested objects");
        const int line = token_.line;
        std::string name = std::move(token_.text);
        Advance();
        if (std::any_of(object.properties.begin(), object.properties.end(),
                        [&](const DesignProperty& p) { return SameText(p.name, name); }))
            throw EReadError::AtLine(line, "the property " + name + " of " + object.name + " is given twice");
        Expect(Kind::Equals, "'=' after the property name");
        if (token_.line != line)
            throw EReadError::AtLine(line, "the value of " + name + " is missing");
        DesignValue value = Value(name);
        object.properties.push_back({std::move(name), std::move(value)});
    }
    Advance();
    return object;
}

DesignValue DesignParser::Value(const std::string& property) {
    const int line = token_.line;
    switch (token_.kind) {
    case Kind::Integer: {
        const std::int64_t value = token_.integer;
        Advance();
        return DesignValue::Integer(value, line);
    }
    case Kind::String: {
        std::string text = std::move(token_.text);
        Advance();
        return DesignValue::String(std::move(text), line);
    }
    case Kind::Identifier:
        if (!SameText(token_.text, "end") && !SameText(token_.text, "object")) {
            std::string name = ExpectIdentifier("a name");
            return DesignValue::Identifier(std::move(name), line);
        }
        break;
    case Kind::OpenBracket: {
        Advance();
        std::vector<std::string> members;
        if (token_.kind != Kind::CloseBracket) {
            members.push_back(ExpectIdentifier("a set member"));
            while (token_.kind == Kind::Comma) {
                Advance();
                members.push_back(ExpectIdentifier("a set member"));
            }
        }
        Expect(Kind::CloseBracket, "',' or ']' in a set");
        return DesignValue::Set(std::move(members), line);
    }
    default:
        break;
    }
    Fail("a value for " + property + " expected, found " + token_.Describe());
}

} // namespace forms
