#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace forms {

// One property value as a design gives it, with the line it stands on. The As*
// accessors throw EReadError naming the line when the value is of another kind.
class DesignValue {
public:
    enum class Kind { Integer, String, Identifier, Set };

    static DesignValue Integer(std::int64_t value, int line);
    static DesignValue String(std::string utf8, int line);
    static DesignValue Identifier(std::string name, int line);
    static DesignValue Set(std::vector<std::string> members, int line);

    Kind GetKind() const { return kind_; }
    int Line() const { return line_; }

    // A signed 32-bit number; larger numbers are refused.
    std::int32_t AsInteger() const;
    const std::string& AsString() const;
    // The identifiers True or False, in any case.
    bool AsBoolean() const;
    const std::string& AsIdentifier() const;
    const std::vector<std::string>& AsSet() const;

    // How the value reads in a message: 12, "text", clRed, [a, b].
    std::string Describe() const;

    // An error about this value: "Line N: text".
    [[noreturn]] void Fail(const std::string& text) const;

private:
    DesignValue(Kind kind, int line) : kind_(kind), line_(line) {}
    void Expect(Kind kind, const char* what) const;

    Kind kind_;
    int line_;
    std::int64_t integer_ = 0;
    std::string text_;
    std::vector<std::string> members_;
};

} // namespace forms
