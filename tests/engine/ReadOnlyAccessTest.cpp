#include "EngineFixture.h"
#include "PxWriter.h"
#include "Unprivileged.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tables::test::PxWriter;

namespace code = engine::code;
using engine::CursorHandle;
using engine::OpenMode;

using ReadOnlyAccessTest = EngineFixture;

// The access modes of this process's descriptors that lead to `path`.
std::vector<int> AccessModesOf(const std::string& path) {
    std::vector<int> modes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failure;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), failure);
        if (!failure && target == path) {
            const int flags = ::fcntl(std::atoi(entry.path().filename().c_str()), F_GETFL);
            modes.push_back(flags & O_ACCMODE);
        }
    }
    return modes;
}

// An inotify watch on one path, read without waiting.
class Watch {
public:
    Watch(const std::string& path, std::uint32_t events) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watch_ = ::inotify_add_watch(fd_, path.c_str(), events);
    }
    ~Watch() { ::close(fd_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool Active() const { return fd_ >= 0 && watch_ >= 0; }

    // The events that came since the watch began, as one mask.
    std::uint32_t Seen() const {
        alignas(inotify_event) char buffer[4096];
        std::uint32_t mask = 0;
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                mask |= event->mask;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return mask;
    }

private:
    int fd_;
    int watch_ = -1;
};

// A read-write request checks write access without a descriptor open for writing, so
// that watchers never see a table closed after writing, and nothing that locks out
// writers over a share holds the file.
TEST_F(ReadOnlyAccessTest, NoTableDescriptorIsOpenForWriting) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 10));
    const Watch watch(Data("TakipData.DB"), IN_CLOSE_WRITE | IN_MODIFY | IN_OPEN);
    ASSERT_TRUE(watch.Active());
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor, OpenMode::ReadWrite), code::Ok) << ErrorContexts();
    EXPECT_EQ(Count(cursor), 10);
    EXPECT_EQ(AccessModesOf(Data("TakipData.DB")), std::vector<int>{O_RDONLY});

    // The replacement that a count follows is opened for reading too.
    ASSERT_TRUE(PxWriter::Create(Data("new.tmp"), 4));
    ASSERT_EQ(std::rename(Data("new.tmp").c_str(), Data("TakipData.DB").c_str()), 0);
    EXPECT_EQ(Count(cursor), 4);
    EXPECT_EQ(AccessModesOf(Data("TakipData.DB")), std::vector<int>{O_RDONLY});
    ASSERT_EQ(engine_.CloseCursor(&cursor), code::Ok);
    const std::uint32_t seen = watch.Seen();
    EXPECT_NE(seen & IN_OPEN, 0u);
    EXPECT_EQ(seen & (IN_CLOSE_WRITE | IN_MODIFY), 0u);
}

// A table linked from elsewhere by an administrator opens and counts; the name is still
// a plain file name of the folder.
TEST_F(ReadOnlyAccessTest, ASymbolicLinkInTheFolderIsFollowed) {
    std::filesystem::create_directories(folder_ / "elsewhere");
    ASSERT_TRUE(PxWriter::Create(folder_ / "elsewhere/Real.DB", 6));
    ASSERT_EQ(::symlink((folder_ / "elsewhere/Real.DB").c_str(), Data("TakipData.DB").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere/Real.DB", Data("Relative.DB").c_str()), 0);
    for (const char* name : {"TakipData.DB", "takipdata.db", "Relative.DB"}) {
        CursorHandle cursor = CursorHandle::Null;
        ASSERT_EQ(Open(name, &cursor), code::Ok) << name << ": " << ErrorContexts();
        EXPECT_EQ(Count(cursor), 6) << name;
    }
    ASSERT_TRUE(PxWriter::Append(folder_ / "elsewhere/Real.DB", 2));
    CursorHandle cursor = CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    EXPECT_EQ(Count(cursor), 8);
}

// What the directory look-up saw decides: a FIFO or a device is refused without being
// opened, whether found by its name as written or without regard to case, directly or
// through a link.
TEST_F(ReadOnlyAccessTest, ANameThatIsNoRegularFileIsRefusedUnopened) {
    ASSERT_EQ(::mkfifo(Data("Pipe.DB").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", Data("Zero.DB").c_str()), 0);
    const Watch fifo(Data("Pipe.DB"), IN_OPEN);
    const Watch device("/dev/zero", IN_OPEN);
    ASSERT_TRUE(fifo.Active());
    for (const char* name : {"Pipe.DB", "PIPE.DB", "Zero.DB", "zero.db"}) {
        for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
            CursorHandle cursor = CursorHandle::Null;
            EXPECT_EQ(Open(name, &cursor, mode), code::TableUnreadable) << name;
            EXPECT_NE(ErrorContexts().find("not a regular file"), std::string::npos) << ErrorContexts();
        }
    }
    EXPECT_EQ(fifo.Seen() & IN_OPEN, 0u);
    if (device.Active()) {
        EXPECT_EQ(device.Seen() & IN_OPEN, 0u);
    }
    std::filesystem::create_directory(Data("Folder.DB"));
    CursorHandle cursor = CursorHandle::Null;
    EXPECT_EQ(Open("Folder.DB", &cursor), code::TableUnreadable);
    EXPECT_NE(ErrorContexts().find("a folder, not a file"), std::string::npos) << ErrorContexts();
}

// Permission bits that refuse writing, for a user whom they bind, still answer a
// read-write request with NoWriteAccess, so the read-only retry happens as before.
TEST_F(ReadOnlyAccessTest, AFileTheUserMayNotWriteAnswersNoWriteAccess) {
    ASSERT_TRUE(PxWriter::Create(Data("TakipData.DB"), 12));
    ASSERT_EQ(::chmod(Data("TakipData.DB").c_str(), 0444), 0);
    const std::optional<std::string> report = AsUnprivileged(folder_.Path(), [&]() -> std::string {
        StartInChild();
        CursorHandle cursor = CursorHandle::Null;
        if (const engine::Result code = Open("TakipData.DB", &cursor, OpenMode::ReadWrite);
            code != code::NoWriteAccess) {
            return "read-write open gave " + std::to_string(code);
        }
        if (Open("TakipData.DB", &cursor, OpenMode::ReadOnly) != code::Ok || CountBoth(cursor).exact != 12) {
            return "read-only open failed: " + ErrorContexts();
        }
        return {};
    });
    if (!report) {
        GTEST_SKIP() << NoUnprivilegedUser;
    }
    EXPECT_EQ(*report, "");
}

} // namespace
