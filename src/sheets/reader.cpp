/*
 * Reads either one worksheet or the list of worksheet names from a workbook file, choosing the
 * format by the file's first bytes rather than its extension. An .xlsx file is opened as a zip
 * archive: readBook follows the package relationships to the workbook part and its worksheets, and
 * readXlsxSheet streams one sheet's XML into SheetRow lists, resolving shared strings and cell
 * references along the way. An .xls file is handed to a separate helper program, and readXls
 * decodes its exit code and its binary standard output in the xlsprotocol stream format. Both
 * paths cap the number of cells, and they report failures as SheetError with a message meant for
 * the user.
 */
#include "sheets/reader.h"

#include "sheets/xlsprotocol.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace mz::sheets {

namespace {

// Messages shown to the user. kDamaged is the wording for most structural or read failures, so the
// caller sees one message whichever part broke.
const QString kNotWorkbook = QStringLiteral("文件不是Excel工作簿");
const QString kDamaged = QStringLiteral("工作簿已损坏或不完整");
const QString kTooLarge = QStringLiteral("工作表太大，无法读取");

// The same bound on the cells of a sheet for both formats.
constexpr quint64 kMaxCells = xls::kMaxCells;

// The message for a missing sheet lists the names the workbook does have, so the user can spot a
// near miss such as a renamed sheet.
QString noSheet(const QString &name, const QStringList &names)
{
    return QStringLiteral("工作簿里没有名为“%1”的工作表（现有：%2）")
        .arg(name, names.join(QStringLiteral("、")));
}

enum class Format { Xlsx, Xls, Unknown };

// The format is chosen from the first eight bytes only, so a renamed file is still read by its
// content. A file that matches neither prefix, including an empty file, is Unknown. A file that
// cannot be opened throws at once instead of being reported as the wrong format.
Format detect(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("无法打开文件 %1").arg(QDir::toNativeSeparators(path)));
    const QByteArray head = file.read(8);
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return Format::Xlsx;
    if (head == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Format::Xls;
    return Format::Unknown;
}

// ---------------------------------------------------------------- .xlsx

// Parts larger than this are refused rather than unpacked into memory.
constexpr zip_uint64_t kMaxPartSize = 512ull * 1024 * 1024;

// Owns one read-only libzip handle for the length of a read, and copying is deleted so the handle
// is discarded exactly once. ZIP_CHECKCONS makes opening fail on an archive whose directory is
// inconsistent, and that failure is reported as damage.
class ZipArchive {
public:
    explicit ZipArchive(const QString &path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_zip)
            throw SheetError(kDamaged);
    }
    // zip_discard closes the handle without writing anything back, which suits a handle that is
    // only read from.
    ~ZipArchive() { zip_discard(m_zip); }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Part names are looked up ignoring letter case, here and in read, so a relationship target
    // whose case differs from the stored entry still resolves.
    bool contains(const QString &name) const
    {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // Returns the whole entry in memory. The size from the archive directory is checked against
    // kMaxPartSize before the buffer is allocated, so a forged size cannot request an enormous
    // buffer. The loop then accepts short reads until that many bytes have arrived.
    QByteArray read(const QString &name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            throw SheetError(kDamaged);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || stat.size > kMaxPartSize)
            throw SheetError(kDamaged);
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw SheetError(kDamaged);
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        zip_int64_t done = 0;
        while (done < zip_int64_t(stat.size)) {
            const zip_int64_t n = zip_fread(file, data.data() + done, stat.size - zip_uint64_t(done));
            // A count of zero means end of data and a negative count means an error. Either leaves
            // done short, and the check below catches it.
            if (n <= 0)
                break;
            done += n;
        }
        // Reading to the end lets libzip check the entry's checksum.
        char extra = 0;
        const zip_int64_t tail = zip_fread(file, &extra, 1);
        // The entry must deliver exactly the announced size and then report end of data. More
        // bytes than announced, fewer bytes, or a checksum error all count as damage.
        const bool ok = done == zip_int64_t(stat.size) && tail == 0;
        zip_fclose(file);
        if (!ok)
            throw SheetError(kDamaged);
        return data;
    }

private:
    zip_t *m_zip = nullptr;
};

