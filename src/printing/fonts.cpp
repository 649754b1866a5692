/*
 * Maps a font name written in a template to installed families and a line height, then turns the
 * template's font height and style bits into a pixel-sized QFont with the line height and baseline
 * to lay text out by. FontTable::add parses "names = families; height" lines into a map keyed by
 * the trimmed, lower-cased name without a leading '@'. shared() builds one table from the built-in
 * text and then report-fonts.txt beside the program, so lines in the file replace built-in ones
 * for the same name. resolve() looks a name up, keeps only installed families plus the CJK family,
 * measures the first of them and caches that per key. printFont() scales those measures to the
 * requested size.
 */
#include "printing/fonts.h"

#include "printing/template.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <cmath>
#include <mutex>

Q_LOGGING_CATEGORY(lcFonts, "mz.report.fonts")

namespace mz::report {

// add() reads this before report-fonts.txt, so a file line naming the same key replaces one of
// these. The "*" line is the mapping that lookup() falls back to.
QString FontTable::builtInText()
{
    // Kept in step with templates/report-fonts.txt (a test compares them).
    return QStringLiteral(
        "Arial, Helvetica = Liberation Sans, Noto Sans CJK SC\n"
        "Times New Roman, Times = Liberation Serif, Noto Serif CJK SC\n"
        "Courier New, Courier = Liberation Mono, Noto Sans Mono CJK SC\n"
        "宋体, SimSun, 新宋体, NSimSun, 仿宋, FangSong, 仿宋_GB2312 = AR PL UMing CN, Noto Serif CJK SC; 1.0\n"
        "黑体, SimHei = Noto Sans Mono CJK SC; 1.0\n"
        "微软雅黑, Microsoft YaHei = Noto Sans CJK SC; 1.32\n"
        "楷体, KaiTi, 楷体_GB2312 = AR PL UKai CN, Noto Serif CJK SC; 1.0\n"
        "* = Liberation Sans, Noto Sans CJK SC\n");
}

namespace {

// Normalises a name for the map. For example, "  @SimSun " becomes "simsun". Only one leading '@'
// is removed, after trimming.
QString key(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    return name.toLower();
}

// Splits on ASCII or full-width commas and drops blank parts. For example, "A ,，B," yields [A, B].
QStringList splitList(const QString &s)
{
    QString t = s;
    t.replace(QChar(0xFF0C), QLatin1Char(',')); // full-width comma
    QStringList out;
    for (const QString &part : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

} // namespace

void FontTable::add(const QString &text, QStringList *problems)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line without '=' leaves both the names and the families empty, so it is reported as a
        // problem below.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString right = eq < 0 ? QString() : line.mid(eq + 1);
        FontMapping m;
        const qsizetype semi = right.indexOf(QLatin1Char(';'));
        bool ok = true;
        // Text after the first ';' is the line height, so "...; 1.32" sets 1.32. An empty height
        // keeps 0, the printing font's own. A non-number, or a value not strictly between 0.5 and
        // 3, makes the line a problem.
        if (semi >= 0) {
            QString height = right.mid(semi + 1).trimmed();
            right.truncate(semi);
            if (!height.isEmpty()) {
                m.lineHeight = height.toDouble(&ok);
                ok = ok && m.lineHeight > 0.5 && m.lineHeight < 3;
            }
        }
        m.families = splitList(right);
        const QStringList names = eq < 0 ? QStringList() : splitList(line.left(eq));
        // A bad line is skipped whole; the lines already added stay in the map.
        if (!ok || names.isEmpty() || m.families.isEmpty()) {
            if (problems)
                problems->append(QStringLiteral("第 %1 行：%2").arg(n + 1).arg(line));
            continue;
        }
        // Each name gets its own copy of the mapping. A name seen again, here or in a later add(),
        // replaces the earlier mapping.
        for (const QString &name : names)
            m_map.insert(key(name), m);
    }
}

bool FontTable::contains(const QString &templateName) const { return m_map.contains(key(templateName)); }

// Order of lookup: the table entry; then an installed family of exactly that name, with the CJK
// family behind it and its own line height; then the "*" entry; then the CJK family alone.
FontMapping FontTable::lookup(const QString &templateName) const
{
    const QString k = key(templateName);
    auto it = m_map.constFind(k);
    if (it != m_map.constEnd())
        return it.value();
    // A font the shop has installed prints as itself.
    if (!k.isEmpty() && QFontDatabase::hasFamily(templateName.trimmed()))
        return FontMapping{{templateName.trimmed(), kCjkFamily}, 0};
    return m_map.value(QStringLiteral("*"), FontMapping{{kCjkFamily}, 0});
}

const FontTable &FontTable::shared()
{
    static const FontTable table = [] {
        FontTable t;
        t.add(builtInText());
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report-fonts.txt"));
        QFile file(path);
        // A missing or unreadable file leaves only the built-in table. Unreadable lines are logged
        // as warnings and skipped, not returned.
        if (file.exists() && file.open(QIODevice::ReadOnly)) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            QStringList problems;
            t.add(utf8.decode(file.readAll()), &problems);
            for (const QString &p : problems)
                qCWarning(lcFonts).noquote() << QStringLiteral("report-fonts.txt 中无法识别的行，已略过：%1").arg(p);
        }
        return t;
    }();
    return table;
}

