#include "PxTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// pxlib's header declares its functions without C linkage of its own.
extern "C" {
#include <paradox.h>
}

namespace demo {

namespace {

// Field layout of every demo table; the offsets follow from the sizes.
constexpr int SequenceSize = 4;
constexpr int TimestampSize = 19;
constexpr int ValueSize = 4;
constexpr int SequenceOffset = 0;
constexpr int TimestampOffset = SequenceOffset + SequenceSize;
constexpr int ValueOffset = TimestampOffset + TimestampSize;
constexpr int RecordSize = ValueOffset + ValueSize;

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

} // namespace

void PxTable::Deleter::operator()(px_doc* doc) const {
    PX_close(doc);
    PX_delete(doc);
}

void PxTable::OnPxError(px_doc*, int type, const char* message, void* self) {
    auto* table = static_cast<PxTable*>(self);
    if (type == PX_Warning) {
        std::fprintf(stderr, "pxlib warning on %s: %s\n", Quoted(table->file_).c_str(), message);
        return;
    }
    table->error_ = message != nullptr ? message : "unknown pxlib error";
}

void PxTable::Fail(const std::string& what) const {
    std::string message = what + " " + Quoted(file_);
    if (!error_.empty()) {
        message += ": " + error_;
    }
    throw TableError(message);
}

void PxTable::Create(const std::filesystem::path& file) {
    // O_EXCL makes the refusal to overwrite race-free: an existing table is never touched.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw TableError("cannot create " + Quoted(file) + ": " + std::strerror(errno));
    }
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (stream == nullptr) {
        int saved = errno;
        ::close(fd);
        std::filesystem::remove(file);
        throw TableError("cannot create " + Quoted(file) + ": " + std::strerror(saved));
    }

    std::string error;
    auto handler = [](px_doc*, int type, const char* message, void* data) {
        if (type != PX_Warning) {
            *static_cast<std::string*>(data) = message != nullptr ? message : "unknown pxlib error";
        }
    };
    px_doc* doc = PX_new3(handler, nullptr, nullptr, nullptr, &error);
    if (doc == nullptr) {
        std::fclose(stream);
        std::filesystem::remove(file);
        throw TableError("cannot create " + Quoted(file) + ": out of memory");
    }

    // pxlib takes the field array and the names over and frees them with its own allocator.
    struct FieldDef {
        const char* name;
        char type;
        int size;
    };
    const FieldDef defs[] = {
        {"SiraNo", pxfLong, SequenceSize}, {"Zaman", pxfAlpha, TimestampSize}, {"Deger", pxfLong, ValueSize}};
    constexpr int FieldCount = sizeof defs / sizeof defs[0];
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * FieldCount, "demo fields"));
    for (int i = 0; i < FieldCount; ++i) {
        fields[i].px_fname = PX_strdup(doc, defs[i].name);
        fields[i].px_ftype = defs[i].type;
        fields[i].px_flen = defs[i].size;
        fields[i].px_fdc = 0;
    }

    int result = PX_create_fp(doc, fields, FieldCount, stream, pxfFileTypNonIndexDB);
    if (result == 0) {
        std::string name = file.stem().string();
        PX_set_tablename(doc, name.c_str());
    }
    PX_close(doc);
    PX_delete(doc);
    bool flushed = std::fclose(stream) == 0;
    if (result != 0 || !flushed) {
        std::filesystem::remove(file);
        throw TableError("cannot create " + Quoted(file) + ": " + (error.empty() ? "write failed" : error));
    }
}

PxTable::PxTable(const std::filesystem::path& file) : file_(file) {
    px_doc* doc = PX_new3(&PxTable::OnPxError, nullptr, nullptr, nullptr, this);
    if (doc == nullptr) {
        Fail("out of memory opening");
    }
    if (PX_open_file(doc, file.c_str()) != 0) {
        PX_delete(doc);
        Fail("cannot open");
    }
    doc_.reset(doc);
    if (PX_get_recordsize(doc) != RecordSize || PX_get_num_fields(doc) != 3) {
        Fail("not a demo table:");
    }
}

PxTable::~PxTable() = default;

std::int32_t PxTable::Count() const {
    return PX_get_num_records(doc_.get());
}

void PxTable::Append(const DemoRecord& record) {
    std::vector<char> data(RecordSize, 0);
    PX_put_data_long(doc_.get(), data.data() + SequenceOffset, SequenceSize, record.sequence);
    std::string text = record.timestamp.substr(0, TimestampSize);
    PX_put_data_alpha(doc_.get(), data.data() + TimestampOffset, TimestampSize, text.data());
    PX_put_data_long(doc_.get(), data.data() + ValueOffset, ValueSize, record.value);
    if (PX_put_record(doc_.get(), data.data()) < 0) {
        Fail("cannot append to");
    }
}

DemoRecord PxTable::Read(std::int32_t index) const {
    std::vector<char> data(RecordSize, 0);
    if (PX_get_record(doc_.get(), index, data.data()) == nullptr) {
        Fail("cannot read record " + std::to_string(index) + " of");
    }
    DemoRecord record;
    long number = 0;
    if (PX_get_data_long(doc_.get(), data.data() + SequenceOffset, SequenceSize, &number) > 0) {
        record.sequence = static_cast<std::int32_t>(number);
    }
    char* text = nullptr;
    if (PX_get_data_alpha(doc_.get(), data.data() + TimestampOffset, TimestampSize, &text) > 0 && text) {
        record.timestamp = text;
        doc_->free(doc_.get(), text);
    }
    if (PX_get_data_long(doc_.get(), data.data() + ValueOffset, ValueSize, &number) > 0) {
        record.value = static_cast<std::int32_t>(number);
    }
    return record;
}

void PxTable::Close() {
    // pxlib's close reports no result, so a failed write shows up only as a handler call.
    error_.clear();
    doc_.reset();
    if (!error_.empty()) {
        Fail("cannot close");
    }
}

} // namespace demo
