#pragma once

#include <string>
#include <string_view>

class QByteArray;
class QString;

namespace tables {

// A password held only as long as it is needed. Its buffer is overwritten when it is
// replaced or destroyed, so the text does not linger in freed memory. Never log it.
class Secret {
public:
    Secret() = default;
    ~Secret() { Wipe(text_); }

    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    void Assign(std::string_view text);

    std::string_view View() const { return text_; }

    // The UTF-8 form of `text`, with the intermediate buffer wiped.
    static void AssignUtf8(Secret& secret, const QString& text);

    // Overwrites every byte the buffer holds, then empties it.
    static void Wipe(std::string& text);
    static void Wipe(QByteArray& bytes);

private:
    std::string text_;
};

} // namespace tables
