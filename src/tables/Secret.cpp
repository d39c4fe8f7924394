#include "Secret.h"

#include <QByteArray>
#include <QLineEdit>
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

void Secret::OverwriteEdit(QLineEdit& edit) {
    // One character at a time: replacing a single character keeps the text in its
    // buffer, while replacing or removing all of it at once lets Qt swap the buffer
    // for an empty one and free the old one as it is.
    const QString filler(1, QChar(u'\0'));
    const qsizetype length = edit.text().size();
    for (qsizetype i = 0; i < length; ++i) {
        edit.setSelection(static_cast<int>(i), 1);
        edit.insert(filler);
    }
}

void Secret::WipeEdit(QLineEdit& edit) {
    OverwriteEdit(edit);
    // Unlike clear(), setText forgets the undo history, which holds the characters
    // the edits above removed.
    edit.setText(QString());
}

} // namespace tables
