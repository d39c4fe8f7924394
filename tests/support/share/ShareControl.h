#pragma once

#include <functional>
#include <string>
#include <thread>

namespace testshare {

// The test's line to a running helper (the test share, the SMB share): a Unix socket on
// which each connection sends one command line and gets one answer line, "ok ..." or
// "error ...". The test share's commands (ShareSettings::Obey):
//
//   ping                         ok
//   cache kept|uncached|none     how the kernel may cache later answers and opens
//   locks advisory|mandatory [MS]  whether a read of a range another process locked fails,
//                                after MS of retrying it while the lock is there (0)
//   delay MS                     every operation waits MS first (0: no delay)
//   block                        every operation waits from now on, until release (or
//                                until the kernel interrupts it: its caller was killed)
//   release                      lets the held operations go on
//   waiting                      ok N: how many operations are held at this moment
//   fail MS | fail off           every operation fails with EIO after MS, or no more
//   count                        ok getattr=N read=N ... total=N since the last reset
//   reset                        the counts start again from 0
class ShareControl {
public:
    using Handler = std::function<std::string(const std::string&)>;

    // `handler` answers each command line, on the control's own thread.
    explicit ShareControl(Handler handler) : handler_(std::move(handler)) {}
    ~ShareControl();
    ShareControl(const ShareControl&) = delete;
    ShareControl& operator=(const ShareControl&) = delete;

    // Listens on `path`. False, with errno set, when the socket cannot be made.
    bool Listen(const std::string& path);
    // Stops listening and removes the socket.
    void Close();

    // Sends one command to the share listening on `path` and gives its answer line; an
    // answer beginning with "error" when the share cannot be reached.
    static std::string Tell(const std::string& path, const std::string& command);

private:
    void Serve();

    Handler handler_;
    int listener_ = -1;
    std::string path_;
    std::thread thread_;
};

} // namespace testshare
