#include "ConfigReport.h"

#include "base/SystemError.h"
#include "engine/AliasFile.h"

#include <ostream>

namespace dbengine {

namespace {

// The place that is in use: the first that exists or cannot even be looked at.
const engine::AliasFile::Place* InUse(const std::vector<engine::AliasFile::Place>& places) {
    for (const engine::AliasFile::Place& place : places) {
        if (place.exists || place.error != 0) {
            return &place;
        }
    }
    return nullptr;
}

std::string StateOf(const engine::AliasFile::Place& place) {
    if (place.error != 0) {
        return "cannot be looked at: " + base::SystemError::Text(place.error);
    }
    return place.exists ? "exists" : "missing";
}

} // namespace

int ConfigReport::Print() {
    const std::vector<engine::AliasFile::Place> places = engine::AliasFile::SearchOrder();
    const engine::AliasFile::Place* in_use = InUse(places);
    out_ << "alias file: " << (in_use != nullptr ? in_use->path : "none") << '\n';
    if (in_use == nullptr) {
        out_ << "why: none of the files looked for exists\n";
    } else if (in_use->error != 0) {
        out_ << "why: " << in_use->origin << "; it cannot be looked at, and no file after it is read\n";
    } else {
        out_ << "why: " << in_use->origin << "; the first file looked for that exists\n";
    }
    out_ << "looked for, in this order:\n";
    for (const engine::AliasFile::Place& place : places) {
        out_ << "  " << place.path << " (" << place.origin << "): " << StateOf(place) << '\n';
    }
    const std::string user_file = engine::AliasFile::UserFile();
    out_ << "changes go to: "
         << (user_file.empty() ? "nowhere, until DBENGINE_CONFIG, XDG_CONFIG_HOME or HOME is set" : user_file)
         << '\n';
    if (in_use == nullptr) {
        out_ << MakeOne << '\n';
        return 0;
    }
    engine::AliasFile file;
    std::string error;
    if (!file.Load(&error)) {
        err_ << "dbengine: " << error << '\n';
        return 1;
    }
    out_ << "aliases: " << file.Aliases().size() << '\n';
    return 0;
}

} // namespace dbengine
