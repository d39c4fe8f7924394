/*
 * Settles which font family the forms draw with and builds fonts from it. A family chosen in the
 * application comes first, then an installed one the design names, then the result of Choose.
 */
#include "FontFace.h"

#include "TApplication.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace forms {

namespace {

// DejaVu Sans is a fallback whose line is 13 pixels at a character height of 11, as the
// design expects of its window font.
constexpr const char* kFallbackFamilies[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans"};

// The family the application's settings name, or an empty one.
QString Chosen() {
    const TApplication* application = Application();
    return application ? QString::fromStdString(application->FontFamily()) : QString();
}

} // namespace

QString FontFace::Family() {
    if (QString chosen = Chosen(); !chosen.isEmpty())
        return chosen;
    // Only the search is remembered; the application's choice is asked for on each call, so a
    // change to it takes effect at once.
    static const QString installed = Choose();
    return installed;
}

QString FontFace::FamilyFor(const QString& designed) {
    // A chosen family overrides even a designed one that is installed.
    if (!Chosen().isEmpty() || designed.isEmpty())
        return Family();
    if (designed.compare(QString::fromLatin1(kDesignFamily), Qt::CaseInsensitive) == 0)
        return Family();
    static QStringList installed = QFontDatabase::families();
    return installed.contains(designed, Qt::CaseInsensitive) ? designed : Family();
}

QString FontFace::Choose() {
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(QString::fromLatin1(kDesignFamily), Qt::CaseInsensitive))
        return QString::fromLatin1(kDesignFamily);
    for (const char* family : kFallbackFamilies) {
        if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive))
            return QString::fromLatin1(family);
    }
    // Qt matches the hint to a real font, and QFontInfo tells the family it settled on.
    QFont any;
    any.setStyleHint(QFont::SansSerif);
    return QFontInfo(any).family();
}

QFont FontFace::Make(int character_height, bool bold, const QString& family) {
    QFont font(family);
    // Qt does not accept a pixel size of zero or less, so such heights become 1.
    font.setPixelSize(character_height > 0 ? character_height : 1);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Without kerning a character's advance does not depend on its neighbours.
    font.setKerning(false);
    return font;
}

} // namespace forms
