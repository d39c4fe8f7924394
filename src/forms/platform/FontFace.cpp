#include "FontFace.h"

#include "TApplication.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <algorithm>

namespace forms {

namespace {

// DejaVu Sans is a fallback whose line is 13 pixels at a character height of 11, as the
// design expects of its window font.
constexpr const char* FallbackFamilies[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans"};

// Whether the design's family is the face of bitmaps that LoadDesignFace loaded.
bool design_face_loaded = false;

bool IsDesignFamily(const QString& family) {
    return family.compare(QString::fromLatin1(FontFace::DesignFamily), Qt::CaseInsensitive) == 0;
}

// Whether `family` is an installed face of bitmaps. Asking the font database costs more
// than making a font, and fonts are made in a family or two, so the answer for the family
// asked about last is kept (until a face is loaded). Fonts are made on the thread of Qt's
// application only, the one thread that asks its font database.
struct BitmapsAsked {
    QString family;
    bool answer = false;
    bool asked = false;
};
BitmapsAsked bitmaps_asked;

bool OfBitmaps(const QString& family) {
    BitmapsAsked& last = bitmaps_asked;
    if (!last.asked || last.family != family) {
        last.family = family;
        last.answer = !QFontDatabase::styles(family).isEmpty() && !QFontDatabase::isSmoothlyScalable(family);
        last.asked = true;
    }
    return last.answer;
}

// The family the application's settings name, or an empty one.
QString Chosen() {
    const TApplication* application = Application();
    return application ? QString::fromStdString(application->FontFamily()) : QString();
}

} // namespace

QString FontFace::Family() {
    if (QString chosen = Chosen(); !chosen.isEmpty())
        return chosen;
    static const QString installed = Choose();
    return installed;
}

QString FontFace::FamilyFor(const QString& designed) {
    if (!Chosen().isEmpty() || designed.isEmpty())
        return Family();
    if (IsDesignFamily(designed))
        return Family();
    static QStringList installed = QFontDatabase::families();
    return installed.contains(designed, Qt::CaseInsensitive) ? designed : Family();
}

void FontFace::LoadDesignFace(const QString& file) {
    if (QFontDatabase::families().contains(QString::fromLatin1(DesignFamily), Qt::CaseInsensitive))
        return;
    if (file.isEmpty() || !QFile::exists(file))
        return;
    bitmaps_asked = BitmapsAsked();
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0)
        return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    design_face_loaded = std::any_of(families.begin(), families.end(), IsDesignFamily);
    // A file of another face would only stand in the way of the fallback.
    if (!design_face_loaded)
        QFontDatabase::removeApplicationFont(id);
}

QString FontFace::Choose() {
    if (QFontDatabase::families().contains(QString::fromLatin1(DesignFamily), Qt::CaseInsensitive))
        return QString::fromLatin1(DesignFamily);
    return Fallback();
}

QString FontFace::Fallback() {
    // Fonts are made on every paint of a label, so the installed faces are looked at once.
    static const QString fallback = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* family : FallbackFamilies) {
            if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive))
                return QString::fromLatin1(family);
        }
        QFont any;
        any.setStyleHint(QFont::SansSerif);
        return QFontInfo(any).family();
    }();
    return fallback;
}

QFont FontFace::Make(int character_height, bool bold, const QString& family) {
    const int height = character_height > 0 ? character_height : 1;
    // The loaded face would draw its first strike at any other height, and bold no wider.
    const bool strike = !bold && height == DesignStrike;
    QFont font(design_face_loaded && !strike && IsDesignFamily(family) ? Fallback() : family);
    // A face of bitmaps names the fallback after it: the face for the characters it lacks,
    // and for the sizes it lacks on a screen of another scale.
    if (const QString drawn = font.family(); OfBitmaps(drawn))
        font.setFamilies({drawn, Fallback()});
    font.setPixelSize(height);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

} // namespace forms
