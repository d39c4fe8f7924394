#pragma once

#include <QFont>
#include <QString>

namespace forms {

// Chooses the face the window's texts are drawn in and builds fonts of it.
// The window was designed for "MS Sans Serif"; where fontconfig offers that face it is
// used, otherwise a sans-serif face drawn at the same character heights. Everything that
// depends on the size of text is measured from the face actually in use.
class FontFace {
public:
    static constexpr const char* DesignFamily = "MS Sans Serif";
    // The character height of the one strike that a face loaded by LoadDesignFace has.
    static constexpr int DesignStrike = 11;

    // Where no face of the design's family is installed, loads the one in `file` into the
    // application's font database, if the file exists and holds that family. Such a face
    // (Debian's fonts-wine carries one) has a single strike, regular at 11 pixels, and no
    // bold: fonts of other heights and bold ones are then made in the fallback face.
    static void LoadDesignFace(const QString& file);

    // The family in use: the one the application's settings name, else "MS Sans Serif"
    // if installed, else the first installed fallback, else whatever sans-serif face
    // the system matches.
    static QString Family();

    // The family that draws a font a design names: the one the application's settings
    // name if they do, else the named family where it is installed, else the family in use.
    static QString FamilyFor(const QString& designed);

    // A font of `family` whose character height (line height less internal leading,
    // i.e. the em) is `character_height` pixels, at least 1; in the fallback face where
    // `family` is a loaded design face without that strike. Glyphs are drawn without
    // smoothing so every pixel they cover is whole, and without kerning so a text is
    // as wide as the sum of its characters' advances.
    static QFont Make(int character_height, bool bold, const QString& family = Family());

private:
    static QString Choose();
    // The first installed of the fallback faces, else the system's sans-serif face.
    static QString Fallback();
};

} // namespace forms
