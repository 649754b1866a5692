/*
 * Records which characters a report draws in which font, works out the face and glyph each one is
 * drawn with, and uses that to replace a character map's code point with the drawn character that
 * shares its glyph. add collects characters per font key and clears the prepared flag; drawnFor
 * rebuilds the glyph tables through prepare on its first call after any add; fix hands drawnFor to
 * rewriteCharacterMaps. That second half reads a PDF with one cross-reference section and rewrites
 * each uncompressed ToUnicode CMap stream into bfchar sections. It then copies the objects in
 * offset order and writes a new cross-reference table and startxref for the shifted offsets. A
 * file whose cross-reference section does not read as expected comes back as the input bytes, and
 * a CMap that does not parse keeps its bytes.
 */
#include "printing/pdftext.h"

#include "printing/layout.h"
#include "printing/textbox.h"

#include <QFontDatabase>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace mz::report {

namespace {

// Kangxi radicals and the CJK radicals supplement: fonts draw most of them
// with the glyph of the ideograph they stand for.
bool isRadical(char32_t c) { return (c >= 0x2E80 && c <= 0x2EFF) || (c >= 0x2F00 && c <= 0x2FDF); }

// Faces with the same family and style get the same key, so their glyph tables are merged into
// one.
QString faceKey(const QRawFont &face) { return face.familyName() + QLatin1Char('\n') + face.styleName(); }

// Glyph 0 stands for "no glyph" here: it is returned when the lookup yields nothing, and every
// caller skips it.
quint32 glyphOf(const QRawFont &face, char32_t c)
{
    const QList<quint32> glyphs = face.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

} // namespace

// The first QFont seen for a key is the one kept; empty text registers no font at all. Clearing
// m_prepared makes the next drawnFor rebuild every table.
void PdfText::add(const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return;
    const QString key = font.key();
    if (!m_fonts.contains(key))
        m_fonts.insert(key, font);
    QSet<char32_t> &chars = m_chars[key];
    for (char32_t c : text.toUcs4())
        chars.insert(c);
    m_prepared = false;
}

void PdfText::add(const Layout &layout)
{
    for (const LaidPage &page : layout.pages) {
        for (const Item &item : page.items) {
            if (item.kind == Item::Kind::Text && item.html) {
                // Tags are not drawn; their bold and italic runs are.
                const QString plain = plainFromHtml(item.text);
                // Which runs are bold or italic is not known from the plain text, so all of it is
                // recorded under all four combinations: bit 1 adds bold, bit 2 adds italic, and
                // style 3 adds both. A font that is already bold stays bold in every pass.
                for (int style = 0; style < 4; ++style) {
                    QFont font = item.font;
                    font.setBold(item.font.bold() || (style & 1));
                    font.setItalic(item.font.italic() || (style & 2));
                    add(font, plain);
                }
            } else if (item.kind == Item::Kind::Text) {
                add(item.font, item.text);
            } else if (item.kind == Item::Kind::Barcode) {
                // With no bars to draw, the item's text is recorded in the item's own font.
                if (!item.barcode || item.barcode->bars.empty()) {
                    add(item.font, item.text);
                    continue;
                }
                QFont font = item.font; // as the labels are painted
                font.setBold(false);
                for (const Barcode::Label &label : item.barcode->labels)
                    add(font, label.text);
            }
        }
    }
}

// Each character takes its glyph from the first of the font's families
// that has it, as Qt's font merging does: the family named, then the CJK
// font behind it.
void PdfText::prepare() const
{
    // The tables are rebuilt from nothing each time, so characters added since the last build are
    // included.
    if (m_prepared)
        return;
    m_drawn.clear();
    m_faces.clear();
    m_byGlyph.clear();
    for (auto it = m_chars.constBegin(); it != m_chars.constEnd(); ++it) {
        const QFont &font = m_fonts[it.key()];
        const QRawFont primary = QRawFont::fromFont(font);
        // The fallback face is the one Qt picks for the same font when drawing Simplified Chinese.
        const QRawFont cjk = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
        std::vector<char32_t> chars(it->constBegin(), it->constEnd());
        // QSet order varies between runs, so sorting fixes which character claims a glyph first.
        // If tab U+0009 and blank U+0020 share a glyph in one face, the tab is seen first and
        // kept, because neither is a radical.
        std::sort(chars.begin(), chars.end());
        for (char32_t c : chars) {
            // Every drawn character is recorded here, even one that no face can draw.
            m_drawn.insert(c);
            const QRawFont *face = primary.isValid() && primary.supportsCharacter(uint(c)) ? &primary
                                   : cjk.isValid() && cjk.supportsCharacter(uint(c))       ? &cjk
                                                                                            : nullptr;
            if (!face)
                continue;
            const QString key = faceKey(*face);
            if (!m_faces.contains(key))
                m_faces.insert(key, *face);
            const quint32 glyph = glyphOf(*face, c);
            if (glyph == 0)
                continue;
            // Where a radical and its ideograph were both drawn, the
            // ideograph is what a reader searches for.
            auto &byGlyph = m_byGlyph[key];
            const auto known = byGlyph.constFind(glyph);
            // Sorted order puts the radical ⼩ U+2F29 before 小 U+5C0F, so the radical claims the
            // glyph first; then 小 replaces it because the known entry is a radical and 小 is not. A
            // radical never replaces an ideograph.
            if (known == byGlyph.constEnd() || (isRadical(known.value()) && !isRadical(c)))
                byGlyph.insert(glyph, c);
        }
    }
    m_prepared = true;
}

// A drawn character that is not a radical stands for itself. Otherwise each face that can map the
// code point is asked for its glyph, and the character drawn with that glyph is returned. If only
// the radical ⼩ was drawn, its glyph maps back to ⼩ itself, and the code point is returned
// unchanged.
char32_t PdfText::drawnFor(char32_t codePoint) const
{
    prepare();
    if (m_drawn.contains(codePoint) && !isRadical(codePoint))
        return codePoint;
    for (auto it = m_faces.constBegin(); it != m_faces.constEnd(); ++it) {
        if (!it->supportsCharacter(uint(codePoint)))
            continue;
        const quint32 glyph = glyphOf(*it, codePoint);
        const char32_t drawn = m_byGlyph.value(it.key()).value(glyph, 0);
        // An unmapped glyph, an unrecorded glyph, or a glyph recorded for this same code point
        // falls through to the next face.
        if (glyph != 0 && drawn != 0 && drawn != codePoint)
            return drawn;
    }
    return codePoint;
}

QByteArray PdfText::fix(const QByteArray &pdf) const
{
    return rewriteCharacterMaps(pdf, [this](char32_t c) { return drawnFor(c); });
}

// ---------------------------------------------------------------- the file

namespace {

// The text that a ToUnicode CMap stream contains; files and objects without it are never touched.
const QByteArray kCMapMark("/CIDInit /ProcSet findresource");

// Skips blanks, CR and LF but not tabs, then reads at most 12 unsigned digits, which keeps
// toLongLong within range. A sign or no digit gives nothing, and `end` is set only when a number
// is read.
std::optional<qint64> numberAt(const QByteArray &bytes, qsizetype at, qsizetype *end = nullptr)
{
    qsizetype i = at;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    const qsizetype start = i;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - start < 12)
        ++i;
    if (i == start)
        return std::nullopt;
    if (end)
        *end = i;
    return bytes.mid(start, i - start).toLongLong();
}

// The UTF-16 code units of a hex string such as "5C0F" or "D840DC00".
std::optional<std::vector<char16_t>> units(const QByteArray &hex)
{
    // Each code unit takes exactly four hex digits, so an empty string or a length such as 6 is
    // rejected.
    if (hex.size() == 0 || hex.size() % 4 != 0)
        return std::nullopt;
    std::vector<char16_t> out;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint v = hex.mid(i, 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.push_back(char16_t(v));
    }
    return out;
}

// Writes each unit as four upper-case hex digits, the inverse of units(): {0x5C0F} gives "5C0F".
QByteArray hexOf(const std::vector<char16_t> &u)
{
    QByteArray out;
    for (char16_t c : u)
        out += QByteArray::number(uint(c), 16).rightJustified(4, '0').toUpper();
    return out;
}

// One code point, mapped; any other value (a ligature's several
// characters, a broken pair) stays as written.
std::vector<char16_t> mapped(const std::vector<char16_t> &u, const std::function<char32_t(char32_t)> &map)
{
    // A surrogate pair is joined before mapping: D840 DC00 becomes U+20000. A result above U+FFFF
    // is split back into a pair below.
    char32_t c = 0;
    if (u.size() == 1 && !QChar::isSurrogate(u[0]))
        c = u[0];
    else if (u.size() == 2 && QChar::isHighSurrogate(u[0]) && QChar::isLowSurrogate(u[1]))
        c = QChar::surrogateToUcs4(u[0], u[1]);
    else
        return u;
    const char32_t to = map(c);
    if (to == c)
        return u;
    if (QChar::requiresSurrogates(to))
        return {QChar::highSurrogate(to), QChar::lowSurrogate(to)};
    return {char16_t(to)};
}

// Holds a reference to the bytes it reads, so those bytes must outlive the reader.
class CMapReader {
public:
    explicit CMapReader(const QByteArray &s) : m_s(s) {}

