#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QString>

#include <functional>

// The text layer of the PDF files we write.
//
// Qt's PDF writer tells a reader which character each glyph stands for by
// the lowest code point that the font maps to the glyph. Fonts share a glyph
// between an ideograph and its look-alike radical (小 and ⼩ U+2F29, 页 and
// ⻚ U+2EDA) or between a blank and a tab, so a saved PDF gave the radical
// back: searching for 小 found nothing and copied names came out wrong.
// PdfText records what was drawn in which font and rewrites the PDF's
// character maps so that each glyph reads back as the character drawn.
namespace mz::report {

struct Layout;

class PdfText {
public:
    // Every text drawn into the PDF, in the font it was drawn with.
    void add(const QFont &font, const QString &text);
    // The texts a laid-out report draws.
    void add(const Layout &layout);

    // The PDF with its character maps rewritten; unchanged when no glyph
    // needed another character, or when the file is not laid out as Qt's
    // writer lays it out.
    QByteArray fix(const QByteArray &pdf) const;

    // What a code point found in a character map stands for: the drawn
    // character sharing its glyph, or the code point itself.
    char32_t drawnFor(char32_t codePoint) const;

private:
    void prepare() const;

    QHash<QString, QFont> m_fonts;          // by QFont::key()
    QHash<QString, QSet<char32_t>> m_chars; // by QFont::key()
    mutable bool m_prepared = false;
    mutable QSet<char32_t> m_drawn;
    // Per face drawn with ("family\nstyle"): the face, and each glyph's
    // character as drawn.
    mutable QHash<QString, QRawFont> m_faces;
    mutable QHash<QString, QHash<quint32, char32_t>> m_byGlyph;
};

// Rewrites the character maps (ToUnicode CMaps) of a PDF written by Qt,
// mapping each code point through `map`, and renumbers the file's
// cross-reference table. Exposed for tests.
QByteArray rewriteCharacterMaps(const QByteArray &pdf, const std::function<char32_t(char32_t)> &map);

} // namespace mz::report
