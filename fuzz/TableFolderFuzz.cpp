#include "Driver.h"
#include "FuzzChecks.h"
#include "PasswordList.h"
#include "paradox/FolderWorkers.h"
#include "paradox/ParadoxDatabase.h"
#include "work/WaitBudget.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzcheck::Bytes;
using fuzzcheck::Require;
using fuzzcheck::RequireCleanStack;

// The folder of this run's tables, made once and emptied for every input.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "table-folder-fuzz-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void Empty(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
}

// A name that can be a file of the folder: no separator, no zero byte, not "." or "..".
std::string FileName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    return name.empty() || name == "." || name == ".." ? "_" + name : name;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Both counts of an open table; `exists` when the folder still holds its file.
void RequireCounts(engine::DriverCursor& cursor, engine::ErrorStack& errors, bool exists) {
    std::int32_t exact = -1;
    const engine::Result exact_code = cursor.GetExactRecordCount(&exact);
    if (exact_code != engine::code::Ok) {
        RequireCleanStack(errors);
    }
    std::int32_t plain = -1;
    const engine::Result plain_code = cursor.GetRecordCount(&plain);
    if (plain_code != engine::code::Ok) {
        RequireCleanStack(errors);
    }
    if (!exists) {
        Require(exact_code != engine::code::Ok && plain_code != engine::code::Ok);
        return;
    }
    // The exact count checks all that the plain one does, and more.
    if (exact_code == engine::code::Ok) {
        Require(exact >= 0 && plain_code == engine::code::Ok && plain == exact);
    }
    if (plain_code == engine::code::Ok) {
        Require(plain >= 0);
    }
}

} // namespace

// Builds a folder of up to three files of any names and contents, as a damaged disk or
// another program may leave it, opens one table of it by a name of any bytes, and counts
// it; then replaces every file with other bytes and counts again, then removes them all
// and counts once more. This reaches what the header target does not: the folder's
// look-up without regard to case, the checks of a table's name, the open of the file and
// its password check, and a count that follows a replaced or vanished file. Besides the
// sanitizers' checks it holds the driver to its promises: a failure leaves no cursor and
// an error stack that is bounded and safe to show, file names from the folder included;
// a count is never negative; an exact count agrees with the plain one; a table whose file
// is gone never counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const unsigned flags = bytes.Next();
    const std::filesystem::path& folder = Folder();
    Empty(folder);
    for (unsigned file = 0; file < (flags >> 1U) % 4; ++file) {
        const std::string name = FileName(bytes.Short(24));
        Write(folder / name, bytes.Block(8192));
    }
    const std::string table = bytes.Short(32);
    const std::string password = bytes.Short(32);
    const std::string replacement = bytes.Block(8192);

    engine::ErrorStack errors;
    engine::PasswordList passwords;
    if (!password.empty()) {
        passwords.Add(password);
    }
    engine::WaitBudget waits{std::chrono::milliseconds(0)};
    const engine::DriverContext context{errors, passwords, "table_folder_fuzz", {waits}};
    engine::FolderWorkers workers(std::chrono::milliseconds(0));
    std::unique_ptr<engine::DriverDatabase> database;
    Require(engine::ParadoxDatabase::Open(context, workers, folder.string(), &database) == engine::code::Ok);
    const engine::TableRequest request{table, (flags & 1U) != 0 ? engine::OpenMode::ReadOnly
                                                                : engine::OpenMode::ReadWrite};
    std::unique_ptr<engine::DriverCursor> cursor;
    if (database->OpenTable(request, &cursor) != engine::code::Ok) {
        Require(cursor == nullptr);
        RequireCleanStack(errors);
        return 0;
    }
    Require(cursor != nullptr);
    RequireCounts(*cursor, errors, true);

    // Another program writes new files and renames them over the old ones.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    for (const std::filesystem::path& file : files) {
        const std::filesystem::path written = folder / ".replacement";
        Write(written, replacement);
        std::filesystem::rename(written, file);
    }
    RequireCounts(*cursor, errors, true);

    Empty(folder);
    RequireCounts(*cursor, errors, false);
    return 0;
}
