/*
 * Lays out and draws the text of one report memo. HTML-like text is first flattened by
 * plainFromHtml into plain text plus format ranges; TextBox then wraps it with QTextLayout at the
 * box width less both horizontal gaps, and takes its line height from the designed font or else
 * from the font's metrics. place must run before draw and glyphBoxes: it sets each line's
 * position, counts how many lines fit in m_shown and may set a side clip, and both later calls
 * read these. textStyle copies an item's text settings into the style the constructor takes.
 */
#include "printing/textbox.h"

#include "printing/layout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace mz::report {

namespace {

// Counters rather than flags, so nested repeats such as <b><b>x</b></b> stay bold until the last
// close; a stray closing tag can push a counter below zero, which counts as off.
struct HtmlState {
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strike = 0;
    QList<QColor> colours;
    // Compares only on/off and the top colour, so a tag that changes nothing visible does not
    // split a run; an empty colour stack reads as an invalid QColor and so equals a stack whose
    // top is invalid.
    bool operator==(const HtmlState &o) const
    {
        return (bold > 0) == (o.bold > 0) && (italic > 0) == (o.italic > 0) && (underline > 0) == (o.underline > 0) &&
               (strike > 0) == (o.strike > 0) && colours.value(colours.size() - 1) == o.colours.value(o.colours.size() - 1);
    }
    // A run in this state gets no format range; a non-empty colour stack is not plain even if its
    // top colour is invalid.
    bool plain() const { return bold <= 0 && italic <= 0 && underline <= 0 && strike <= 0 && colours.isEmpty(); }
};

// Returns the character for a named or numeric entity such as "#65" or "#x41" (both 'A'); an empty
// result for unknown names, zero, out-of-range or non-printable codes makes the caller copy the
// '&' as text.
QString entity(const QString &name)
{
    if (name == QLatin1String("lt")) return QStringLiteral("<");
    if (name == QLatin1String("gt")) return QStringLiteral(">");
    if (name == QLatin1String("amp")) return QStringLiteral("&");
    if (name == QLatin1String("quot")) return QStringLiteral("\"");
    if (name == QLatin1String("apos")) return QStringLiteral("'");
    if (name == QLatin1String("nbsp")) return QString(QChar(0xA0));
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                     : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code < 0x110000 && QChar::isPrint(char32_t(code)))
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    }
    return QString();
}

} // namespace

