#pragma once

#include "base/UniqueFd.h"

#include <string>
#include <sys/stat.h>

namespace engine {

// One edit of a configuration file, from reading it to replacing it. Begin takes an
// advisory lock that every edit takes, on the folder that holds the file (a lock on the
// file itself would not serialise edits, since each edit replaces the file by a rename),
// and holds it until the writer goes, so that edits made side by side run one after the
// other and none is lost. Readers take no lock: they see the old file or the new one.
//
// Write replaces the file in one step: the new text goes to a temporary file in the
// same folder, which gets the old file's owner, group and mode and is then renamed over
// it. A file with more than one hard link is not edited, since the rename would split
// the links and rewriting it in place could leave it half written. Every failed step
// fails the edit with the system's reason, also when only making the rename durable
// failed.
class ConfigFileWriter {
public:
    // Follows `path` through symbolic links to the file they name (which need not exist
    // yet), creates its folder when needed, waits for the lock, and checks that the file
    // may be edited: the caller may write it, and it has one link. Returns false with a
    // message in `error`.
    bool Begin(const std::string& path, std::string* error);

    // The file that the edit reads and replaces, after following links.
    const std::string& Target() const { return target_; }

    // Replaces the file with `text`. Only after a successful Begin.
    bool Write(const std::string& text, std::string* error) const;

private:
    // The file's state now: whether the caller may edit it, and if it exists its owner,
    // group and mode in `info`. Returns false with a message when it may not be edited.
    bool CheckEditable(struct stat* info, bool* exists, std::string* error) const;

    std::string target_;
    base::UniqueFd folder_; // locked while the writer lives
};

} // namespace engine
