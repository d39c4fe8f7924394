/*
 * Creates and extends tables by building 24-byte records in memory and passing them to pxlib.
 * Create and Append differ in how they open the document, then share Fill for the records and
 * Finish for the release. Failures travel as return values, not exceptions.
 */
#include "PxWriter.h"

#include <cstring>
// pxlib's header does not declare C linkage itself.
extern "C" {
#include <paradox.h>
}

namespace tables::test {

namespace {

// Given to pxlib as its error handler so that nothing is printed; callers go by the return codes
// instead.
void IgnoreErrors(pxdoc_t*, int, const char*, void*) {}

pxdoc_t* NewDocument() {
    // A static local is initialised once, so PX_boot runs before the first document and not again.
    static const bool booted = (PX_boot(), true);
    (void)booted;
    return PX_new2(IgnoreErrors, nullptr, nullptr, nullptr);
}

// Numbers continue after `first`: with first 85 and records 2, the Ids are 86 and 87.
bool Fill(pxdoc_t* doc, int first, int records) {
    char record[24];
    char name[] = "record";
    for (int i = 0; i < records; ++i) {
        // The buffer is reused, and zeroing it also pads the name to its 20 bytes.
        std::memset(record, 0, sizeof record);
        PX_put_data_long(doc, record, 4, first + i + 1);
        PX_put_data_alpha(doc, record + 4, 20, name);
        if (PX_put_record(doc, record) < 0)
            return false;
    }
    return true;
}

// Passes `ok` through, so a caller can release the document and return its outcome in one step.
bool Finish(pxdoc_t* doc, bool ok) {
    PX_close(doc);
    PX_delete(doc);
    return ok;
}

} // namespace

bool PxWriter::Create(const std::string& path, int records, const Options& options) {
    pxdoc_t* doc = NewDocument();
    // pxlib owns the field list once the file is created.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
    // The lengths 4 and 20 must match the offsets and sizes that Fill writes.
    fields[0] = pxfield_t{PX_strdup(doc, "Id"), pxfLong, 4, 0};
    fields[1] = pxfield_t{PX_strdup(doc, "Name"), pxfAlpha, 20, 0};
    if (PX_create_file(doc, fields, 2, path.c_str(), pxfFileTypNonIndexDB) < 0) {
        PX_delete(doc);
        return false;
    }
    // The level and the password are set after the file is created but before the first record is
    // written.
    doc->px_head->px_fileversion = options.level;
    if (!options.password.empty() && PX_set_parameter(doc, "password", options.password.c_str()) < 0)
        return Finish(doc, false);
    return Finish(doc, Fill(doc, 0, records));
}

bool PxWriter::Append(const std::string& path, int records) {
    pxdoc_t* doc = NewDocument();
    if (PX_open_file(doc, path.c_str()) < 0) {
        PX_delete(doc);
        return false;
    }
    // The present record count becomes `first`: appending 5 to a table of 10 gives Ids 11 to 15.
    return Finish(doc, Fill(doc, PX_get_num_records(doc), records));
}

} // namespace tables::test
