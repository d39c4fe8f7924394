#pragma once

#include <iosfwd>
#include <string_view>

namespace dbengine {

// "config": which alias file is in use and why, every file the engine looks for in
// order with what put it there and whether it exists, where set, unset and remove
// write, and how many aliases the file in use holds. Returns 0, or 1 when the file in
// use cannot be read or parsed, which it then reports as list does.
class ConfigReport {
public:
    ConfigReport(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int Print();

    // What makes an alias file where there is none.
    static constexpr std::string_view MakeOne =
        "make one with: dbengine set Vorn2002 TYPE=STANDARD PATH=/folder/of/the/tables";

private:
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace dbengine
