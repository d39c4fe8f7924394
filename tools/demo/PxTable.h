#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

struct px_doc;

namespace demo {

// A failure of pxlib or of the file system, with a message that names the file.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record of a demo table: a running number, the time it was written as text,
// and a value that the writer makes up.
struct DemoRecord {
    std::int32_t sequence = 0;
    std::string timestamp;
    std::int32_t value = 0;
};

// One Paradox table file written through pxlib, the way an unrelated program would
// write it. Every instance holds the file open only for its own lifetime, so that
// each burst of appends ends with pxlib's close, which leaves header and blocks on
// disk in a consistent state for readers.
class PxTable {
public:
    // Creates an empty, unkeyed table with the fields "SiraNo" (long), "Zaman"
    // (19 characters of text) and "Deger" (long). Refuses to replace an existing file.
    static void Create(const std::filesystem::path& file);

    // Opens an existing table for reading and appending.
    explicit PxTable(const std::filesystem::path& file);
    ~PxTable();

    PxTable(const PxTable&) = delete;
    PxTable& operator=(const PxTable&) = delete;

    // The number of records as pxlib knows it.
    std::int32_t Count() const;

    // Appends one record at the end of the table.
    void Append(const DemoRecord& record);

    // Reads record `index` (from 0) back.
    DemoRecord Read(std::int32_t index) const;

    // Closes the file, writing everything pxlib still holds, and reports a failure
    // that the destructor would have to swallow.
    void Close();

private:
    struct Deleter {
        void operator()(px_doc* doc) const;
    };

    std::filesystem::path file_;
    std::string error_;
    std::unique_ptr<px_doc, Deleter> doc_;

    [[noreturn]] void Fail(const std::string& what) const;
    static void OnPxError(px_doc* doc, int type, const char* message, void* self);
};

} // namespace demo
