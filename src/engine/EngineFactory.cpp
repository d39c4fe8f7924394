#include "EngineCore.h"

namespace engine {

std::unique_ptr<Engine> CreateEngineWith(const EngineOptions& options) {
    return std::make_unique<EngineCore>(DriverRegistry::Builtin(), options);
}

std::unique_ptr<Engine> CreateEngine() {
    return CreateEngineWith(EngineOptions{});
}

std::unique_ptr<Engine> CreateEngineFor(std::string_view client_name) {
    EngineOptions options;
    options.client_name = std::string(client_name);
    return CreateEngineWith(options);
}

} // namespace engine