namespace {

struct Resolved {
    QStringList families;
    double lineHeight = 0;
    double ascentShare = 0; // of the printing font's ascent + descent
    double ownHeight = 0;   // ascent + descent of the printing font, per pixel of size
    double ownAscent = 0;
};

// Results are cached per key, so spellings that differ only in case or a leading '@' share one
// entry. The lock is not held while looking up and measuring, so two threads may resolve the same
// key; the later insert replaces the earlier one.
Resolved resolve(const QString &templateName)
{
    static std::mutex lock;
    static QHash<QString, Resolved> cache;
    const QString k = key(templateName);
    {
        std::lock_guard guard(lock);
        auto it = cache.constFind(k);
        if (it != cache.constEnd())
            return it.value();
    }
    const FontMapping m = FontTable::shared().lookup(templateName);
    Resolved r;
    for (const QString &family : m.families)
        if (QFontDatabase::hasFamily(family))
            r.families << family;
    // Chinese must print whatever the table says.
    if (!r.families.contains(kCjkFamily, Qt::CaseInsensitive))
        r.families << kCjkFamily;
    r.lineHeight = m.lineHeight;
    QFont probe;
    // front() always exists, because the CJK family was appended above if it was absent.
    probe.setFamilies({r.families.front()});
    // The font is measured at 200 px and the result divided back, so the values are per pixel of
    // size. For example, ascent 176 and descent 44 give ownHeight 1.1, ownAscent 0.88 and
    // ascentShare 0.8.
    probe.setPixelSize(200);
    const QFontMetricsF fm(probe);
    r.ownHeight = (fm.ascent() + fm.descent()) / 200;
    r.ownAscent = fm.ascent() / 200;
    r.ascentShare = fm.ascent() / (fm.ascent() + fm.descent());
    std::lock_guard guard(lock);
    cache.insert(k, r);
    return r;
}

} // namespace

PrintFont printFont(const QString &templateName, double fontHeight, int style)
{
    const Resolved r = resolve(templateName);
    const double lineEm = r.lineHeight > 0 ? r.lineHeight : r.ownHeight;
    // A negative height is the size itself. A positive height is a whole line, divided by the
    // line's multiple floored at 0.5. For example, height 22 with a multiple of 1.1 gives size 20.
    double size = fontHeight < 0 ? -fontHeight : fontHeight / std::max(0.5, lineEm);
    // NaN, infinity, zero and sizes under 1 all become 1.
    if (!std::isfinite(size) || size < 1)
        size = 1;
    size = std::min(size, 1000.0); // taller than a sheet of paper: a broken file
    PrintFont out;
    out.font.setFamilies(r.families);
    out.font.setPixelSize(std::max(1, int(std::lround(size))));
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    out.font.setBold(style & 1);
    out.font.setItalic(style & 2);
    out.font.setUnderline(style & 4);
    out.font.setStrikeOut(style & 8);
    out.font.setStyleStrategy(QFont::PreferNoShaping);
    // Lines are laid out by the size the template asked for, not the pixel
    // size the font was rounded to.
    out.lineHeight = lineEm * size;
    // Where the table sets the line, the baseline sits at the printing
    // font's share of it, but low enough for a full ideograph above it
    // (宋体 and 黑体 keep 0.86 of their size above the baseline).
    out.ascent = r.lineHeight > 0 ? std::max(r.ascentShare * out.lineHeight, std::min(out.lineHeight, 0.86 * size))
                                  : r.ownAscent * size;
    return out;
}

} // namespace mz::report
