#include "Startup.h"
#include "engine/Engine.h"

// No command-line argument is read: only the program's name reaches Qt.
int main(int argc, char** argv) {
    return app::Run(argc > 0 ? argv[0] : nullptr, engine::CreateEngine);
}
