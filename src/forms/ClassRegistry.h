#pragma once

#include <string_view>

namespace forms {

struct ClassInfo;

// The classes a design can create, by name. The forms layer's own classes are known
// from the start; other layers register theirs explicitly before a design names them.
class ClassRegistry {
public:
    // Registering the same class again is harmless; another class of a name already
    // taken is refused with an Exception.
    static void Register(const ClassInfo& info);
    // The class of that name (compared without regard to case), or null.
    static const ClassInfo* Find(std::string_view name);
};

} // namespace forms
