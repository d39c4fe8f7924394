#include "Startup.h"
#include "engine/ParadoxEngine.h"

// No command-line argument is read: only the program's name reaches Qt.
int main(int argc, char** argv) {
    return app::Run(argc > 0 ? argv[0] : nullptr, [] { return std::make_unique<engine::ParadoxEngine>(); });
}
