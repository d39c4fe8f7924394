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
    // The character height of the strike that a face loaded by LoadDesignFace draws its
    // fonts in: the first of its strikes, the only one Qt's font database offers.
    static constexpr int DesignStrike = 11;

    // Where no face of the design's family is installed, loads the one in `file` into the
    // application's font database, if the file exists and holds that family. Such a face
    // (Debian's fonts-wine carries one) is of bitmaps, regular only, with strikes of 13, 16
    // and 20 pixels per em (character heights 11, 13 and 16), of which Qt's font database
    // offers the first alone: fonts of other heights and bold ones are then made in the
    // fallback face. Its other strikes still draw it on a screen whose scale asks for
    // their sizes.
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
    // as wide as the sum of its characters' advances. A font of a face of bitmaps has the
    // fallback face as its second family, which draws what the face has no glyph for: the
    // characters it lacks, and on a screen of another scale the sizes it has no strike of.
    static QFont Make(int character_height, bool bold, const QString& family = Family());

private:
    static QString Choose();
    // The first installed of the fallback faces, else the system's sans-serif face.
    static QString Fallback();
};

} // namespace forms