    // The hex string at the reading position, or nothing.
    std::optional<QByteArray> hex()
    {
        skip();
        if (m_i >= m_s.size() || m_s[m_i] != '<')
            return std::nullopt;
        // Without a closing '>' the position stays where it was.
        const qsizetype close = m_s.indexOf('>', m_i);
        if (close < 0)
            return std::nullopt;
        QByteArray h = m_s.mid(m_i + 1, close - m_i - 1);
        // Blanks inside the brackets are dropped, so "<5C 0F>" reads as "5C0F".
        h.replace(' ', "");
        m_i = close + 1;
        return h;
    }

    bool take(char c)
    {
        skip();
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    bool takeWord(const QByteArray &word)
    {
        skip();
        // Compares a prefix only: the text after the word is not checked.
        if (m_s.mid(m_i, word.size()) != word)
            return false;
        m_i += word.size();
        return true;
    }

    qsizetype pos() const { return m_i; }
    void seek(qsizetype i) { m_i = i; }

private:
    void skip()
    {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\n' || m_s[m_i] == '\r' || m_s[m_i] == '\t'))
            ++m_i;
    }

    const QByteArray &m_s;
    qsizetype m_i = 0;
};

// The bfrange and bfchar sections of a ToUnicode CMap, read into one map,
// mapped, and written back as bfchar sections; nothing when nothing changes
// or the text is not understood.
std::optional<QByteArray> rewriteCMap(const QByteArray &cmap, const std::function<char32_t(char32_t)> &map)
{
    static const QByteArray beginRange("beginbfrange"), endRange("endbfrange");
    static const QByteArray beginChar("beginbfchar"), endChar("endbfchar");
    const qsizetype firstRange = cmap.indexOf(beginRange);
    const qsizetype firstChar = cmap.indexOf(beginChar);
    // Reading starts at whichever section comes first, a bfrange or a bfchar.
    qsizetype first = firstRange < 0 ? firstChar : (firstChar < 0 ? firstRange : std::min(firstRange, firstChar));
    if (first < 0)
        return std::nullopt;
    // Back to the start of the line holding the section's count.
    const qsizetype lineStart = cmap.lastIndexOf('\n', first) + 1;
    const qsizetype lastRange = cmap.lastIndexOf(endRange);
    const qsizetype lastChar = cmap.lastIndexOf(endChar);
    // The rewritten span ends just after the later of the last endbfrange and the last endbfchar.
    const qsizetype last = std::max(lastRange < 0 ? -1 : lastRange + endRange.size(),
                                    lastChar < 0 ? -1 : lastChar + endChar.size());
    if (last <= first)
        return std::nullopt;

    std::map<uint, std::vector<char16_t>> entries; // code -> characters
    CMapReader r(cmap);
    r.seek(lineStart);
    // Each section must open with its count; the value itself is not used, since a section ends at
    // its end keyword. Anything else between sections gives up on the whole map.
    while (r.pos() < last) {
        if (!numberAt(cmap, r.pos()))
            return std::nullopt;
        qsizetype after = 0;
        numberAt(cmap, r.pos(), &after);
        r.seek(after);
        if (r.takeWord(beginRange)) {
            while (!r.takeWord(endRange)) {
                const auto lo = r.hex(), hi = r.hex();
                if (!lo || !hi)
                    return std::nullopt;
                bool ok1 = false, ok2 = false;
                const uint from = lo->toUInt(&ok1, 16), to = hi->toUInt(&ok2, 16);
                // A span above 0xFFFF codes is rejected, which bounds how many entries a single
                // range line can add.
                if (!ok1 || !ok2 || to < from || to - from > 0xFFFF)
                    return std::nullopt;
                // Array form: one destination string for each code from `from` to `to`.
                if (r.take('[')) {
                    for (uint code = from; code <= to; ++code) {
                        const auto v = r.hex();
                        const auto u = v ? units(*v) : std::nullopt;
                        if (!u)
                            return std::nullopt;
                        entries[code] = *u;
                    }
                    if (!r.take(']'))
                        return std::nullopt;
                } else {
                    const auto v = r.hex();
                    auto u = v ? units(*v) : std::nullopt;
                    if (!u)
                        return std::nullopt;
                    // Incrementing form: the last code unit goes up by one per code, so <0003>
                    // <0005> <0041> maps 3, 4 and 5 to A, B and C.
                    for (uint code = from; code <= to; ++code) {
                        entries[code] = *u;
                        u->back() = char16_t(u->back() + 1);
                    }
                }
            }
        } else if (r.takeWord(beginChar)) {
            while (!r.takeWord(endChar)) {
                const auto code = r.hex();
                const auto v = r.hex();
                bool ok = false;
                const uint c = code ? code->toUInt(&ok, 16) : 0;
                const auto u = v ? units(*v) : std::nullopt;
                if (!ok || !u)
                    return std::nullopt;
                // Entries are keyed by code, so a later entry for a code replaces an earlier one.
                entries[c] = *u;
            }
        } else {
            return std::nullopt;
        }
    }

    bool changed = false;
    for (auto &[code, u] : entries) {
        auto to = mapped(u, map);
        if (to != u) {
            u = std::move(to);
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;

    // A section holds at most 100 entries.
    QByteArray sections;
    auto it = entries.begin();
    while (it != entries.end()) {
        QByteArray lines;
        int n = 0;
        for (; it != entries.end() && n < 100; ++it, ++n)
            lines += '<' + QByteArray::number(it->first, 16).rightJustified(4, '0').toUpper() + "> <" +
                     hexOf(it->second) + ">\n";
        sections += QByteArray::number(n) + " beginbfchar\n" + lines + "endbfchar\n";
    }
    // Dropping the last newline keeps the bytes after the old last end keyword directly after the
    // new endbfchar.
    sections.chop(1);
    return cmap.left(lineStart) + sections + cmap.mid(last);
}

// `object` is the entry's index in the section, which starts at object 0.
struct XrefEntry {
    int object = 0;
    qint64 offset = 0;
    bool used = false;
    QByteArray line; // as written, for free entries
};

} // namespace

// Qt's writer: "N 0 obj" objects one after another, one cross-reference
// section "xref / 0 N" of 20-byte entries, the trailer, "startxref".
QByteArray rewriteCharacterMaps(const QByteArray &pdf, const std::function<char32_t(char32_t)> &map)
{
    if (!pdf.contains(kCMapMark))
        return pdf;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return pdf;
    // 9 is the length of "startxref"; the number after it must point at "xref" inside the file.
    const auto xrefAt = numberAt(pdf, startxref + 9);
    if (!xrefAt || *xrefAt <= 0 || *xrefAt >= pdf.size() || !pdf.mid(*xrefAt).startsWith("xref"))
        return pdf;
    qsizetype at = *xrefAt + 4;
    qsizetype end = 0;
    const auto firstObject = numberAt(pdf, at, &end);
    // Only a section starting at object 0 is accepted.
    if (!firstObject || *firstObject != 0)
        return pdf;
    const auto count = numberAt(pdf, end, &end);
    if (!count || *count <= 0 || *count > 10000000)
        return pdf;
    at = end;
    while (at < pdf.size() && (pdf[at] == '\n' || pdf[at] == '\r' || pdf[at] == ' '))
        ++at;
    // Every entry is exactly 20 bytes, so 12 entries need 240 bytes before the trailer.
    if (at + *count * 20 > pdf.size())
        return pdf;
    std::vector<XrefEntry> xref;
    xref.reserve(size_t(*count));
    for (qint64 i = 0; i < *count; ++i) {
        const QByteArray line = pdf.mid(at + i * 20, 20);
        XrefEntry e;
        e.object = int(i);
        e.line = line;
        bool ok = false;
        e.offset = line.left(10).toLongLong(&ok);
        // In "0000001234 00000 n \n" the ten digits are the offset and byte 17 is the type: 'n'
        // for an object in use.
        e.used = line.size() == 20 && line[17] == 'n';
        // Every used offset must point before the cross-reference section, because each object's
        // bytes are taken to run up to the next object or to the xref.
        if (e.used && (!ok || e.offset <= 0 || e.offset >= *xrefAt))
            return pdf;
        xref.push_back(e);
    }
    const qsizetype trailer = at + *count * 20;

    std::vector<XrefEntry *> byOffset;
    for (XrefEntry &e : xref)
        if (e.used)
            byOffset.push_back(&e);
    if (byOffset.empty())
        return pdf;
    // In offset order, each object runs to the next used object's offset and the last one runs to
    // the xref, so bytes between objects travel with the object before them.
    std::sort(byOffset.begin(), byOffset.end(), [](auto *a, auto *b) { return a->offset < b->offset; });

    // The header, up to the first object, is copied as it stands.
    QByteArray out = pdf.left(byOffset.front()->offset);
    bool changed = false;
    for (size_t k = 0; k < byOffset.size(); ++k) {
        XrefEntry &e = *byOffset[k];
        const qint64 next = k + 1 < byOffset.size() ? byOffset[k + 1]->offset : *xrefAt;
        QByteArray object = pdf.mid(e.offset, next - e.offset);
        // The new offset is taken before the object is appended, so it points at the object's
        // first byte in the output.
        e.offset = out.size();
        // Only streams without /Filter hold the CMap as plain text that can be edited.
        if (object.contains(kCMapMark) && !object.contains("/Filter")) {
            // "N 0 obj\n<< /Length L >>\nstream\n" body "\nendstream\nendobj\n"
            const qsizetype lengthAt = object.indexOf("/Length");
            const qsizetype streamAt = object.indexOf("stream\n");
            qsizetype lengthEnd = 0;
            const auto length = lengthAt >= 0 ? numberAt(object, lengthAt + 7, &lengthEnd) : std::nullopt;
            const qsizetype bodyAt = streamAt + 7;
            // The body must end exactly where /Length says and be followed by endstream; otherwise
            // the object is copied unchanged.
            if (length && streamAt > lengthAt && bodyAt + *length <= object.size() &&
                object.mid(bodyAt + *length).trimmed().startsWith("endstream")) {
                const auto body = rewriteCMap(object.mid(bodyAt, *length), map);
                if (body) {
                    // The new object keeps everything up to "/Length", then a blank, the new
                    // length, the bytes between the old number and the body, the new body, and the
                    // old tail from endstream on.
                    object = object.left(lengthAt + 7) + ' ' + QByteArray::number(body->size()) +
                             object.mid(lengthEnd, bodyAt - lengthEnd) + *body + object.mid(bodyAt + *length);
                    changed = true;
                }
            }
        }
        out += object;
    }
    // When no map changed, the input bytes are returned, not the copy.
    if (!changed)
        return pdf;

    const qint64 newXref = out.size();
    out += "xref\n0 " + QByteArray::number(*count) + '\n';
    for (const XrefEntry &e : xref)
        out += e.used ? QByteArray::number(e.offset).rightJustified(10, '0') + " 00000 n \n" : e.line;
    QByteArray tail = pdf.mid(trailer);
    const qsizetype sx = tail.lastIndexOf("startxref");
    qsizetype numberEnd = 0;
    numberAt(tail, sx + 9, &numberEnd);
    // Only the number after startxref changes, and the blanks before it become a single newline.
    tail = tail.left(sx + 9) + '\n' + QByteArray::number(newXref) + tail.mid(numberEnd);
    return out + tail;
}

} // namespace mz::report
