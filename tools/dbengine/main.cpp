#include "CommandLine.h"
#include "ToolCommands.h"

#include <iostream>
#include <new>

// dbengine: the database engine's administration tool. It lists, shows, sets and
// removes aliases, and counts the records of tables as the monitor would. Running out
// of memory ends any command with a message and exit code 1, never with an abort.
int main(int argc, char** argv) {
    try {
        const dbengine::CommandLine line(dbengine::ToolCommands::All(), DBENGINE_VERSION);
        return line.Run(argc, argv, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "dbengine: out of memory\n";
        return 1;
    }
}
