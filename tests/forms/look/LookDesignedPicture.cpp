/*
 * Compares a picture of the window's client area with the designed layout and returns one line of
 * text for each fault found; an empty list means that the picture matches. Shapes, bars and
 * backgrounds are checked pixel by pixel at fixed coordinates. Text depends on the font, so only
 * the bounds of its ink are checked, for presence and position. The size is checked first, because
 * the later checks read fixed coordinates up to column 426 and row 281.
 */
#include "LookDesignedPicture.h"

#include <sstream>

namespace look_test {

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 128, 0);
const QRgb Blue = qRgb(0, 0, 255);

// Drops the alpha byte, so Green gives "#008000".
std::string Hex(QRgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", unsigned(c & 0xffffffu));
    return text;
}

// Gathers faults instead of stopping at the first, so one run reports on every part of the
// picture. It keeps only a reference to the image, which must outlive it.
class Checker {
public:
    explicit Checker(const QImage& image) : image_(image) {}

    // Forces the alpha byte to 255, as qRgb does, so that colours compare equal whatever the image
    // stores there.
    QRgb At(int x, int y) const { return image_.pixel(x, y) | 0xff000000u; }

    // Every pixel of `area` has `colour`; reports the first that has not.
    void All(const QRect& area, QRgb colour, const std::string& what) {
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
        // here and in the loops below.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (At(x, y) != colour) {
                    Fault(what, x, y, colour);
                    return;
                }
            }
        }
    }

    void Fault(const std::string& what, int x, int y, QRgb want) {
        std::ostringstream line;
        line << what << ": pixel (" << x << ", " << y << ") is " << Hex(At(x, y)) << ", want " << Hex(want);
        faults_.push_back(line.str());
    }

    void Note(const std::string& line) { faults_.push_back(line); }

    // Callable only on an rvalue, as in std::move(check).Faults(), because it moves the list out
    // and leaves the checker spent.
    std::vector<std::string> Faults() && { return std::move(faults_); }

private:
    const QImage& image_;
    std::vector<std::string> faults_;
};

struct GaugeDesign {
    const char* name;
    int left;
    QRgb fore;
    // Counted from the gauge's top, which is row 8 of the client area.
    int first_bar_row;
};

} // namespace

