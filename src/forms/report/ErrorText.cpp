#include "ErrorText.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <algorithm>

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

std::string_view SuggestedCommand(std::string_view line) {
    constexpr std::string_view Lead = "with: ";
    const std::size_t lead = line.rfind(Lead);
    if (lead == std::string_view::npos)
        return {};
    std::string_view command = line.substr(lead + Lead.size());
    while (!command.empty() && (command.back() == '\r' || command.back() == ' '))
        command.remove_suffix(1);
    // The program's name: a lower-case letter, then letters, digits, "-", "_" or ".".
    std::size_t name = 0;
    while (name < command.size()) {
        const char c = command[name];
        const bool letter = c >= 'a' && c <= 'z';
        if (!(letter || (name > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))))
            break;
        ++name;
    }
    if (name == 0 || name + 1 >= command.size() || command[name] != ' ')
        return {};
    return command;
}

std::string ErrorReportText(std::string_view message) {
    std::string text(message);
    const std::size_t last_line = text.rfind('\n');
    const std::string_view last =
        std::string_view(text).substr(last_line == std::string::npos ? 0 : last_line + 1);
    if (!text.empty() && LastCharacterCode(text) > U'.' && SuggestedCommand(last).empty())
        text += '.';
    return text;
}

namespace {

// About this many characters of a line fit in a box's width before it wraps.
constexpr qsizetype WrapLength = 60;

// The lines a text line takes in the box as it wraps.
int BoxLinesOf(const QString& line) {
    return static_cast<int>(std::max<qsizetype>(1, (line.size() + WrapLength - 1) / WrapLength));
}

// The box wraps lines between words only, so a longer run without a space (a path, a
// hex dump) would widen it past the screen: such a run is broken after every
// BoxWordLength characters, a character outside the basic plane kept whole.
QString WithLongWordsBroken(const QString& line) {
    QString broken;
    qsizetype run = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        run = c.isSpace() ? 0 : run + 1;
        if (run > BoxWordLength && !c.isLowSurrogate()) {
            broken += u'\n';
            run = 1;
        }
        broken += c;
    }
    return broken;
}

QString Shortened(QString line) {
    const bool command = !SuggestedCommand(line.toStdString()).empty();
    // A line break's CR stays with its line, so that the text keeps its own line ends.
    const bool carriage_return = line.endsWith(u'\r');
    if (carriage_return)
        line.chop(1);
    if (line.size() > BoxLineLength) {
        qsizetype keep = BoxLineLength - 1;
        if (line[keep - 1].isHighSurrogate())
            --keep;
        line = line.left(keep) + QChar(0x2026);
    }
    // A command is copied into a terminal as it stands; broken, it would be another.
    if (!command)
        line = WithLongWordsBroken(line);
    if (carriage_return)
        line += u'\r';
    return line;
}

} // namespace

std::string BoxText(std::string_view text) {
    const QStringList lines =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(u'\n');
    QStringList shown;
    int used = 0;
    bool changed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = Shortened(lines[i]);
        changed = changed || line.size() != lines[i].size();
        const int needs = BoxLinesOf(line);
        // The last line that fits is given to the count of those left out, unless it is
        // the last line there is.
        const bool last = i + 1 == lines.size();
        if (used + needs > BoxLines - (last ? 0 : 1)) {
            const qsizetype left_out = lines.size() - i;
            shown.append(QString("(%1 more line%2 not shown)").arg(left_out).arg(left_out == 1 ? "" : "s"));
            changed = true;
            break;
        }
        shown.append(line);
        used += needs;
    }
    // A text shown whole stays byte for byte as it came.
    return changed ? shown.join(u'\n').toStdString() : std::string(text);
}

} // namespace forms