// Called after each parse loop. QXmlStreamReader stops at the first malformed spot and sets an
// error instead of throwing, so without this check a truncated part would silently yield partial
// data.
void checkXml(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw SheetError(kDamaged);
}

// Takes the first attribute named id that carries any namespace, so the prefixed id linking a
// <sheet> to its relationship is found and a plain id attribute without a namespace is ignored.
QString relationshipId(const QXmlStreamReader &xml)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

// Returns the folder of a part with its trailing slash: "xl/" for "xl/workbook.xml". It is empty
// for a part at the package root and for the empty name used for the root relationships.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target is relative to the folder of the part that holds
// it, unless it starts at the package root.
QString resolve(const QString &base, const QString &target)
{
    // With base "xl/workbook.xml", the target "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and the target "/xl/styles.xml" gives "xl/styles.xml".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folderOf(base) + target;
    QStringList parts;
    // Normalises the path: "." and empty segments vanish, and ".." drops the previous folder or is
    // ignored at the root. So "xl/drawings/../media/a.png" becomes "xl/media/a.png", and no result
    // climbs above the package.
    for (const QString &p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// One package relationship: its type URI, and its target already resolved to a part name inside
// the archive.
struct Relationship {
    QString type;
    QString target;
};

// Maps each relationship id of `part` to its type and resolved target. The relationships sit
// beside the part in a _rels folder: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels", and the
// empty part name gives "_rels/.rels" for the package root. A part without such a file simply has
// no relationships; this is not an error.
QHash<QString, Relationship> readRelationships(const ZipArchive &zip, const QString &part)
{
    const QString relsPart = folderOf(part) + QStringLiteral("_rels/")
                             + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
    QHash<QString, Relationship> result;
    if (!zip.contains(relsPart))
        return result;
    QXmlStreamReader xml(zip.read(relsPart));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            // External targets (links to other files) are not parts.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            result.insert(a.value(QLatin1String("Id")).toString(),
                          {a.value(QLatin1String("Type")).toString(),
                           resolve(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    checkXml(xml);
    return result;
}

// Returns the target of the first relationship whose type URI ends with `typeEnd`, or empty when
// none does. Matching only the end accepts the type under any base URI. If several match, hash
// order decides which one wins.
QString partOfType(const QHash<QString, Relationship> &rels, const QString &typeEnd)
{
    for (const Relationship &r : rels) {
        if (r.type.endsWith(typeEnd))
            return r.target;
    }
    return {};
}

// The text of a rich or plain string item (<si> or <is>), without the
// phonetic guides (<rPh>) East Asian versions of Excel add.
QString readStringItem(QXmlStreamReader &xml)
{
    // The element's own name (si or is) marks where the item ends. Nested rich-text runs are
    // walked through, and their <t> texts are joined.
    const QString end = xml.name().toString();
    QString text;
    // Counts how many <rPh> elements are open, so a <t> at any depth inside them is left out.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    checkXml(xml);
    return text;
}

// Index i of the result is the i-th <si>, which cells of type "s" refer to by number. An empty
// item is kept as an empty string so the later indices do not shift.
QStringList readSharedStrings(const QByteArray &data)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << readStringItem(xml);
    }
    checkXml(xml);
    return strings;
}

// A worksheet's displayed name and the archive part that holds its cells.
struct XlsxSheet {
    QString name;
    QString part;
};

struct XlsxBook {
    QString workbookPart;
    QList<XlsxSheet> sheets;
    QString sharedStringsPart;
};

// Finds the workbook part through the package root's officeDocument relationship and falls back to
// xl/workbook.xml when the root names none; if that part is absent, the file is a zip but not a
// workbook. The workbook's own relationships then give the shared strings part and map each
// <sheet> to its part, keeping workbook order.
XlsxBook readBook(const ZipArchive &zip)
{
    XlsxBook book;
    book.workbookPart = partOfType(readRelationships(zip, QString()), QStringLiteral("/officeDocument"));
    if (book.workbookPart.isEmpty())
        book.workbookPart = QStringLiteral("xl/workbook.xml");
    if (!zip.contains(book.workbookPart))
        throw SheetError(kNotWorkbook);

    const QHash<QString, Relationship> rels = readRelationships(zip, book.workbookPart);
    book.sharedStringsPart = partOfType(rels, QStringLiteral("/sharedStrings"));

    QXmlStreamReader xml(zip.read(book.workbookPart));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            // A <sheet> whose id has no matching relationship is skipped rather than treated as
            // damage.
            const auto rel = rels.constFind(relationshipId(xml));
            // Chart sheets and dialog sheets hold no cells.
            if (rel != rels.cend() && rel->type.endsWith(QLatin1String("/worksheet")))
                book.sheets << XlsxSheet{name, rel->target};
        }
    }
    checkXml(xml);
    return book;
}

