#include "DesignValue.h"

#include "Exception.h"
#include "SameText.h"

#include <limits>

namespace forms {

DesignValue DesignValue::Integer(std::int64_t value, int line) {
    DesignValue v(Kind::Integer, line);
    v.integer_ = value;
    return v;
}

DesignValue DesignValue::String(std::string utf8, int line) {
    DesignValue v(Kind::String, line);
    v.text_ = std::move(utf8);
    return v;
}

DesignValue DesignValue::Identifier(std::string name, int line) {
    DesignValue v(Kind::Identifier, line);
    v.text_ = std::move(name);
    return v;
}

DesignValue DesignValue::Set(std::vector<std::string> members, int line) {
    DesignValue v(Kind::Set, line);
    v.members_ = std::move(members);
    return v;
}

void DesignValue::Fail(const std::string& text) const {
    throw EReadError::AtLine(line_, text);
}

void DesignValue::Expect(Kind kind, const char* what) const {
    if (kind_ != kind)
        Fail(std::string(what) + " expected, found " + Describe());
}

std::int32_t DesignValue::AsInteger() const {
    Expect(Kind::Integer, "a number");
    if (integer_ < std::numeric_limits<std::int32_t>::min() ||
        integer_ > std::numeric_limits<std::int32_t>::max())
        Fail("the number " + std::to_string(integer_) + " is out of range");
    return static_cast<std::int32_t>(integer_);
}

const std::string& DesignValue::AsString() const {
    Expect(Kind::String, "a quoted text");
    return text_;
}

bool DesignValue::AsBoolean() const {
    if (kind_ == Kind::Identifier && SameText(text_, "True"))
        return true;
    if (kind_ == Kind::Identifier && SameText(text_, "False"))
        return false;
    Fail("True or False expected, found " + Describe());
}

const std::string& DesignValue::AsIdentifier() const {
    Expect(Kind::Identifier, "a name");
    return text_;
}

const std::vector<std::string>& DesignValue::AsSet() const {
    Expect(Kind::Set, "a set in brackets");
    return members_;
}

std::string DesignValue::Describe() const {
    switch (kind_) {
    case Kind::Integer:
        return std::to_string(integer_);
    case Kind::String:
        return "\"" + text_ + "\"";
    case Kind::Identifier:
        return text_;
    case Kind::Set: {
        std::string out = "[";
        for (std::size_t i = 0; i < members_.size(); ++i)
            out += (i ? ", " : "") + members_[i];
        return out + "]";
    }
    }
    return {};
}

} // namespace forms
