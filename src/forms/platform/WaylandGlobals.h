#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// The global interfaces that the Wayland compositor of Qt's connection offers, as its
// registry lists them. Qt keeps its own list private, so the list is asked for anew: on
// Qt's connection, through the libwayland-client that Qt's plugin loaded, and on an event
// queue of its own, so that nothing of Qt's is dispatched meanwhile and Qt's thread that
// reads the connection goes on as before.
class WaylandGlobals {
public:
    // Asks the compositor and waits at most `bound` for the whole list. Off Wayland, where
    // libwayland or Qt's display cannot be had, or when the compositor does not answer in
    // time, the list is incomplete and may be empty.
    static WaylandGlobals Read(std::chrono::milliseconds bound);

    // Whether Qt draws the frames of its windows on the platform in use: natively on a
    // Wayland compositor of the xdg shell that offers no frames of its own (no
    // zxdg_decoration_manager_v1), unless the user turned Qt's frames off. A compositor
    // that does not answer within `bound` is taken to draw its own.
    static bool QtDrawsFrames(std::chrono::milliseconds bound);

    bool Complete() const { return complete_; }
    bool Offers(std::string_view interface) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
    bool complete_ = false;
};

} // namespace forms