// "BC12" -> column 54 (from 0) and row 12; false for anything else.
bool parseReference(QStringView ref, int *column, int *row)
{
    qsizetype i = 0;
    int col = 0;
    // Only ASCII letters count as column letters, read as bijective base 26 (A=1 … Z=26, AA=27).
    // So BC is 2×26+3=55, returned as 54. The check inside the loop stops past 16384 columns,
    // before a long run of letters could overflow.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    // A reference with no letters, no valid number after them, or a row outside 1 to 1048576 is
    // refused.
    if (i == 0)
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > 1048576)
        return false;
    *column = col - 1;
    *row = r;
    return true;
}

// Turns one <c> element's type, <v> text and inline string into a value. Empty text from any
// source becomes a null QVariant, so the cell counts as empty. Types n and b, and a cell with no
// type, become doubles, so a boolean reads as 0 or 1. A shared-string index outside the table, or
// a number that does not parse, means damage.
QVariant cellValue(const QString &type, const QString &raw, const QString &inlineText,
                   const QStringList &shared)
{
    if (type == QLatin1String("inlineStr"))
        return inlineText.isEmpty() ? QVariant() : QVariant(inlineText);
    if (raw.isEmpty())
        return {};
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = raw.toInt(&ok);
        if (!ok || index < 0 || index >= shared.size())
            throw SheetError(kDamaged);
        return shared[index].isEmpty() ? QVariant() : QVariant(shared[index]);
    }
    if (type.isEmpty() || type == QLatin1String("n") || type == QLatin1String("b")) {
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (!ok)
            throw SheetError(kDamaged);
        return number;
    }
    // "str" (a formula's text), "e" (an error such as #N/A), "d" (ISO date)
    return raw;
}

