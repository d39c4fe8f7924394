#include "SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const char* file, std::string* why) {
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        *why = reason != nullptr ? reason : std::string(file) + ": cannot be loaded";
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() {
    ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

} // namespace engine
