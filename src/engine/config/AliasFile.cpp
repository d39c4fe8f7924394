#include "AliasFile.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "base/SystemError.h"
#include "base/TextFile.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFileWriter.h"
#include "config/ConfigLocation.h"
#include "config/ConfigStore.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace engine {

namespace {

// The failure that reading left on the stack, in words: the code's text and then each
// entry's context, the file first; the system's reason follows the file as "FILE:
// REASON", a line as "FILE; line N: FAULT".
std::string StackText(Result code, const ErrorStack& errors) {
    std::string text(ErrorText(code));
    for (int i = 1; const ErrorEntry* entry = errors.Entry(i); ++i) {
        text += (i == 1 ? " (" : entry->native_code != 0 ? ": " : "; ") + entry->context;
    }
    return errors.Entry(1) != nullptr ? text + ")" : text;
}

// Runs one step of the file's handling; running out of memory fails it like any other
// failure. The message fits in a string's own small buffer, so setting it cannot fail.
template <class Step> bool Guarded(std::string* error, Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
        return false;
    }
}

} // namespace

std::vector<AliasFile::Place> AliasFile::SearchOrder() {
    std::vector<Place> places;
    for (ConfigLocation::Candidate& candidate : ConfigLocation::Search()) {
        Place place{std::move(candidate.path), std::move(candidate.origin)};
        struct stat info {};
        if (::stat(place.path.c_str(), &info) == 0) {
            place.exists = true;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            place.error = errno;
        }
        places.push_back(std::move(place));
    }
    return places;
}

std::string AliasFile::UserFile() {
    return ConfigLocation::UserFile();
}

AliasFile::AliasFile() : document_(std::make_unique<ConfigDocument>()) {}

// Defined here because destroying the owned objects needs their complete types, which this file
// includes.
AliasFile::~AliasFile() = default;

bool AliasFile::Load(std::string* error) {
    return Guarded(error, [&] { return LoadConfiguration(error); });
}

bool AliasFile::LoadForEditing(std::string* error) {
    return Guarded(error, [&] { return LoadUserFile(error); });
}

bool AliasFile::Save(std::string* error) const {
    return Guarded(error, [&] { return SaveUserFile(error); });
}

bool AliasFile::LoadConfiguration(std::string* error) {
    path_ = ConfigStore::Locate();
    read_from_.clear();
    *document_ = ConfigDocument{};
    if (path_.empty()) {
        return true;
    }
    ErrorStack errors;
    bool found = false;
    if (const Result result = ConfigStore::Read(path_, document_.get(), &found, errors); result != code::Ok) {
        *error = StackText(result, errors);
        return false;
    }
    if (found) {
        read_from_ = path_;
    }
    return true;
}

bool AliasFile::LoadUserFile(std::string* error) {
    path_ = ConfigLocation::UserFile();
    read_from_.clear();
    *document_ = ConfigDocument{};
    writer_.reset();
    if (path_.empty()) {
        *error = "no place for the configuration: set DBENGINE_CONFIG, XDG_CONFIG_HOME or HOME";
        return false;
    }
    auto writer = std::make_unique<ConfigFileWriter>();
    if (!writer->Begin(path_, error)) {
        return false;
    }
    std::string source = writer->Target();
    std::string text;
    int failure = 0;
    base::TextFile::Status status = base::TextFile::Read(source, &text, &failure);
    if (status == base::TextFile::Status::Missing) {
        for (const std::string& candidate : ConfigLocation::Candidates()) {
            status = base::TextFile::Read(candidate, &text, &failure);
            if (status != base::TextFile::Status::Missing) {
                source = candidate;
                break;
            }
        }
    }
    if (status == base::TextFile::Status::Failed) {
        *error = "cannot read " + source + ": " + base::SystemError::Text(failure);
        return false;
    }
    ConfigDocument::ParseError parse_error;
    if (!document_->Parse(text, &parse_error)) {
        *error = source + ":" + std::to_string(parse_error.line) + ": " + parse_error.message +
                 "; the file is left as it is";
        return false;
    }
    if (status == base::TextFile::Status::Read) {
        read_from_ = source;
    }
    writer_ = std::move(writer);
    return true;
}

std::vector<AliasDescription> AliasFile::Aliases() const {
    return document_->Aliases();
}

// Returns the first alias whose name matches with ASCII case ignored, so "Sales" finds "SALES".
std::optional<AliasDescription> AliasFile::Find(std::string_view name) const {
    for (AliasDescription& alias : document_->Aliases()) {
        if (TextCase::Equal(alias.name, name)) {
            return std::move(alias);
        }
    }
    return std::nullopt;
}

// Does not call the IsValid functions below itself, and the change reaches the file only through
// Save.
void AliasFile::Set(std::string_view alias, std::string_view key, std::string_view value) {
    document_->Set(alias, key, value);
}

bool AliasFile::Remove(std::string_view alias) {
    return document_->Remove(alias);
}

bool AliasFile::Unset(std::string_view alias, std::string_view key) {
    return document_->Unset(alias, key);
}

bool AliasFile::SaveUserFile(std::string* error) const {
    // Without this test, saving after a plain or failed load could replace the user's file with
    // contents that were not read from it.
    if (!writer_) {
        *error = "the configuration was not read for editing";
        return false;
    }
    return writer_->Write(document_->Text(), error);
}

bool AliasFile::IsValidAliasName(std::string_view name) {
    return ConfigDocument::IsValidAliasName(name);
}

bool AliasFile::IsValidKey(std::string_view key) {
    return ConfigDocument::IsValidKey(key);
}

bool AliasFile::IsValidValue(std::string_view value) {
    return ConfigDocument::IsValidValue(value);
}

} // namespace engine
