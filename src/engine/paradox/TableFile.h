#pragma once

#include "Engine.h"
#include "base/UniqueFd.h"
#include "paradox/HeaderReader.h"
#include "paradox/ParadoxHeader.h"

#include <array>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace engine {

class DatabaseDirectory;
class ErrorStack;
class PasswordList;

// One open Paradox table file. It is only ever read, and opened for reading only: the
// engine writes no byte to a table, and takes no lock, so other programs go on
// writing as they please. Its header is read as the file holds it at that moment, also
// on a share whose client caches it (see HeaderReader).
class TableFile {
public:
    // Opens `file_name` in `directory` and checks it as a usable data table: a regular
    // file whose header passes every check of its own fields and, when protected, one
    // that a session password opens; with no `passwords` (the open runs where the
    // session's passwords may not be read), that check is left to the caller, through
    // Unlocks. Whether the file holds the blocks its header names
    // is left to the exact count (a share's client may report a size from before the
    // table grew). `type` is the kind of file the directory
    // look-up saw (S_IFMT bits, 0 when unknown); anything but a regular file is refused
    // before it is opened. ReadWrite asks whether the caller may write the file, without
    // opening it for writing. Ok; NoWriteAccess (ReadWrite refused); TableNotFound;
    // TableUnreadable; CorruptHeader; NotATable; UnknownVersion; PasswordRequired.
    Result Open(const DatabaseDirectory& directory, const std::string& file_name, mode_t type, OpenMode mode,
                const PasswordList* passwords, ErrorStack& errors);

    // Whether the table is not protected, or one of `passwords` opens it.
    bool Unlocks(const PasswordList& passwords) const;

    // Reads the header anew with one read, around a share's cache. Returns false with
    // `error` set when the read itself fails; `bytes` then holds nothing.
    bool ReadHeader(std::array<std::uint8_t, ParadoxHeader::ReadSize>& bytes, std::size_t* size, int* error);

    // The file's size as its server has it now. False with `error` set on failure.
    bool FreshSize(std::uint64_t* size, int* error) const {
        return HeaderReader::FreshSize(fd_.Get(), size, error);
    }

    // Whether the file that a stat of its name found is still this one.
    bool IsSameFile(const struct stat& info) const { return info.st_dev == device_ && info.st_ino == inode_; }

    int Fd() const { return fd_.Get(); }
    bool IsOpen() const { return static_cast<bool>(fd_); }
    const ParadoxHeader& Header() const { return header_; }
    HeaderReader::Path ReadPath() const { return reader_.Route(); }

private:
    base::UniqueFd fd_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    ParadoxHeader header_;
    HeaderReader reader_;
};

} // namespace engine
