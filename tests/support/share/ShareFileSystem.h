#pragma once

#define FUSE_USE_VERSION 35
#include "ShareSettings.h"

#include <fuse.h>

namespace testshare {

// The test share's file system: every operation passes through to a real folder (the
// server's side of the share), after the settings have counted, held or failed it. The
// kernel caches what it answers as the settings' cache mode says, so that the share
// behaves like a network client's mount of that folder.
class ShareFileSystem {
public:
    // `folder` is a descriptor of the folder below, which this keeps open.
    ShareFileSystem(int folder, ShareSettings& settings) : folder_(folder), settings_(settings) {}

    // The operations, for fuse_new; each call finds this object as the file system's data.
    static const fuse_operations& Operations();

    int Folder() const { return folder_; }
    ShareSettings& Settings() { return settings_; }

    // Counts and holds an operation (ShareSettings::Enter), then brings the kernel's
    // cache timeouts in line with the settings, for the answer this operation gives.
    int Enter(Operation operation);

    // Called by the file system's start, with the configuration its answers read.
    void Started(fuse_config* config) { config_ = config; }

private:
    int folder_;
    ShareSettings& settings_;
    fuse_config* config_ = nullptr;
};

} // namespace testshare