// Returns the smallest rectangle around the pixels of exactly this colour, or a null one if there
// are none. Blended shades at a glyph's edge do not count as ink.
QRect InkBounds(const QImage& image, const QRect& area, QRgb colour) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) | 0xff000000u) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::vector<std::string> DesignedPictureFaults(const QImage& client, SchemeColours scheme) {
    Checker check(client);
    if (client.width() < 427 || client.height() < 282) {
        check.Note("the client area is " + std::to_string(client.width()) + " x " +
                   std::to_string(client.height()) + ", want 427 x 282");
        return std::move(check).Faults();
    }

    // Shape1: a black outline on its outermost pixels around the white panel.
    check.All(QRect(0, 0, 425, 1), Black, "Shape1 top edge");
    check.All(QRect(0, 280, 425, 1), Black, "Shape1 bottom edge");
    check.All(QRect(0, 0, 1, 281), Black, "Shape1 left edge");
    check.All(QRect(424, 0, 1, 281), Black, "Shape1 right edge");
    check.All(QRect(1, 1, 15, 7), White, "Shape1 inside, top left");
    // Starts to the right of the base line, which ends at column 264, and below the legend.
    check.All(QRect(266, 170, 158, 110), White, "Shape1 inside, bottom right");
    // Where nothing covers the client area, its background shows.
    check.All(QRect(425, 0, 2, 282), scheme.face, "background strip at the right");
    check.All(QRect(0, 281, 427, 1), scheme.face, "background strip at the bottom");

    // The axis, the base line and the 22 tick marks, the last drawn over CGauge1's first column.
    check.All(QRect(24, 16, 1, 241), Black, "Shape5, the axis");
    check.All(QRect(17, 244, 248, 1), Black, "Shape6, the base line");
    for (int k = 0; k < 22; ++k)
        check.All(QRect(16, 24 + 10 * k, 17, 1), Black, "tick mark Shape" + std::to_string(7 + k));
    // Ticks win over both bar and background: row 184 is black above the bar, which starts at row
    // 186, and row 194 is black within it. Each wrong pixel in this column gets a fault of its
    // own.
    for (int y = 8; y < 244; ++y) {
        const bool tick = y >= 24 && y <= 234 && (y - 24) % 10 == 0;
        const QRgb want = tick ? Black : (y >= 8 + 178 ? Red : White);
        if (check.At(32, y) != want)
            check.Fault("CGauge1 first column", 32, y, want);
    }

    // The bars at their designed percentages, the percentage text black on white in rows
    // 112 to 124, and the count "0" on the bar.
    const GaugeDesign gauges[] = {
        {"CGauge1", 32, Red, 178}, {"CGauge2", 112, Green, 202}, {"CGauge3", 192, Blue, 190}};
    for (const GaugeDesign& g : gauges) {
        const std::string name = g.name;
        // These columns avoid the percentage in the middle and the count label, which spans
        // columns 8 to 48 of the gauge, so each must be plain white down to the bar and plain bar
        // colour below.
        for (int column : {g.left + 1, g.left + 7, g.left + 49, g.left + 56}) {
            check.All(QRect(column, 8, 1, g.first_bar_row), White, name + " above the bar");
            check.All(QRect(column, 8 + g.first_bar_row, 1, 236 - g.first_bar_row), g.fore, name + " bar");
        }
        // (Column 0 of CGauge1 carries tick marks.)
        const QRect text_rows(g.left + 1, 8 + 112, 56, 13);
        // The blank margins on both sides may differ by 2 pixels: 18 and 16 pass, 19 and 16 do
        // not.
        const QRect text = InkBounds(client, text_rows, Black);
        if (text.isEmpty())
            check.Note(name + ": no percentage text in rows 112 to 124");
        else if (std::abs((text.left() - g.left) - (g.left + 56 - text.right())) > 2)
            check.Note(name + ": percentage text not centred");
        // With the next check, shows that the text does not spill out of its 13 rows. Every bar
        // starts lower, at row 178 or below.
        check.All(QRect(g.left + 1, 8 + 100, 56, 12), White, name + " above its text");
        check.All(QRect(g.left + 1, 8 + 125, 56, 20), White, name + " below its text");

        // The count label: columns 8 to 48, rows 216 to 228 of the gauge.
        const QRect label(g.left + 8, 224, 41, 13);
        // The count is drawn in the scheme's text colour, whereas the percentage above is black.
        const QRect count = InkBounds(client, label, scheme.window_text);
        if (count.isEmpty()) {
            check.Note(name + ": no count text in its label");
        } else if (std::abs((count.left() - label.left()) - (label.right() - count.right())) > 2) {
            check.Note(name + ": count text not centred in its label");
        }
        // Only two colours may occur in the label, so a background of its own or a blended glyph
        // edge is a fault.
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x)
                if (check.At(x, y) != g.fore && check.At(x, y) != scheme.window_text) {
                    check.Fault(name + " count label", x, y, g.fore);
                    // Moves the outer loop past its end as well, so that a label reports one pixel
                    // at most.
                    y = label.bottom() + 1;
                    break;
                }
        // Covers the rows from just under the label down to the gauge's last row, 243.
        check.All(QRect(g.left + 1, 237, 56, 7), g.fore, name + " below its count");
    }

    // The legend: keys with a black outline around their colour, and their texts.
    const QRgb keys[] = {Red, Green, Blue};
    for (int i = 0; i < 3; ++i) {
        // The keys are 17 pixels square and start at rows 94, 118 and 142.
        const int top = 94 + 24 * i;
        const std::string name = "Shape" + std::to_string(2 + i);
        check.All(QRect(320, top, 17, 1), Black, name + " outline");
        check.All(QRect(320, top + 16, 17, 1), Black, name + " outline");
        check.All(QRect(320, top, 1, 17), Black, name + " outline");
        check.All(QRect(336, top, 1, 17), Black, name + " outline");
        check.All(QRect(321, top + 1, 15, 15), keys[i], name + " inside");
        // The search area reaches beyond the rows allowed below, so that misplaced text is found
        // and not just missed. It stays between the key's outline at column 336 and Shape1's at
        // column 424, either of which would count as ink if the text colour is black.
        const QRect text = InkBounds(client, QRect(338, top - 4, 86, 24), scheme.window_text);
        if (text.isEmpty() || text.left() < 344 || text.top() < top + 2 || text.bottom() > top + 14)
            check.Note("Label" + std::to_string(4 + i) + ": legend text missing or out of place");
    }

    // Label7, "DataBase", under the base line.
    const QRect caption = InkBounds(client, QRect(90, 245, 200, 34), scheme.window_text);
    if (caption.isEmpty() || caption.left() < 104 || caption.top() < 248 || caption.bottom() > 263)
        check.Note("Label7: caption missing or out of place");

    return std::move(check).Faults();
}

} // namespace look_test
