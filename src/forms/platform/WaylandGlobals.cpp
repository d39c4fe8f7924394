#include "WaylandGlobals.h"

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

namespace forms {

namespace {

// The parts of libwayland-client the look needs, found in the library that Qt's plugin
// loaded; the program itself does not link it, so that it starts without it on X11. The
// header's declarations give each function its type.
struct Client {
    decltype(&wl_display_create_queue) create_queue = nullptr;
    decltype(&wl_event_queue_destroy) destroy_queue = nullptr;
    decltype(&wl_proxy_create_wrapper) create_wrapper = nullptr;
    decltype(&wl_proxy_wrapper_destroy) destroy_wrapper = nullptr;
    decltype(&wl_proxy_set_queue) set_queue = nullptr;
    decltype(&wl_proxy_marshal_constructor) marshal_constructor = nullptr;
    decltype(&wl_proxy_add_listener) add_listener = nullptr;
    decltype(&wl_proxy_destroy) destroy_proxy = nullptr;
    decltype(&wl_display_get_fd) get_fd = nullptr;
    decltype(&wl_display_flush) flush = nullptr;
    decltype(&wl_display_prepare_read_queue) prepare_read_queue = nullptr;
    decltype(&wl_display_cancel_read) cancel_read = nullptr;
    decltype(&wl_display_read_events) read_events = nullptr;
    decltype(&wl_display_dispatch_queue_pending) dispatch_queue_pending = nullptr;
    const wl_interface* registry_interface = nullptr;
    const wl_interface* callback_interface = nullptr;

    // Null members when the library is not loaded or lacks one of them.
    static Client Loaded() {
        Client client;
        void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return client;
        const auto find = [library](auto& member, const char* name) {
            member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(dlsym(library, name));
        };
        find(client.create_queue, "wl_display_create_queue");
        find(client.destroy_queue, "wl_event_queue_destroy");
        find(client.create_wrapper, "wl_proxy_create_wrapper");
        find(client.destroy_wrapper, "wl_proxy_wrapper_destroy");
        find(client.set_queue, "wl_proxy_set_queue");
        find(client.marshal_constructor, "wl_proxy_marshal_constructor");
        find(client.add_listener, "wl_proxy_add_listener");
        find(client.destroy_proxy, "wl_proxy_destroy");
        find(client.get_fd, "wl_display_get_fd");
        find(client.flush, "wl_display_flush");
        find(client.prepare_read_queue, "wl_display_prepare_read_queue");
        find(client.cancel_read, "wl_display_cancel_read");
        find(client.read_events, "wl_display_read_events");
        find(client.dispatch_queue_pending, "wl_display_dispatch_queue_pending");
        find(client.registry_interface, "wl_registry_interface");
        find(client.callback_interface, "wl_callback_interface");
        // Qt's plugin holds the library for as long as the application lives.
        dlclose(library);
        return client;
    }

    bool Whole() const {
        return create_queue && destroy_queue && create_wrapper && destroy_wrapper && set_queue &&
               marshal_constructor && add_listener && destroy_proxy && get_fd && flush &&
               prepare_read_queue && cancel_read && read_events && dispatch_queue_pending &&
               registry_interface && callback_interface;
    }
};

// What the compositor has told so far.
struct Listing {
    std::vector<std::string> names;
    bool done = false;
};

void Global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (interface)
        static_cast<Listing*>(data)->names.emplace_back(interface);
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

void Done(void* data, wl_callback*, std::uint32_t) {
    static_cast<Listing*>(data)->done = true;
}

constexpr wl_registry_listener RegistryListener{&Global, &GlobalRemoved};
constexpr wl_callback_listener DoneListener{&Done};

// The objects of one look, released in reverse order of their making.
class Look {
public:
    Look(const Client& client, wl_display* display) : client_(client), display_(display) {}
    ~Look() {
        if (done_)
            client_.destroy_proxy(done_);
        if (registry_)
            client_.destroy_proxy(registry_);
        if (wrapper_)
            client_.destroy_wrapper(wrapper_);
        if (queue_)
            client_.destroy_queue(queue_);
    }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;

    // Sends the requests: the registry, then a sync whose answer follows the registry's
    // whole list, both answered on the look's own queue.
    bool Ask(Listing& listing) {
        queue_ = client_.create_queue(display_);
        if (!queue_)
            return false;
        wrapper_ = static_cast<wl_proxy*>(client_.create_wrapper(display_));
        if (!wrapper_)
            return false;
        client_.set_queue(wrapper_, queue_);
        registry_ = client_.marshal_constructor(wrapper_, WL_DISPLAY_GET_REGISTRY, client_.registry_interface,
                                                nullptr);
        if (!registry_)
            return false;
        client_.add_listener(
            registry_,
            reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&RegistryListener)),
            &listing);
        done_ = client_.marshal_constructor(wrapper_, WL_DISPLAY_SYNC, client_.callback_interface, nullptr);
        if (!done_)
            return false;
        client_.add_listener(
            done_, reinterpret_cast<void (**)(void)>(const_cast<wl_callback_listener*>(&DoneListener)),
            &listing);
        return true;
    }

    // Reads and dispatches the look's queue until the sync is answered or `deadline`
    // passes. Another thread (Qt's) reads the same connection: libwayland has every reader
    // announce its read first, and whichever reads hands each queue its events.
    bool Await(const Listing& listing, std::chrono::steady_clock::time_point deadline) {
        const int fd = client_.get_fd(display_);
        for (;;) {
            if (client_.dispatch_queue_pending(display_, queue_) < 0)
                return false;
            if (listing.done)
                return true;
            if (client_.prepare_read_queue(display_, queue_) != 0)
                continue;
            // A full socket is flushed by Qt's thread as it reads; the requests wait there.
            client_.flush(display_);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{fd, POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) {
                client_.cancel_read(display_);
                continue;
            }
            if (ready <= 0) {
                client_.cancel_read(display_);
                return false;
            }
            if (client_.read_events(display_) != 0)
                return false;
        }
    }

private:
    const Client& client_;
    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_proxy* wrapper_ = nullptr;
    wl_proxy* registry_ = nullptr;
    wl_proxy* done_ = nullptr;
};

} // namespace

WaylandGlobals WaylandGlobals::Read(std::chrono::milliseconds bound) {
    WaylandGlobals globals;
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return globals;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    const Client client = Client::Loaded();
    if (!display || !client.Whole())
        return globals;
    Listing listing;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    {
        Look look(client, display);
        globals.complete_ = look.Ask(listing) && look.Await(listing, deadline);
    }
    globals.names_ = std::move(listing.names);
    return globals;
}

bool WaylandGlobals::QtDrawsFrames(std::chrono::milliseconds bound) {
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    if (qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") != 0)
        return false;
    // Qt takes the first shell of the list it is given that the compositor has; only the
    // xdg shell's windows get Qt's frames.
    const QString shells = qEnvironmentVariable("QT_WAYLAND_SHELL_INTEGRATION");
    if (!shells.isEmpty() && shells.section(QLatin1Char(';'), 0, 0) != QLatin1String("xdg-shell"))
        return false;
    const WaylandGlobals globals = Read(bound);
    return globals.Complete() && globals.Offers("xdg_wm_base") &&
           !globals.Offers("zxdg_decoration_manager_v1");
}

bool WaylandGlobals::Offers(std::string_view interface) const {
    return std::find(names_.begin(), names_.end(), interface) != names_.end();
}

} // namespace forms
