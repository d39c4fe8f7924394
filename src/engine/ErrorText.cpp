#include "Engine.h"

namespace engine {

namespace {

const CodeEntry* Entry(Result code) {
    for (const CodeEntry& entry : ResultCodes) {
        if (entry.value == code) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

std::string_view ErrorText(Result result) {
    const CodeEntry* entry = Entry(result);
    return entry != nullptr ? entry->text : std::string_view();
}

std::string_view ErrorName(Result code) {
    const CodeEntry* entry = Entry(code);
    return entry != nullptr ? entry->name : std::string_view();
}

} // namespace engine
