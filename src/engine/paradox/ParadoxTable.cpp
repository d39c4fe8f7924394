#include "ParadoxTable.h"

#include "paradox/DatabaseDirectory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// How often the exact look reads a header that fails a check before it gives up.
constexpr int MaxHeaderReads = 4;

} // namespace

ParadoxTable::ParadoxTable(std::shared_ptr<DatabaseDirectory> directory, std::string table_name,
                           std::string file_name, TableFile file)
    : directory_(std::move(directory)), table_name_(std::move(table_name)), file_name_(std::move(file_name)),
      file_(std::move(file)) {}

bool ParadoxTable::Local() const {
    return directory_->Local() && file_.ReadPath() == HeaderReader::Path::PageCache;
}

void ParadoxTable::KeepPlain(Result code, std::int32_t count, const ErrorStack& errors) {
    plain_code_ = code;
    plain_count_ = count;
    if (code != code::Ok) {
        plain_errors_.Replace(errors);
    }
}

Result ParadoxTable::PlainOfLook(ErrorStack& errors, std::int32_t* count) const {
    if (plain_code_ == code::Ok) {
        *count = plain_count_;
        return code::Ok;
    }
    errors.Replace(plain_errors_);
    return plain_code_;
}

Result ParadoxTable::Look(bool exact, const PasswordList* passwords, ErrorStack& errors,
                          std::int32_t* count) {
    // A replacement that the caller never checked (its answer came too late to be taken)
    // is looked for afresh.
    replacement_ = TableFile();
    TableFile* file = nullptr;
    std::uint64_t file_size = 0;
    bool reopened = false;
    if (const Result result = Follow(passwords, errors, &file, &file_size, &reopened); result != code::Ok) {
        if (exact) {
            KeepPlain(result, -1, errors);
        }
        return result;
    }
    if (reopened && !exact) {
        // Opening the replacement has just read and checked its header.
        *count = file->Header().RecordCount();
        return code::Ok;
    }
    return ReadCount(*file, exact, file_size, errors, count);
}

Result ParadoxTable::CheckReplacement(const PasswordList& passwords, Result looked, ErrorStack& errors,
                                      TableFile* let_go) {
    if (replacement_.Unlocks(passwords)) {
        *let_go = std::move(file_);
        file_ = std::move(replacement_);
        return looked;
    }
    *let_go = std::move(replacement_);
    const Result refused = errors.Raise(code::PasswordRequired, 0, directory_->PathOf(file_name_));
    KeepPlain(refused, -1, errors);
    return refused;
}

Result ParadoxTable::Follow(const PasswordList* passwords, ErrorStack& errors, TableFile** file,
                            std::uint64_t* file_size, bool* reopened) {
    DatabaseDirectory& directory = *directory_;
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
            return error == ENOENT ? errors.Raise(code::TableGone, error, directory.PathOf(file_name_))
                                   : errors.RaiseSystem(code::TableGone, error, directory.PathOf(file_name_));
        }
        file_name_ = std::move(found);
    }
    if (file_.IsSameFile(info)) {
        // The descriptor would go on reading a file whose read permission was taken
        // away; the count follows what the caller may read now, as a new open would.
        if (::faccessat(directory.Fd(), file_name_.c_str(), R_OK, AT_EACCESS) != 0) {
            return errors.RaiseSystem(code::TableUnreadable, errno, directory.PathOf(file_name_));
        }
        *file = &file_;
        *file_size = static_cast<std::uint64_t>(info.st_size);
        return code::Ok;
    }
    // Another program replaced the file (it wrote a new one and renamed it over the
    // old, or deleted and created it). Counting reads only, so the new file is opened
    // read-only whatever the cursor's mode.
    TableFile replacement;
    if (const Result result = replacement.Open(directory, file_name_, info.st_mode & S_IFMT,
                                               OpenMode::ReadOnly, passwords, errors);
        result != code::Ok) {
        return result;
    }
    if (passwords == nullptr && replacement.Header().IsProtected()) {
        replacement_ = std::move(replacement);
        *file = &replacement_;
    } else {
        file_ = std::move(replacement);
        *file = &file_;
    }
    *file_size = static_cast<std::uint64_t>(info.st_size);
    *reopened = true;
    return code::Ok;
}

Result ParadoxTable::ReadCount(TableFile& file, bool exact, std::uint64_t file_size, ErrorStack& errors,
                               std::int32_t* count) {
    std::array<std::uint8_t, ParadoxHeader::ReadSize> bytes{};
    std::array<std::uint8_t, ParadoxHeader::ReadSize> previous{};
    std::size_t size = 0;
    std::size_t previous_size = 0;
    std::uint64_t previous_file_size = 0;
    ParadoxHeader header;
    ParadoxHeader::Check check;
    // The plain count of these reads: the last header that passed the checks of its own.
    std::int32_t plain = -1;
    bool plain_read = false;
    const int reads = exact ? MaxHeaderReads : 1;
    for (int read = 0; read < reads; ++read) {
        int error = 0;
        if (!file.ReadHeader(bytes, &size, &error)) {
            const Result failed =
                errors.RaiseSystem(code::TableUnreadable, error, directory_->PathOf(file_name_));
            if (exact) {
                KeepPlain(plain_read ? code::Ok : failed, plain, errors);
            }
            return failed;
        }
        check = header.Decode(std::span(bytes.data(), size));
        if (check && exact) {
            plain = header.RecordCount();
            plain_read = true;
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
        if (int ignored = 0; file.FreshSize(&fresh_size, &ignored)) {
            file_size = fresh_size;
        }
    }
    errors.Raise(check.code, 0, directory_->PathOf(file_name_));
    const Result failed = errors.Add(check.code, 0, check.reason);
    if (exact) {
        KeepPlain(plain_read ? code::Ok : failed, plain, errors);
    }
    return failed;
}

} // namespace engine
