#include "ParadoxCursor.h"

#include "ErrorStack.h"
#include "paradox/ParadoxDatabase.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// How often the exact count reads a header that fails a check before it gives up.
constexpr int MaxHeaderReads = 4;

} // namespace

ParadoxCursor::ParadoxCursor(const DriverContext& context, ParadoxDatabase* database, std::string table_name,
                             std::string file_name, TableFile file)
    : context_(context), database_(database), table_name_(std::move(table_name)),
      file_name_(std::move(file_name)), file_(std::move(file)) {}

Result ParadoxCursor::Count(bool exact, std::int32_t* count) {
    std::uint64_t file_size = 0;
    bool reopened = false;
    if (const Result result = Follow(&file_size, &reopened); result != code::Ok) {
        return result;
    }
    if (reopened && !exact) {
        // Opening the replacement has just read and checked its header.
        *count = file_.Header().RecordCount();
        return code::Ok;
    }
    return ReadCount(exact, file_size, count);
}

Result ParadoxCursor::Follow(std::uint64_t* file_size, bool* reopened) {
    DatabaseDirectory& directory = database_->Directory();
    struct stat info {};
    if (::fstatat(directory.Fd(), file_name_.c_str(), &info, 0) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            // The folder itself may have been removed and made anew under its path.
            directory.Reopen();
        }
        // The writer may have put the table back under another case of its name.
        std::string found;
        mode_t type = 0;
        ErrorStack ignored;
        if (error != ENOENT || directory.FindTable(table_name_, &found, &type, ignored) != code::Ok ||
            ::fstatat(directory.Fd(), found.c_str(), &info, 0) != 0) {
            // A name that is gone needs no more words; any other failure says why.
            return error == ENOENT
                       ? context_.errors.Raise(code::TableGone, error, directory.PathOf(file_name_))
                       : context_.errors.RaiseSystem(code::TableGone, error, directory.PathOf(file_name_));
        }
        file_name_ = std::move(found);
    }
    if (file_.IsSameFile(info)) {
        // The descriptor would go on reading a file whose read permission was taken
        // away; the count follows what the caller may read now, as a new open would.
        if (::faccessat(directory.Fd(), file_name_.c_str(), R_OK, AT_EACCESS) != 0) {
            return context_.errors.RaiseSystem(code::TableUnreadable, errno, directory.PathOf(file_name_));
        }
        *file_size = static_cast<std::uint64_t>(info.st_size);
        return code::Ok;
    }
    // Another program replaced the file (it wrote a new one and renamed it over the
    // old, or deleted and created it). Counting reads only, so the new file is opened
    // read-only whatever the cursor's mode.
    TableFile replacement;
    if (const Result result = replacement.Open(directory, file_name_, info.st_mode & S_IFMT,
                                               OpenMode::ReadOnly, context_.passwords, context_.errors);
        result != code::Ok) {
        return result;
    }
    file_ = std::move(replacement);
    *file_size = static_cast<std::uint64_t>(info.st_size);
    *reopened = true;
    return code::Ok;
}

Result ParadoxCursor::ReadCount(bool exact, std::uint64_t file_size, std::int32_t* count) {
    std::array<std::uint8_t, ParadoxHeader::ReadSize> bytes{};
    std::array<std::uint8_t, ParadoxHeader::ReadSize> previous{};
    std::size_t size = 0;
    std::size_t previous_size = 0;
    std::uint64_t previous_file_size = 0;
    ParadoxHeader header;
    ParadoxHeader::Check check;
    const int reads = exact ? MaxHeaderReads : 1;
    for (int read = 0; read < reads; ++read) {
        int error = 0;
        if (!file_.ReadHeader(bytes, &size, &error)) {
            return context_.errors.RaiseSystem(code::TableUnreadable, error,
                                               database_->Directory().PathOf(file_name_));
        }
        check = header.Decode(std::span(bytes.data(), size));
        if (check && exact) {
            check = header.CheckFileSize(file_size);
        }
        if (check) {
            *count = header.RecordCount();
            return code::Ok;
        }
        // A writer may have been caught half-way through rewriting the header, or
        // between growing the file and naming the new block in the header. A failure
        // that two reads in a row agree on is the table's real state.
        const bool settled =
            read > 0 && size == previous_size && file_size == previous_file_size &&
            std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), previous.begin());
        if (settled) {
            break;
        }
        previous = bytes;
        previous_size = size;
        previous_file_size = file_size;
        // The size came from a look-up by name, which a share's client may answer from
        // its cache: the server's own is asked for before the header is read again.
        std::uint64_t fresh_size = 0;
        if (int ignored = 0; file_.FreshSize(&fresh_size, &ignored)) {
            file_size = fresh_size;
        }
    }
    context_.errors.Raise(check.code, 0, database_->Directory().PathOf(file_name_));
    return context_.errors.Add(check.code, 0, check.reason);
}

} // namespace engine
