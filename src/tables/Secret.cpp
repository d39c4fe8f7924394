#include "Secret.h"

#include <QByteArray>
#include <QString>

namespace tables {

namespace {

// Volatile stores so that the compiler cannot drop the writes to memory about to be freed.
void Zero(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace

void Secret::Assign(std::string_view text) {
    Wipe(text_);
    text_.assign(text);
}

void Secret::AssignUtf8(Secret& secret, const QString& text) {
    QByteArray bytes = text.toUtf8();
    secret.Assign(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    Wipe(bytes);
}

void Secret::Wipe(std::string& text) {
    // The whole capacity, so that text left over from a longer earlier value goes too.
    text.resize(text.capacity());
    Zero(text.data(), text.size());
    text.clear();
}

void Secret::Wipe(QByteArray& bytes) {
    if (!bytes.isDetached()) {
        bytes.clear();
        return;
    }
    Zero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

} // namespace tables
