#include "ErrorText.h"

#include <QChar>
#include <QString>

namespace forms {

char32_t LastCharacterCode(std::string_view utf8) {
    // Qt's decoder puts U+FFFD in place of a malformed sequence, so a text that ends
    // in one ends in U+FFFD.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() > 1 && text[text.size() - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[text.size() - 2], last);
    return last.unicode();
}

std::string ErrorReportText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && LastCharacterCode(text) > U'.')
        text += '.';
    return text;
}

} // namespace forms
