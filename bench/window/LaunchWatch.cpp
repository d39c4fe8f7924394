// vorn-launch-watch: measures how long a program takes from launch to a visible window.
//
// It starts the program itself, so the clock starts at the fork, and watches the X server
// for the first window of that process to be mapped (the window manager has placed it)
// and then for the first drawing into it (the program has painted its content), which is
// the moment a user sees the window. The window is told apart by its _NET_WM_PID; the
// drawing is seen through the DAMAGE extension, which reports every change to a window's
// pixels. Both times are printed in milliseconds with the program's pid. The timer then
// stays the program's parent, so that the caller can measure it and end it: a TERM or INT
// to the timer is passed on, and the timer exits once the program has.
//
// Usage: vorn-launch-watch TIMEOUT_S PROGRAM [ARG...]
// Prints: PID MAP_MS PAINT_MS

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool OwnedBy(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pid_atom, pid_t pid) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return false;
    }
    return *static_cast<std::uint32_t*>(xcb_get_property_value(reply.get())) ==
           static_cast<std::uint32_t>(pid);
}

// Passes a stop signal on to the program and returns once it has ended.
int WaitFor(pid_t pid, const sigset_t& signals) {
    for (;;) {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal != SIGCHLD) {
            kill(pid, signal);
        }
        int status = 0;
        if (waitpid(pid, &status, signal == SIGCHLD ? WNOHANG : 0) == pid) {
            return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: vorn-launch-watch TIMEOUT_S PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    const double timeout_ms = std::atof(argv[1]) * 1000.0;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fputs("vorn-launch-watch: cannot connect to the X server\n", stderr);
        return 1;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fputs("vorn-launch-watch: the X server has no DAMAGE extension\n", stderr);
        return 1;
    }
    free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
    const xcb_atom_t pid_atom = Atom(x, "_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const std::uint32_t root_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &root_mask);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

    // The signals are taken synchronously with sigwait below; the program gets them unblocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGCHLD);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals, &previous);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        execvp(argv[2], argv + 2);
        std::perror("vorn-launch-watch: exec");
        _exit(127);
    }
    if (pid < 0) {
        std::perror("vorn-launch-watch: fork");
        return 1;
    }

    // Every new top-level window is watched for its own mapping and drawing, since the
    // window manager reparents it into a frame before it maps it.
    std::set<xcb_window_t> watched;
    xcb_window_t window = XCB_WINDOW_NONE;
    double map_ms = -1;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (MsSince(start) < timeout_ms) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            if (xcb_connection_has_error(x)) {
                break;
            }
            poll(&fd, 1, 10);
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root && !created->override_redirect) {
                const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(x, created->window, XCB_CW_EVENT_MASK, &mask);
                xcb_damage_create(x, xcb_generate_id(x), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                watched.insert(created->window);
                xcb_flush(x);
            }
        } else if (type == XCB_MAP_NOTIFY && window == XCB_WINDOW_NONE) {
            const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (watched.count(mapped->window) && OwnedBy(x, mapped->window, pid_atom, pid)) {
                map_ms = MsSince(start);
                window = mapped->window;
            }
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY && window != XCB_WINDOW_NONE) {
            const auto* drawn = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (drawn->drawable == window) {
                std::printf("%d %.1f %.1f\n", pid, map_ms, MsSince(start));
                std::fflush(stdout);
                std::free(event);
                xcb_disconnect(x);
                return WaitFor(pid, signals);
            }
        }
        std::free(event);
    }
    std::fprintf(stderr, "vorn-launch-watch: no window of pid %d was drawn within %s s\n", pid, argv[1]);
    kill(pid, SIGTERM);
    return 1;
}
