#pragma once

#include <string>

namespace engine {

// The system's words for an errno value, as strerror gives them but safe to call from
// any thread (strerror may share one buffer between threads).
std::string SystemErrorText(int number);

} // namespace engine
