#include "PlatformGuard.h"

#include "DisplayCheck.h"

#include <QString>
#include <cstdio>
#include <mutex>
#include <string>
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

const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt gives up here and would abort next; the process ends with the reason instead.
        const std::string line = DisplayProblem() + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        _exit(1);
    }
    const std::lock_guard lock(held_mutex);
    held.push_back({type, context.file ? context.file : "", context.line,
                    context.function ? context.function : "", context.category ? context.category : "",
                    text});
}

} // namespace

PlatformGuard::PlatformGuard() : previous_(qInstallMessageHandler(&Hold)) {}

PlatformGuard::~PlatformGuard() {
    qInstallMessageHandler(previous_);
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
