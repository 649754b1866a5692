#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

// Which installed font prints a font name written in a template. Templates
// were designed on Windows in 宋体, Arial and the like; each is printed in a
// font of the same widths (and, where the table says so, the same line
// height), so texts keep to the boxes they were designed for.
//
// The table is text, one mapping a line:
//     names = families [; line height]
// e.g. "宋体, SimSun = AR PL UMing CN; 1.0". The line height, in multiples of
// the font size, is that of the template's font where it differs from the
// printing font's own. "*" names the mapping for names not listed and not
// installed. Lines starting with '#' are comments.
namespace mz::report {

struct FontMapping {
    QStringList families;   // first is the printing font, the rest fill in missing glyphs
    double lineHeight = 0;  // in multiples of the font size; 0: the printing font's own
};

class FontTable {
public:
    // The built-in table, then report-fonts.txt beside the program (which
    // may add names or change them).
    static const FontTable &shared();
    static QString builtInText();

    // Reads lines of the table; a line it cannot read is skipped and named
    // in *problems.
    void add(const QString &text, QStringList *problems = nullptr);
    // Names compare without case; a leading '@' (vertical writing) is ignored.
    FontMapping lookup(const QString &templateName) const;
    bool contains(const QString &templateName) const;

private:
    QHash<QString, FontMapping> m_map; // lower-case name -> mapping
};

// A font ready to print: the QFont, the height of one line and the
// baseline's place in it, in pixels.
struct PrintFont {
    QFont font;
    double lineHeight = 0;
    double ascent = 0;
};

// `fontHeight` is the template's Font.Height: negative is the font size in
// pixels at 96 dpi, positive the height of a whole line.
PrintFont printFont(const QString &templateName, double fontHeight, int style);

} // namespace mz::report