QString plainFromHtml(const QString &html, QList<QTextLayout::FormatRange> *formats)
{
    // Anchored at the current position: "<font color=red>" gives an empty capture 1, "font" and "
    // color=red".
    static const QRegularExpression tag(QStringLiteral("^<(/?)([a-zA-Z]+)\\b([^<>]*)>"));
    static const QRegularExpression colourAttr(QStringLiteral("color\\s*=\\s*[\"']?([#\\w]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out;
    HtmlState state;
    HtmlState runState;
    qsizetype runStart = 0;
    // Emits a range for the text appended since runStart in runState, then starts a new run in the
    // current state; it has to run before any text under the new state is appended.
    const auto closeRun = [&] {
        if (formats && out.size() > runStart && !runState.plain()) {
            QTextCharFormat f;
            if (runState.bold > 0)
                f.setFontWeight(QFont::Bold);
            if (runState.italic > 0)
                f.setFontItalic(true);
            if (runState.underline > 0)
                f.setFontUnderline(true);
            if (runState.strike > 0)
                f.setFontStrikeOut(true);
            if (!runState.colours.isEmpty() && runState.colours.back().isValid())
                f.setForeground(runState.colours.back());
            formats->append({int(runStart), int(out.size() - runStart), f});
        }
        runStart = out.size();
        runState = state;
    };
    // Unknown tags, a '<' that does not match the pattern and unresolved entities all fall through
    // and are copied as text.
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const auto m = tag.match(QStringView(html).mid(i));
            if (m.hasMatch()) {
                const bool closing = !m.captured(1).isEmpty();
                const QString name = m.captured(2).toLower();
                const int step = closing ? -1 : 1;
                bool known = true;
                if (name == QLatin1String("b") || name == QLatin1String("strong"))
                    state.bold += step;
                else if (name == QLatin1String("i") || name == QLatin1String("em"))
                    state.italic += step;
                else if (name == QLatin1String("u"))
                    state.underline += step;
                else if (name == QLatin1String("s") || name == QLatin1String("strike"))
                    state.strike += step;
                else if (name == QLatin1String("font")) {
                    if (closing) {
                        if (!state.colours.isEmpty())
                            state.colours.pop_back();
                    } else {
                        const auto cm = colourAttr.match(m.captured(3));
                        QColor colour;
                        if (cm.hasMatch())
                            colour = QColor::fromString(cm.captured(1));
                        // A font tag without a usable colour repeats the enclosing one, so every
                        // opening tag pushes exactly one entry and its closing tag pops exactly
                        // that entry.
                        if (!colour.isValid() && !state.colours.isEmpty())
                            colour = state.colours.back();
                        state.colours.append(colour);
                    }
                } else if (name == QLatin1String("br")) {
                    // The layout below breaks a line at QChar::LineSeparator.
                    out += QChar::LineSeparator;
                } else if (name == QLatin1String("sub") || name == QLatin1String("sup")) {
                    // printed at the normal size and place
                } else {
                    known = false;
                }
                if (known) {
                    // Closing the run only when the visible state differs merges neighbouring tags
                    // with the same effect into one range.
                    if (!(state == runState))
                        closeRun();
                    i += m.capturedLength(0);
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype semi = html.indexOf(QLatin1Char(';'), i);
            // The ';' must come within 10 characters of the '&', otherwise the '&' is printed as
            // it stands.
            if (semi > i && semi - i <= 10) {
                const QString e = entity(html.mid(i + 1, semi - i - 1));
                if (!e.isEmpty()) {
                    out += e;
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    // Flushes the last run, which no tag closed.
    closeRun();
    return out;
}

TextStyle textStyle(const Item &item)
{
    TextStyle s;
    s.font = item.font;
    s.color = item.color;
    s.align = item.align;
    s.wordWrap = item.wordWrap;
    s.gapX = item.gapX;
    s.gapY = item.gapY;
    s.lineHeight = item.lineHeight;
    s.ascent = item.ascent;
    s.lineSpacing = item.lineSpacing;
    s.html = item.html;
    s.clipped = item.clipped;
    return s;
}

TextBox::TextBox(const QString &text, const TextStyle &style, double boxWidth) : m_style(style)
{
    QString t = text;
    QList<QTextLayout::FormatRange> formats;
    if (style.html)
        t = plainFromHtml(t, &formats);
    // Newlines become line separators so they break lines in the layout; tabs print as single
    // spaces.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    m_layout.setText(t);
    m_layout.setFont(style.font);
    if (!formats.isEmpty())
        m_layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(style.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Only justification is left to the layout; right and centre alignment are applied per line in
    // place.
    option.setAlignment((style.align & Qt::AlignJustify) ? Qt::AlignJustify : Qt::AlignLeft);
    option.setUseDesignMetrics(true);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    // At least one pixel, so a box narrower than its gaps still lays out: a 10 px box with gapX 2
    // wraps at 6 px, a 3 px box at 1 px.
    const double width = std::max(1.0, boxWidth - 2 * style.gapX);
    m_layout.beginLayout();
    for (;;) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
    }
    m_layout.endLayout();
    // The template's line height wins over the substituted font's metrics; without a designed
    // ascent 80% is used, e.g. lineHeight 20 gives ascent 16.
    if (style.lineHeight > 0) {
        m_lineHeight = style.lineHeight;
        m_ascent = style.ascent > 0 ? style.ascent : m_lineHeight * 0.8;
    } else {
        const QFontMetricsF fm(style.font);
        m_lineHeight = fm.ascent() + fm.descent();
        m_ascent = fm.ascent();
    }
}

// Counts at least one line, so empty text still has a height; 3 lines of 16 px with lineSpacing 2
// give 3*16 + 2*2 = 52.
double TextBox::contentHeight() const
{
    const int n = std::max(1, m_layout.lineCount());
    return n * m_lineHeight + (n - 1) * m_style.lineSpacing;
}

// Widest laid-out line without the gaps; 0 when the layout has no lines.
double TextBox::naturalWidth() const
{
    double w = 0;
    for (int i = 0; i < m_layout.lineCount(); ++i)
        w = std::max(w, m_layout.lineAt(i).naturalTextWidth());
    return w;
}

void TextBox::place(const QRectF &box)
{
    const QRectF inner = box.adjusted(m_style.gapX, m_style.gapY, -m_style.gapX, -m_style.gapY);
    const int n = m_layout.lineCount();
    const double total = contentHeight();
    double y = inner.top();
    // A single line keeps its alignment even in a box lower than the font;
    // lines that overflow start at the top so the first ones show.
    if (n <= 1 || total <= inner.height() + 0.01) {
        if (m_style.align & Qt::AlignBottom)
            y = inner.bottom() - total;
        else if (m_style.align & Qt::AlignVCenter)
            y = inner.top() + (inner.height() - total) / 2;
    }
    const double pitch = m_lineHeight + m_style.lineSpacing;
    const bool justify = m_style.align & Qt::AlignJustify;
    m_shown = 0;
    m_clip = QRectF();
    for (int i = 0; i < n; ++i) {
        QTextLine line = m_layout.lineAt(i);
        // Lines sit on a fixed pitch from the designed ascent, not on the layout's own line
        // heights; each line is shifted so its own ascent meets this baseline.
        const double baseline = y + i * pitch + m_ascent;
        // The first line always shows; a later line is dropped once its baseline passes the bottom
        // of the whole box, gaps included.
        if (i > 0 && baseline > box.bottom() + 0.01)
            break;
        double x = inner.left();
        if (!justify) {
            // A line wider than the inner box has no spare room and stays at the left edge.
            const double spare = inner.width() - line.naturalTextWidth();
            if (spare > 0 && (m_style.align & Qt::AlignRight))
                x += spare;
            else if (spare > 0 && (m_style.align & Qt::AlignHCenter))
                x += spare / 2;
        }
        line.setPosition(QPointF(x, baseline - line.ascent()));
        ++m_shown;
        // Cut at the box's sides only: a line is never cut through its
        // height, even in a box lower than the font.
        if (m_style.clipped && line.naturalTextWidth() > inner.width() + 0.5)
            m_clip = QRectF(box.left(), box.top() - 1e4, box.width(), box.height() + 2e4);
    }
}

void TextBox::draw(QPainter &painter) const
{
    painter.setFont(m_style.font);
    painter.setPen(m_style.color);
    if (!m_clip.isNull()) {
        painter.save();
        painter.setClipRect(m_clip, Qt::IntersectClip);
    }
    // place gave the lines absolute positions, so they are drawn at offset zero, and only the
    // lines it counted as shown.
    for (int i = 0; i < m_shown; ++i)
        m_layout.lineAt(i).draw(&painter, QPointF(0, 0));
    if (!m_clip.isNull())
        painter.restore();
}

// Ink rectangles of every drawn glyph in the same coordinates as draw uses, cut by the same side
// clip; glyphs without ink, such as spaces, are left out.
std::vector<QRectF> TextBox::glyphBoxes() const
{
    std::vector<QRectF> out;
    for (int i = 0; i < m_shown; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        for (const QGlyphRun &run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            // Bounded by both lists in case their sizes differ.
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                QRectF ink = font.pathForGlyph(glyphs[g]).boundingRect().translated(positions[g]);
                if (!m_clip.isNull())
                    ink = ink.intersected(m_clip);
                if (!ink.isEmpty())
                    out.push_back(ink);
            }
        }
    }
    return out;
}

} // namespace mz::report
