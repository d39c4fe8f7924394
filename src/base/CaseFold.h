#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Unicode's simple case folding (CaseFolding.txt, its mappings of status C and S), from a
// table of its own (CaseFoldTable.cpp), so that names compare the same whatever the
// locale and whatever ICU is installed: each character folds to one character, so a
// folded text has as many characters as the text.
//
// Names fold one step further: the Turkish dotless ı and dotted İ fold to i, as I does, so
// that a name written with Turkish capitals ("TÜRKÇE ĞÜŞI") finds the one written with
// Turkish small letters ("Türkçe ğüşı"), and a name written in ASCII still finds its ASCII
// twin ("TAKIP" finds "takip"), which Unicode's Turkic folding alone would not allow.
class CaseFold {
public:
    // The simple folding of one character; a character that folds to nothing else, and
    // any value that is no character, comes back as it is.
    static char32_t Simple(char32_t c);

    // The folding that names are compared by: Simple, with ı and İ as i.
    static char32_t Name(char32_t c);

    // `text`, UTF-8, with every character folded by Name. A byte that belongs to no
    // well-formed character stays as it is, so that such names still compare as bytes.
    static std::string Folded(std::string_view text);

    // Whether two UTF-8 names are equal once folded by Name; without allocating.
    static bool Equal(std::string_view a, std::string_view b);

    // The characters whose Name folding is `folded`, `folded` itself among them when it
    // folds to itself, written from the start of `out`, at most `capacity` of them; the
    // count written. For looking a name up where the comparison runs elsewhere, as in a
    // server's translate().
    static std::size_t Sources(char32_t folded, char32_t* out, std::size_t capacity);

    // The longest list Sources can give.
    static constexpr std::size_t MaxSources = 8;

    // One character from the front of `text`, UTF-8, which it leaves behind; a byte that
    // starts no well-formed character is taken alone as `*byte` and gives false.
    static bool Next(std::string_view* text, char32_t* c, unsigned char* byte);

    // `c` appended to `out` in UTF-8.
    static void Append(char32_t c, std::string* out);
};

} // namespace base
