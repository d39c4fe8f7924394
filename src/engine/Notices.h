#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What an engine says that fails nothing (EngineOptions::notices), each text once: a
// driver says it on whichever thread meets it, however often it meets it, and the
// program hears it once, whatever thread the saying came from.
class Notices {
public:
    using Sink = std::function<void(std::string_view text)>;

    // Texts beyond this many are no longer told apart, and are not said: a notice is one
    // of a driver's few fixed sentences, never a server's words.
    static constexpr std::size_t MaxTexts = 32;

    // Says through `sink`; an empty one writes "`name`: text" and a line break to
    // standard error in one write, so that lines of several threads never mix.
    Notices(Sink sink, std::string name);

    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;

    // From any thread; the sink is called with the lock held, so one call at a time.
    void Say(std::string_view text) noexcept;

private:
    Sink sink_;
    const std::string name_;
    std::mutex mutex_;
    std::vector<std::string> said_;
};

} // namespace engine