// Streams the worksheet XML once. Between <c> and </c> it collects the type, value and inline
// text, then stores the value at its column; at </row> it appends the row if any cell held a
// value. The shared strings are loaded first, because each cell is resolved as it closes.
Sheet readXlsxSheet(const ZipArchive &zip, const XlsxBook &book, const XlsxSheet &which)
{
    const QStringList shared = !book.sharedStringsPart.isEmpty() && zip.contains(book.sharedStringsPart)
                                   ? readSharedStrings(zip.read(book.sharedStringsPart))
                                   : QStringList();
    Sheet sheet;
    sheet.name = which.name;

    QXmlStreamReader xml(zip.read(which.part));
    SheetRow row;
    bool inRow = false;
    int lastRow = 0;
    int nextColumn = 0;
    quint64 cells = 0;
    // The cell being read.
    int column = 0;
    QString type;
    QString raw;
    QString inlineText;

    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                bool ok = true;
                // A <row> without an r attribute follows the previous row, so an unnumbered first
                // row is row 1.
                const int number = r.isEmpty() ? lastRow + 1 : r.toInt(&ok);
                if (!ok || number < 1 || number > 1048576)
                    throw SheetError(kDamaged);
                row = SheetRow{number, {}};
                lastRow = number;
                nextColumn = 0;
                inRow = true;
            } else if (name == QLatin1String("c")) {
                if (!inRow)
                    throw SheetError(kDamaged);
                const auto a = xml.attributes();
                const QStringView ref = a.value(QLatin1String("r"));
                // A cell without a reference follows the previous cell of its row, starting at
                // column A. A cell with a reference must name the row it sits in, or the file is
                // taken as damaged.
                column = nextColumn;
                if (!ref.isEmpty()) {
                    int refRow = 0;
                    if (!parseReference(ref, &column, &refRow) || refRow != row.number)
                        throw SheetError(kDamaged);
                }
                type = a.value(QLatin1String("t")).toString();
                // Reset for each cell, so a cell without <v> or <is> does not inherit the previous
                // cell's value.
                raw.clear();
                inlineText.clear();
            } else if (name == QLatin1String("v")) {
                raw = xml.readElementText();
            } else if (name == QLatin1String("is")) {
                inlineText = readStringItem(xml);
            } else if (name == QLatin1String("f")) {
                // Formula text is skipped. The result stored in <v> is what gets read.
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("c")) {
                const QVariant value = cellValue(type, raw, inlineText, shared);
                if (!value.isNull()) {
                    // The row grows only up to the last cell with a value, and gaps in between
                    // stay null. A second cell at a column already filled overwrites the first.
                    if (row.cells.size() <= column)
                        row.cells.resize(column + 1);
                    row.cells[column] = value;
                }
                nextColumn = column + 1;
            } else if (name == QLatin1String("row")) {
                if (!row.cells.isEmpty()) {
                    // Rows are kept from column A: a few cells far to the
                    // right in many rows would otherwise fill the memory.
                    cells += quint64(row.cells.size());
                    if (cells > kMaxCells)
                        throw SheetError(kTooLarge);
                    sheet.rows << row;
                }
                inRow = false;
            }
        }
    }
    checkXml(xml);
    // Rows are appended in file order and may arrive out of order. Sorting by number puts them top
    // down, and the stable sort keeps rows with the same number in file order.
    std::stable_sort(sheet.rows.begin(), sheet.rows.end(),
                     [](const SheetRow &a, const SheetRow &b) { return a.number < b.number; });
    return sheet;
}

// ----------------------------------------------------------------- .xls

// A sheet the program can take in a few seconds is read well within this.
constexpr int kXlsTimeoutMs = 60000;

// The helper is looked for beside the running executable, not on the search path.
QString xlsHelper()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mozhou-xls"));
}

// Decoded helper output: every sheet name, the position of the requested sheet (-1 when none
// matched or none was asked for), and that sheet's non-empty rows in order.
struct XlsBook {
    QStringList names;
    qsizetype index = -1; // of the sheet asked for
    QList<SheetRow> rows;
};

