#include "Engine.h"

namespace engine {

std::string_view ErrorText(Result result) {
    for (const CodeEntry& entry : ResultCodes) {
        if (entry.value == result) {
            return entry.text;
        }
    }
    return {};
}

} // namespace engine
