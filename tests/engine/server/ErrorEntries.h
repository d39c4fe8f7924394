#pragma once

#include "ErrorStack.h"

#include <string>
#include <string_view>

// Every entry of the failure on `errors`, each followed by `end`, for tests that check
// what a failure says.
inline std::string ErrorEntries(const engine::ErrorStack& errors, std::string_view end = "\n") {
    std::string text;
    for (int i = 1; errors.Entry(i) != nullptr; ++i) {
        text += errors.Entry(i)->context;
        text += end;
    }
    return text;
}
