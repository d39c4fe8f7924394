#pragma once

#include <memory>
#include <string>

namespace engine {

// A shared library taken at run time instead of linked, so that only a program that
// needs it pays for loading it and the libraries it brings. Its symbols stay to itself
// (RTLD_LOCAL); it is closed when destroyed.
class SharedLibrary {
public:
    // The library of that file name, or null with the loader's reason in `why`.
    static std::unique_ptr<SharedLibrary> Open(const char* file, std::string* why);

    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Resolves the function `name` into `field`; false, with the reason in `why`, when
    // the library has no such function.
    template <class Function> bool Resolve(const char* name, Function* field, std::string* why) const {
        *field = reinterpret_cast<Function>(Symbol(name));
        if (*field == nullptr) {
            *why = std::string("it has no function ") + name;
            return false;
        }
        return true;
    }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* Symbol(const char* name) const;

    void* handle_;
};

} // namespace engine
