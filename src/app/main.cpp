#include "Startup.h"
#include "engine/Engine.h"

// No command-line argument is read: only the program's name reaches Qt.
int main(int argc, char** argv) {
    // A database server is told the connections are VornChart's, whatever the file is called.
    return app::Run(argc > 0 ? argv[0] : nullptr, [] { return engine::CreateEngineFor("VornChart"); });
}
