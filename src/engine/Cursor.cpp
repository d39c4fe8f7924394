#include "Cursor.h"

#include "Database.h"
#include "ErrorStack.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace engine {

namespace {

// How often the exact count reads a header that fails a check before it gives up.
constexpr int MaxHeaderReads = 4;

} // namespace

Cursor::Cursor(CursorHandle handle, Database* database, std::string tableName, std::string fileName,
               TableFile file)
    : handle_(handle), database_(database), tableName_(std::move(tableName)), fileName_(std::move(fileName)),
      file_(std::move(file)) {}

Result Cursor::Count(bool exact, const PasswordList& passwords, ErrorStack& errors, std::int32_t* count) {
    std::uint64_t fileSize = 0;
    bool reopened = false;
    if (const Result result = Follow(passwords, errors, &fileSize, &reopened); result != code::Ok) {
        return result;
    }
    if (reopened) {
        // Opening the replacement has just read and fully checked its header.
        *count = file_.Header().RecordCount();
        return code::Ok;
    }
    return ReadCount(exact, fileSize, errors, count);
}

Result Cursor::Follow(const PasswordList& passwords, ErrorStack& errors, std::uint64_t* fileSize,
                      bool* reopened) {
    const DatabaseDirectory& directory = database_->Directory();
    struct stat info {};
    if (::fstatat(directory.Fd(), fileName_.c_str(), &info, 0) != 0) {
        const int error = errno;
        // The writer may have put the table back under another case of its name.
        std::string found;
        ErrorStack ignored;
        if (error != ENOENT || directory.FindTable(tableName_, &found, ignored) != code::Ok ||
            ::fstatat(directory.Fd(), found.c_str(), &info, 0) != 0) {
            return errors.Raise(code::TableGone, error, directory.PathOf(fileName_));
        }
        fileName_ = std::move(found);
    }
    if (file_.IsSameFile(info)) {
        *fileSize = static_cast<std::uint64_t>(info.st_size);
        return code::Ok;
    }
    // Another program replaced the file (it wrote a new one and renamed it over the
    // old, or deleted and created it). Counting reads only, so the new file is opened
    // read-only whatever the cursor's mode.
    TableFile replacement;
    if (const Result result = replacement.Open(directory, fileName_, OpenMode::ReadOnly, passwords, errors);
        result != code::Ok) {
        return result;
    }
    file_ = std::move(replacement);
    *reopened = true;
    return code::Ok;
}

Result Cursor::ReadCount(bool exact, std::uint64_t fileSize, ErrorStack& errors, std::int32_t* count) {
    std::array<std::uint8_t, ParadoxHeader::ReadSize> bytes{};
    std::array<std::uint8_t, ParadoxHeader::ReadSize> previous{};
    std::size_t size = 0;
    std::size_t previousSize = 0;
    std::uint64_t previousFileSize = 0;
    ParadoxHeader header;
    ParadoxHeader::Check check;
    const int reads = exact ? MaxHeaderReads : 1;
    for (int read = 0; read < reads; ++read) {
        int error = 0;
        if (!file_.ReadHeader(bytes, &size, &error)) {
            return errors.Raise(code::TableUnreadable, error, database_->Directory().PathOf(fileName_));
        }
        check = header.Decode(std::span(bytes.data(), size));
        if (check && exact) {
            check = header.CheckFileSize(fileSize);
        }
        if (check) {
            *count = header.RecordCount();
            return code::Ok;
        }
        // A writer may have been caught half-way through rewriting the header, or
        // between growing the file and naming the new block in the header. A failure
        // that two reads in a row agree on is the table's real state.
        const bool settled =
            read > 0 && size == previousSize && fileSize == previousFileSize &&
            std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), previous.begin());
        if (settled) {
            break;
        }
        previous = bytes;
        previousSize = size;
        previousFileSize = fileSize;
        struct stat info {};
        if (::fstat(file_.Fd(), &info) == 0) {
            fileSize = static_cast<std::uint64_t>(info.st_size);
        }
    }
    errors.Raise(check.code, 0, database_->Directory().PathOf(fileName_));
    return errors.Add(check.code, 0, check.reason);
}

} // namespace engine
