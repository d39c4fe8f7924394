#pragma once

#include <string>
#include <string_view>

class QByteArray;
class QLineEdit;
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

    // Replaces the text of `edit` with as many filler characters, written into the
    // buffer where the typed characters lie, unless something else shares that buffer.
    // Its text is not empty meanwhile, so the edit's signals fire for each character.
    static void OverwriteEdit(QLineEdit& edit);
    // Overwrites the text of `edit` as above, then empties the edit and its undo
    // history. What Qt keeps is beyond reach of its interface: the undo history's
    // storage, which holds each typed character and which Qt empties without
    // overwriting; the smaller buffers the text outgrew while it was typed; and
    // characters edited away from the front, since Qt may move the text's start
    // forward rather than the text. All are freed by Qt without being wiped.
    static void WipeEdit(QLineEdit& edit);

private:
    std::string text_;
};

} // namespace tables
