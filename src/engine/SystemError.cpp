#include "SystemError.h"

#include <cstring>

namespace engine {

std::string SystemErrorText(int number) {
    char buffer[256];
    // GNU's strerror_r returns its text, which may or may not be in `buffer`.
    return ::strerror_r(number, buffer, sizeof buffer);
}

} // namespace engine
