#include "PlatformGuard.h"

#include "DisplayCheck.h"

#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace {

// A message with copies of its context's texts, which Qt's own need not outlive the call.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

std::mutex held_mutex;
std::vector<HeldMessage> held;
// Standard error as it was, while its descriptor takes what is written to it into a file
// of memory of its own (`taken`); -1 when it could not be taken.
int real_stderr = -1;
int taken = -1;

const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// What was written straight to standard error since the guard began.
std::string Taken() {
    std::string text;
    if (taken < 0)
        return text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(taken, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

void WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt gives up here and would abort next; the process ends with the reason instead.
        std::string said = Taken();
        {
            const std::lock_guard lock(held_mutex);
            for (const HeldMessage& message : held)
                said += message.text.toStdString() + "\n";
        }
        WriteAll(real_stderr >= 0 ? real_stderr : STDERR_FILENO, DisplayProblem(said) + "\n");
        _exit(1);
    }
    const std::lock_guard lock(held_mutex);
    held.push_back({type, context.file ? context.file : "", context.line,
                    context.function ? context.function : "", context.category ? context.category : "",
                    text});
}

} // namespace

PlatformGuard::PlatformGuard() : previous_(qInstallMessageHandler(&Hold)) {
    // Libraries below Qt, such as libwayland, write to the descriptor itself.
    std::fflush(stderr);
    taken = memfd_create("vornchart-platform", MFD_CLOEXEC);
    real_stderr = taken >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    if (real_stderr < 0 || dup2(taken, STDERR_FILENO) < 0) {
        if (real_stderr >= 0)
            close(real_stderr);
        if (taken >= 0)
            close(taken);
        real_stderr = taken = -1;
    }
}

PlatformGuard::~PlatformGuard() {
    qInstallMessageHandler(previous_);
    if (taken >= 0) {
        std::fflush(stderr);
        dup2(real_stderr, STDERR_FILENO);
        const std::string text = Taken();
        close(real_stderr);
        close(taken);
        real_stderr = taken = -1;
        WriteAll(STDERR_FILENO, text);
    }
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(held_mutex);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(OrNull(message.file), message.line, OrNull(message.function),
                                         OrNull(message.category));
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace app