// Reads the names and, when `sheet` is given, that sheet's cells through
// the .xls reading process (see xlsprotocol.h): whatever the file does to
// the .xls library happens there.
XlsBook readXls(const QString &path, const QString &sheet)
{
    const QString helper = xlsHelper();
    if (!QFileInfo(helper).isExecutable())
        throw SheetError(QStringLiteral("找不到读取.xls文件的程序 %1，请重新安装本软件")
                             .arg(QDir::toNativeSeparators(helper)));
    // A null `sheet` passes the path alone, which asks for names only. Any non-null name, even an
    // empty one, adds a second argument and makes the output carry an index and cells.
    QStringList arguments{path};
    if (!sheet.isNull())
        arguments << sheet;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output is kept; the helper's standard error goes to the null device.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(helper, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        throw SheetError(QStringLiteral("无法启动读取.xls文件的程序 %1").arg(QDir::toNativeSeparators(helper)));
    // A helper still running after the timeout is killed and waited for, so no process outlives
    // the call, and the file is reported as damaged. A crashed helper is treated the same way.
    if (!process.waitForFinished(kXlsTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw SheetError(kDamaged);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw SheetError(kDamaged);
    // Exit code 0 means the output is complete. The protocol's codes for a password and for an
    // over-large sheet get their own messages, and any other code means damage.
    switch (process.exitCode()) {
    case 0:
        break;
    case xls::kPassword:
        throw SheetError(QStringLiteral("工作簿设有密码，无法读取"));
    case xls::kTooLarge:
        throw SheetError(kTooLarge);
    default:
        throw SheetError(kDamaged);
    }

    XlsBook book;
    // Read only after the helper has ended. Layout: the list of names; then, when a sheet was
    // asked for, a qint32 index (negative when not found) and cell records of row, column, kind
    // and a double or QString, ended by a row number of 0.
    QDataStream in(process.readAllStandardOutput());
    in.setVersion(xls::kStreamVersion);
    in >> book.names;
    if (!sheet.isNull()) {
        qint32 index = -1;
        in >> index;
        // An index past the name list cannot be trusted. A negative index is passed on, and
        // readSheet reports the missing sheet.
        if (index >= book.names.size())
            throw SheetError(kDamaged);
        book.index = index;
        if (index >= 0) {
            SheetRow row;
            quint64 cells = 0;
            while (in.status() == QDataStream::Ok) {
                qint32 r = 0;
                in >> r;
                if (r == 0)
                    break;
                qint32 c = 0;
                quint8 kind = 0;
                in >> c >> kind;
                QVariant value;
                if (kind == xls::kNumber) {
                    double number = 0;
                    in >> number;
                    value = number;
                } else {
                    QString text;
                    in >> text;
                    value = text;
                }
                // Each record is checked after it is read: row numbers may not go backwards,
                // columns must lie in 0 to 65535, and the kind must be one of the two known ones.
                if (in.status() != QDataStream::Ok || c < 0 || c > 0xffff || r < row.number
                    || (kind != xls::kNumber && kind != xls::kText))
                    throw SheetError(kDamaged);
                // A new row number closes the previous row. Rows start from number 0 and a record
                // of row 0 ends the loop, so the first record always opens a new row.
                if (r != row.number) {
                    if (!row.cells.isEmpty())
                        book.rows << row;
                    row = SheetRow{r, {}};
                }
                // Within a row, columns must strictly increase, so no cell is written twice, and
                // resizing to c+1 leaves skipped columns null. Here each stored cell counts toward
                // kMaxCells, whereas the .xlsx reader counts row widths.
                if (c < row.cells.size() || ++cells > kMaxCells)
                    throw SheetError(kDamaged);
                row.cells.resize(c + 1);
                row.cells[c] = value;
            }
            if (!row.cells.isEmpty())
                book.rows << row;
        }
    }
    // A stream that ends early or holds malformed data at any point, including in the names, fails
    // here.
    if (in.status() != QDataStream::Ok)
        throw SheetError(kDamaged);
    return book;
}

// Returns the position of the first name equal to `name` ignoring letter case, or -1.
qsizetype findName(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// Names only: for .xls the helper runs without a sheet name, so no cells are sent.
QStringList sheetNames(const QString &path)
{
    switch (detect(path)) {
    case Format::Xlsx: {
        ZipArchive zip(path);
        QStringList names;
        for (const XlsxSheet &s : readBook(zip).sheets)
            names << s.name;
        return names;
    }
    case Format::Xls:
        return readXls(path, QString()).names;
    case Format::Unknown:
        break;
    }
    throw SheetError(kNotWorkbook);
}

Sheet readSheet(const QString &path, const QString &name)
{
    switch (detect(path)) {
    case Format::Xlsx: {
        ZipArchive zip(path);
        const XlsxBook book = readBook(zip);
        QStringList names;
        for (const XlsxSheet &s : book.sheets)
            names << s.name;
        // The sheet keeps the workbook's spelling of its name, not the spelling asked for.
        const qsizetype i = findName(names, name);
        if (i < 0)
            throw SheetError(noSheet(name, names));
        return readXlsxSheet(zip, book, book.sheets[i]);
    }
    case Format::Xls: {
        // A null name is sent as an empty one so that the helper still returns an index. A missing
        // sheet is then reported with the list of names, instead of only names coming back.
        XlsBook book = readXls(path, name.isNull() ? QStringLiteral("") : name);
        if (book.index < 0)
            throw SheetError(noSheet(name, book.names));
        return Sheet{book.names[book.index], std::move(book.rows)};
    }
    case Format::Unknown:
        break;
    }
    throw SheetError(kNotWorkbook);
}

} // namespace mz::sheets
