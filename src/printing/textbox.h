#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <vector>

class QPainter;

// The text of a memo laid out as the template's designer saw it: lines at
// the pitch of the designed font (its line height plus the memo's line
// spacing), not at the taller pitch a substitute font may have. The first
// line always shows, even in a box lower than the font; further lines show
// while their baseline is inside the box. A line wider than its box starts
// at the box's left edge, so a right-aligned label keeps its first letter.
namespace mz::report {

struct TextStyle {
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    double gapX = 2;
    double gapY = 1;
    double lineHeight = 0; // pixels; 0: the font's own
    double ascent = 0;     // baseline below the line's top; 0: the font's own
    double lineSpacing = 0;
    bool html = false;     // <b> <i> <u> <s> <font color=..> <br> in the text
    bool clipped = true;   // a line wider than the box is cut at its sides
};

class TextBox {
public:
    TextBox(const QString &text, const TextStyle &style, double boxWidth);

    // Height the lines need inside the box's gaps.
    double contentHeight() const;
    int lineCount() const { return m_layout.lineCount(); }
    // Width of the longest line.
    double naturalWidth() const;

    // Positions the lines in `box` (its outer rectangle, gaps included).
    void place(const QRectF &box);
    int shownLines() const { return m_shown; }
    void draw(QPainter &painter) const;
    // Ink rectangles of the glyphs that show, after place().
    std::vector<QRectF> glyphBoxes() const;

private:
    TextStyle m_style;
    QTextLayout m_layout;
    double m_lineHeight = 0;
    double m_ascent = 0;
    int m_shown = 0;
    QRectF m_clip; // set when a shown line is wider than the box
};

// Text without its HTML tags, and the formats they give (for tests and
// for measuring).
QString plainFromHtml(const QString &html, QList<QTextLayout::FormatRange> *formats = nullptr);

} // namespace mz::report
