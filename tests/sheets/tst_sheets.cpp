/*
 * Tests the spreadsheet export and import against a fresh test database per slot. Workbooks come
 * from the program's own writer, from hand-built zip parts for other writers' layouts, or from a
 * Perl script for Excel 97-2003 files. They are then read back with sheetNames and readSheet, or
 * loaded with importFile, and the affected table is compared through contents(). Refusals are
 * checked through ImportError: the message's opening text, sheetRow, fileAtFault and detail. Every
 * failed import must also leave the table exactly as it was before.
 */
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "sheets/reader.h"
#include "sheets/writer.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include <zip.h>

#include <memory>

using namespace mz;
using namespace mz::sheets;

// Registers ImportKind so the _data functions can use it as a QTest column and QFETCH can read it
// back.
Q_DECLARE_METATYPE(mz::sheets::ImportKind)

namespace {

// Stands in for a NULL column in contents(), so a NULL and an empty text never compare equal.
const QString kNull = QStringLiteral("<空>");

// A double held in a QVariant has metaType Double, which writeXls and rawCells test to write a
// number cell rather than a text cell.
QVariant num(double v) { return v; }
// Decodes UTF-8 literals so the Chinese cell texts compare equal to what the readers return as
// QString.
QVariant txt(const char *utf8) { return QString::fromUtf8(utf8); }

// Each text becomes one string cell, in order; used mostly for header rows of column names.
QVariantList textRow(const QStringList &texts)
{
    QVariantList row;
    for (const QString &t : texts)
        row << t;
    return row;
}

// Column and table names go into the SQL text; only the values are bound. For example, columns
// {编号, 名称} give "insert into T (编号, 名称) values (:v0, :v1)", and values are paired with the
// placeholders by position.
void insertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral(":v%1").arg(i);
    Sql q(QStringLiteral("insert into %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    q.add(QStringLiteral("values (%1)").arg(marks.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bind(QStringLiteral("v%1").arg(i), values[i]);
    q.exec();
}

// The table's import columns as texts, rows ordered by code, so two
// states compare whatever types the engine hands back.
QList<QStringList> contents(ImportKind kind)
{
    // The optional import columns are included, so round trips also check the columns an import
    // may leave empty.
    const QStringList columns = importColumns(kind) + optionalImportColumns(kind);
    Sql q(QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), importTable(kind)));
    // Ordering by code makes the row order independent of insertion order and of the database
    // engine.
    q.add(QStringLiteral("order by 编号"));
    q.exec();
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (const QString &c : columns)
            row << (q.value(c).isNull() ? kNull : q.value(c).toString());
        rows << row;
    }
    return rows;
}

// The sheet name defaults to the file name without its last suffix, so "客户.xlsx" gets the sheet
// "客户". That is the sheet the import looks for, as the "misnamed sheet" cases below rely on.
QString writeFile(const QString &folder, const QString &fileName, const CellRows &rows,
                  const QString &sheetName = {})
{
    // The file name is joined to the folder as given, with no extension added here.
    const QString path = QDir(folder).filePath(fileName);
    writeWorkbook(path, sheetName.isEmpty() ? QFileInfo(path).completeBaseName() : sheetName, rows);
    return path;
}

// Supplier import columns as a header row; customer imports in this file read the same header.
QVariantList partyHeader() { return textRow(importColumns(ImportKind::Suppliers)); }

// Suppliers as the shop keeps them: Chinese text, digits kept as text,
// empty cells.
const QList<QVariantList> &supplierRows()
{
    // Built once, in importColumns(Suppliers) order with ten cells per row. Codes and phone
    // numbers are texts, so "0073" keeps its leading zero.
    static const QList<QVariantList> rows = {
        {txt("G001"), txt("华南材料公司"), txt("020-12345678"), QVariant(), txt("广州市天河路1号"),
         txt("510000"), txt("王经理"), txt("工商银行"), txt("6222020200112233"), txt("月结")},
        {txt("G002"), txt("亚克力供应商"), txt("13800138000"), txt("020-87654321"), QVariant(),
         QVariant(), txt("李四"), QVariant(), QVariant(), QVariant()},
        {txt("0073"), txt("灯箱布批发部"), QVariant(), QVariant(), txt("佛山"), QVariant(), QVariant(),
         QVariant(), QVariant(), txt("编号以0开头")},
    };
    return rows;
}

const QList<QVariantList> &materialRows()
{
    // Nineteen cells per row in importColumns(Materials) order. The rows mix texts, fractions,
    // zero and a negative number, so both text and numeric columns are carried through export and
    // import.
    static const QList<QVariantList> rows = {
        {txt("6901234567892"), txt("AK-003"), txt("亚克力板"), num(20), txt("3mm"), txt("1220×2440"),
         txt("板材"), txt("张"), num(85.5), num(128), num(100), num(10), txt("华南塑胶厂"), txt("YKLB"),
         txt("GDLS"), txt("华南材料公司"), txt("主仓库"), txt("广东"), txt("透明")},
        {txt("0012"), QVariant(), txt("灯箱布"), num(0.25), QVariant(), QVariant(), txt("布料"), txt("米"),
         num(12.3456), QVariant(), QVariant(), num(0), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant()},
        {txt("LED-5050"), txt("5050"), txt("LED模组"), num(-3), txt("5050"), txt("三灯"), txt("光源"),
         txt("个"), num(1.2), num(2.5), num(5000), num(200), QVariant(), txt("LEDMZ"), QVariant(),
         QVariant(), txt("二号仓"), QVariant(), QVariant()},
    };
    return rows;
}

// The perl writer of Debian's libspreadsheet-writeexcel-perl makes the
// Excel 97-2003 files shops still keep. Cells: "s:text", "n:number" or
// nothing, separated by tabs; the first line names the sheet.
const char *const kXlsScript = R"PERL(
use strict;
use warnings;
use Spreadsheet::WriteExcel;
open(my $in, '<:encoding(UTF-8)', $ARGV[1]) or die "cannot read $ARGV[1]";
my $name = <$in>;
chomp $name;
my $book = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
$book->add_worksheet('说明')->write_string(0, 0, 'x');
my $sheet = $book->add_worksheet($name);
my $r = 0;
while (my $line = <$in>) {
    chomp $line;
    my @cells = split /\t/, $line, -1;
    for my $c (0 .. $#cells) {
        my $v = $cells[$c];
        if ($v =~ /^n:(.*)$/) { $sheet->write_number($r, $c, $1); }
        elsif ($v =~ /^s:(.*)$/) { $sheet->write_string($r, $c, $1); }
    }
    $r++;
}
$book->close() or die "cannot close";
)PERL";

// Writes the script and a tab-separated data file into the folder, then runs Perl on them. On any
// failure, including a timeout or a missing Perl, it returns an empty path. For example, the row
// {txt("G001"), QVariant(), num(85.5)} becomes the line "s:G001", empty, "n:85.5" joined by tabs.
// The script adds a sheet before the named one, as xlsFileIsRead checks.
QString writeXls(const QString &folder, const QString &fileName, const QString &sheetName,
                 const CellRows &rows)
{
    const QString script = QDir(folder).filePath(QStringLiteral("xls.pl"));
    const QString data = QDir(folder).filePath(QStringLiteral("xls.txt"));
    QFile s(script);
    if (!s.open(QIODevice::WriteOnly))
        return {};
    // Without "use utf8" Perl would read the non-ASCII sheet name in the script's source as bytes
    // rather than characters.
    s.write("use utf8;\n");
    s.write(kXlsScript);
    s.close();

    QStringList lines{sheetName};
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row) {
            // An empty field matches neither of the script's patterns, so that cell is left
            // unwritten.
            if (v.isNull())
                cells << QString();
            else if (v.metaType().id() == QMetaType::Double)
                cells << QStringLiteral("n:") + QString::number(v.toDouble(), 'g', 17);
            else
                cells << QStringLiteral("s:") + v.toString();
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    QFile d(data);
    if (!d.open(QIODevice::WriteOnly))
        return {};
    // The first line is the sheet name, which the script reads before its loop over the cell
    // lines.
    d.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    d.close();

    const QString path = QDir(folder).filePath(fileName);
    QProcess perl;
    // Arguments follow the script's $ARGV: the output workbook first, then the data file.
    perl.start(QStringLiteral("perl"), {script, path, data});
    // waitForFinished returns false on a start failure or after sixty seconds; the script's error
    // output is logged to show the cause.
    if (!perl.waitForFinished(60000) || perl.exitCode() != 0) {
        qWarning() << perl.readAllStandardError();
        return {};
    }
    return path;
}

// A workbook as other programs write it, part by part.
bool writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &parts)
{
    // Parts are added in the order given under the names given, so tests control entry names
    // exactly, including absolute targets.
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, data] : parts) {
        // With freep 0, libzip neither copies nor frees the buffer, so each part's bytes must stay
        // alive until zip_close; the parts list is held by reference for the whole call.
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that was not added still belongs to the caller and is freed here.
            zip_source_free(source);
            // Discarding drops the archive without writing anything.
            zip_discard(zip);
            return false;
        }
    }
    // The archive is only written at zip_close, so its result decides success.
    return zip_close(zip) == 0;
}

// A one-sheet workbook whose cells are given as written in the sheet's
// XML, for values no writer of ours produces (NaN, infinity).
bool writeRawSheet(const QString &path, const QString &sheetName, const QList<QByteArray> &rows)
{
    // The two namespaces the workbook and sheet roots declare, joined into one attribute string.
    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Rows carry no r attribute, so the reader numbers them in order from 1; the third row given
    // is sheet row 3.
    QByteArray data;
    for (const QByteArray &row : rows)
        data += "<row>" + row + "</row>";
    // The package is built from four parts only: root relationships, workbook, workbook
    // relationships and the one worksheet. There are no shared strings, so every text must be
    // inline.
    return writeZip(path, {
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="a" Type=")" + rel + R"(officeDocument" Target="xl/workbook.xml"/>)"
                        "</Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + R"(><sheets><sheet name=")" + sheetName.toUtf8()
                                + R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + data + "</sheetData></worksheet>"},
    });
}

// Cells in a row's XML: texts inline, numbers as the shortest exact text.
QByteArray rawCells(const QVariantList &cells)
{
    // An empty <c/> keeps the place of a NULL, since cells carry no reference. For example,
    // {txt("A"), QVariant(), num(2)} gives an inline "A", an empty cell, then a cell with value 2.
    QByteArray xml;
    for (const QVariant &v : cells) {
        if (v.isNull())
            xml += "<c/>";
        else if (v.metaType().id() == QMetaType::Double)
            xml += "<c><v>" + QByteArray::number(v.toDouble(), 'g', 17) + "</v></c>";
        else
            xml += R"(<c t="inlineStr"><is><t>)" + v.toString().toUtf8() + "</t></is></c>";
    }
    return xml;
}

// Folder of the checked-in test workbooks copied by brokenFilesOfThePastRefused.
const QString kData = QStringLiteral(MZ_TEST_DATA_DIR);

} // namespace

// init gives every slot a new TestDatabase, whose folder() receives the workbooks written; cleanup
// drops it, so no rows or files carry over between slots.
class TestSheets : public QObject {
    Q_OBJECT
private slots:
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void exportLayout();
    void exportOfEmptyListHasTitleOnly();
    void exportTitleNotAllowedInNames();
    void exportRowsFromModel();
    void exportNobodyOpensSaysWhere();
    void readerKeepsPositions_data();
    void readerKeepsPositions();
    void readsWorkbookOfOtherWriters();
    void roundTrip_data();
    void roundTrip();
    void secondImportAddsNothing();
    void codeInUseNamesItsMaterial();
    void badFileImportsNothing_data();
    void badFileImportsNothing();
    void xlsFileIsRead();
    void materialTemplateImports();
    void numbersOutOfReachRefused_data();
    void numbersOutOfReachRefused();
    void brokenFilesOfThePastRefused_data();
    void brokenFilesOfThePastRefused();
    void databaseThatStopsTheImportIsNamed_data();
    void databaseThatStopsTheImportIsNamed();

private:
    // Owned here so that cleanup can reset it before the next slot's init.
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestSheets::exportLayout()
{
    // The first supplier has a NULL postcode; the second has a blank inside its name, which must
    // survive export.
    insertRow("gys", {"编号", "名称", "电话", "邮编"}, {"G001", "华南材料公司", "020-1234", QVariant()});
    insertRow("gys", {"编号", "名称"}, {"G002", "亚克力 供应商"});
    insertRow("staff", {"编号", "姓名", "接单比例"}, {"Y01", "张三", 2.5});

    // Each ExportColumn pairs a table column with its title; the blanks in "编 号" and " 电话 " are
    // gone in the written titles row.
    const QList<ExportColumn> columns = {
        {"名称", "名称"}, {"编号", "编 号"}, {"电话", " 电话 "}, {"邮编", "邮编"}};
    Sql q("select * from gys order by 编号");
    q.exec();
    const ExportList list{"供应商资料", columns, rowsFromQuery(q, columns)};
    const QString path = exportWorkbook(list, QDir(m_db->folder()).filePath("供应商资料.xlsx"));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("供应商资料.xlsx"));

    // Row 1 holds the title in its third cell, row 2 the titles, then one row per record. G001's
    // NULL postcode is its last cell, so that row reads back as three cells, not four.
    const Sheet sheet = readSheet(path, "供应商资料");
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.rows[0].number, 1);
    QCOMPARE(sheet.rows[0].cells, (QVariantList{QVariant(), QVariant(), txt("供应商资料")}));
    QCOMPARE(sheet.rows[1].cells, textRow({"名称", "编号", "电话", "邮编"}));
    QCOMPARE(sheet.rows[2].cells, (QVariantList{txt("华南材料公司"), txt("G001"), txt("020-1234")}));
    QCOMPARE(sheet.rows[3].number, 4);
    // Blanks inside a value are data; only the titles lose theirs.
    QCOMPARE(sheet.rows[3].cells, (QVariantList{txt("亚克力 供应商"), txt("G002")}));

    // Numbers stay numbers.
    const QList<ExportColumn> staff = {{"姓名", "姓名"}, {"接单比例", "接单提成比例(%)"}};
    Sql s("select * from staff");
    s.exec();
    // A name chosen without the extension gets it.
    const QString staffPath = exportWorkbook({"员工资料", staff, rowsFromQuery(s, staff)},
                                             QDir(m_db->folder()).filePath("员工"));
    QCOMPARE(QFileInfo(staffPath).fileName(), QStringLiteral("员工.xlsx"));
    const Sheet staffSheet = readSheet(staffPath, "员工");
    QCOMPARE(staffSheet.rows[2].cells, (QVariantList{txt("张三"), num(2.5)}));
    QCOMPARE(staffSheet.rows[2].cells[1].metaType().id(), QMetaType::Double);

    // A second export of the same list replaces the first.
    const QString again = exportWorkbook({"供应商资料", columns, {}}, path);
    QCOMPARE(again, path);
    QCOMPARE(readSheet(again, "供应商资料").rows.size(), 1);
}

void TestSheets::exportOfEmptyListHasTitleOnly()
{
    // With no rows at all, not even the titles row is written: the sheet holds the title alone.
    const QString path = exportWorkbook({"商品类别资料", {{"分类", "商品类别"}}, {}},
                                        QDir(m_db->folder()).filePath("商品类别资料.xlsx"));
    const Sheet sheet = readSheet(path, "商品类别资料");
    QCOMPARE(sheet.rows.size(), 1);
    QCOMPARE(sheet.rows[0].cells, (QVariantList{QVariant(), QVariant(), txt("商品类别资料")}));
}

void TestSheets::exportTitleNotAllowedInNames()
{
    // The suggestion: the documents folder, the title and the moment;
    // characters file systems or Excel refuse in names become '_'.
    const QString suggested = suggestedExportPath("材料/库存:资料");
    // Both '/' and ':' become '_', and the sheet is named after the file's base name, not after
    // the title.
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("材料_库存_资料_20260315_103000.xlsx"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(QFileInfo(suggested).absolutePath(),
             QDir(documents).exists() ? QDir(documents).absolutePath() : QDir::homePath());
    QVERIFY(!suggested.startsWith(QDir::tempPath()));

    // The title cell keeps the original characters even though the file and sheet names replace
    // them.
    const QString path = exportWorkbook({"材料/库存:资料", {{"名称", "名称"}}, {{txt("灯箱布")}}},
                                        QDir(m_db->folder()).filePath(QFileInfo(suggested).fileName()));
    QCOMPARE(sheetNames(path), QStringList{"材料_库存_资料_20260315_103000"});
    const Sheet sheet = readSheet(path, "材料_库存_资料_20260315_103000");
    QCOMPARE(sheet.rows[0].cell(2), txt("材料/库存:资料"));
}

void TestSheets::exportRowsFromModel()
{
    // Only three items are set; model cell (1, 2) stays unset and must read as null.
    QStandardItemModel model(2, 3);
    model.setData(model.index(0, 0), "AK-003");
    model.setData(model.index(0, 2), 12.5);
    model.setData(model.index(1, 0), "灯箱布");
    // Grid order differs from model order: the third model column first.
    const QList<QVariantList> rows = rowsFromModel(model, {2, 0});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], (QVariantList{num(12.5), txt("AK-003")}));
    QCOMPARE(rows[1][1], txt("灯箱布"));
    QVERIFY(rows[1][0].isNull());
}

void TestSheets::exportNobodyOpensSaysWhere()
{
    // The offscreen platform opens no documents, like a desktop without a
    // spreadsheet program.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("openDocument"));
    const QString message = exportAndOpen({"仓库资料", {{"仓库名称", "仓库名称"}}, {{txt("主仓库")}}},
                                          QDir(m_db->folder()).filePath("仓库资料.xlsx"));
    const QString path = QDir(m_db->folder()).filePath("仓库资料.xlsx");
    // When nothing opens the file, exportAndOpen returns the not-opened message, which ends with
    // the native path.
    QCOMPARE(message, notOpenedMessage(path));
    QVERIFY(message.endsWith(QDir::toNativeSeparators(path)));
    // The workbook is still written: title, titles row and one record make three rows.
    QCOMPARE(readSheet(path, "仓库资料").rows.size(), 3);
}

void TestSheets::readerKeepsPositions_data()
{
    // The same cells are written once with shared strings and once with inline strings; both must
    // read back the same.
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestSheets::readerKeepsPositions()
{
    QFETCH(bool, inlineStrings);
    // Row 2 is empty; row 3 starts with an empty cell and ends in a text padded with blanks; row 4
    // repeats one text and holds a large number.
    const CellRows rows = {
        {txt("编号"), QVariant(), txt("名称")},
        {},
        {QVariant(), num(-0.125), QVariant(), QVariant(), txt("  两边有空格  ")},
        {txt("AB"), txt("AB"), num(1e15)},
    };
    const QString path = QDir(m_db->folder()).filePath("gaps.xlsx");
    WriteOptions options;
    options.inlineStrings = inlineStrings;
    writeWorkbook(path, "数据", rows, options);

    QCOMPARE(sheetNames(path), QStringList{"数据"});
    const Sheet sheet = readSheet(path, "数据");
    // The empty second row is not returned, so three rows come back, numbered 1, 3 and 4.
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.rows[0].number, 1);
    QCOMPARE(sheet.rows[0].cells, (QVariantList{txt("编号"), QVariant(), txt("名称")}));
    QCOMPARE(sheet.rows[1].number, 3);
    QCOMPARE(sheet.rows[1].cells, (QVariantList{QVariant(), num(-0.125), QVariant(), QVariant(), txt("  两边有空格  ")}));
    QCOMPARE(sheet.rows[2].number, 4);
    QCOMPARE(sheet.rows[2].cells, (QVariantList{txt("AB"), txt("AB"), num(1e15)}));
}

// Shared string 0 is made of two runs plus a phonetic run, and must read as the runs alone. String
// 1 keeps its blanks through xml:space. The workbook part is named by an absolute path, while
// strings.xml is relative to xl/.
void TestSheets::readsWorkbookOfOtherWriters()
{
    // Rich text with phonetic guides, cells without references, absolute
    // part names, a formula's text, a row number skipped, two sheets.
    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QString path = QDir(m_db->folder()).filePath("其他.xlsx");
    QVERIFY(writeZip(path, {
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="a" Type=")" + rel + R"(officeDocument" Target="/xl/workbook.xml"/>)"
                        "</Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + R"(><sheets><sheet name="说明" sheetId="1" r:id="rId1"/>)"
                            R"(<sheet name="其他" sheetId="2" r:id="rId2"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type=")" + rel + R"(worksheet" Target="/xl/worksheets/data.xml"/>)"
         R"(<Relationship Id="rId3" Type=")" + rel + R"(sharedStrings" Target="strings.xml"/>)"
         "</Relationships>"},
        {"xl/strings.xml", "<sst " + ns + R"(><si><r><t>编</t></r><r><rPr><b/></rPr><t>号</t></r>)"
                           R"(<rPh sb="0" eb="1"><t>ヘン</t></rPh></si><si><t xml:space="preserve"> 名称 </t></si></sst>)"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + R"(><sheetData><row r="1"><c r="A1" t="s"><v>1</v></c>)"
                                     "</row></sheetData></worksheet>"},
        {"xl/worksheets/data.xml",
         "<worksheet " + ns + R"(><sheetData><row><c t="s"><v>0</v></c><c/><c t="s"><v>1</v></c></row>)"
         R"(<row r="4"><c r="B4" t="inlineStr"><is><t>亚克力</t></is></c><c t="str"><f>B4</f><v>亚克力</v></c>)"
         R"(<c r="F4"><v>1.5E3</v></c><c r="G4" t="b"><v>1</v></c></row></sheetData></worksheet>)"},
    }));

    // Sheet names come in workbook order, not in the order of the relationships or parts.
    QCOMPARE(sheetNames(path), (QStringList{"说明", "其他"}));
    const Sheet sheet = readSheet(path, "其他");
    // The row without r is row 1; cells without references fill the next column, so row 4 holds
    // B4, then C4 from the formula's cached value, F4 as 1500 and G4's boolean as 1.
    QCOMPARE(sheet.rows.size(), 2);
    QCOMPARE(sheet.rows[0].number, 1);
    QCOMPARE(sheet.rows[0].cells, (QVariantList{txt("编号"), QVariant(), txt(" 名称 ")}));
    QCOMPARE(sheet.rows[1].number, 4);
    QCOMPARE(sheet.rows[1].cells,
             (QVariantList{QVariant(), txt("亚克力"), txt("亚克力"), QVariant(), QVariant(), num(1500), num(1)}));
}

void TestSheets::roundTrip_data()
{
    // Each row names a table kind, the list's title, screen titles, the grid's select, hidden
    // columns and the save dialog's file name.
    QTest::addColumn<ImportKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("titles"); // grid titles where they differ from the column
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("hidden"); // import columns the grid does not show
    QTest::addColumn<QString>("fileName");   // as chosen in the save dialog

    // Suppliers use their column names as titles and hide nothing.
    QTest::newRow("suppliers") << ImportKind::Suppliers << "供应商资料" << QStringList()
                               << "select * from gys order by  编号" << QStringList() << "供应商资料.xlsx";
    // Longer than a sheet name may be, and chosen without the extension.
    QTest::newRow("materials") << ImportKind::Materials << "材料资料"
                               << QStringList{"编号(条码)", "编号2"}
                               << "select *,(仓库数量*进价) as 库存金额 from goods  order by 编号"
                               << QStringList{"供应商", "备注"} << "材料资料_20260315_103000_给二号店的全部材料";
}

// Rows are stored straight into the table and snapshotted. They are exported through a grid whose
// titles, order and columns differ from the import's, the table is emptied, and the file is
// imported. The final contents must equal the snapshot.
void TestSheets::roundTrip()
{
    QFETCH(ImportKind, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, titles);
    QFETCH(QString, select);
    QFETCH(QStringList, hidden);
    QFETCH(QString, fileName);

    const QStringList columns = importColumns(kind);
    const QList<QVariantList> &rows = kind == ImportKind::Materials ? materialRows() : supplierRows();
    for (const QVariantList &row : rows)
        insertRow(importTable(kind), columns, row);
    if (kind == ImportKind::Materials)
        Sql("update goods set 会员价 = 进价 * 1.2, 批发价 = 99.5 where 编号 <> '0012'").exec();
    const QList<QStringList> before = contents(kind);
    QCOMPARE(before.size(), rows.size());

    // The grid's columns, with the screen's titles and a computed column
    // the import does not read.
    QList<ExportColumn> grid;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!hidden.contains(columns[i]))
            grid << ExportColumn{columns[i], i < titles.size() ? titles[i] : columns[i]};
    }
    if (kind == ImportKind::Materials) {
        // The second insert counts the first, so the import columns are not contiguous in the
        // file.
        grid.insert(5, ExportColumn{"库存金额", "库存金额"});
        grid.insert(7, ExportColumn{"批发价", "批发价"});
    }
    // The equality check below needs the hidden import columns back in the file; withImportColumns
    // is what puts them there.
    grid = withImportColumns(kind, grid);
    Sql q(select);
    q.exec();
    const QString path = exportWorkbook({title, grid, rowsFromQuery(q, grid)},
                                        QDir(m_db->folder()).filePath(fileName));

    // With the table empty, every file row is new, so added equals the row count and nothing is
    // skipped.
    Sql(QStringLiteral("delete from ") + importTable(kind)).exec();
    const ImportResult result = importFile(kind, path);
    QCOMPARE(result.added, int(rows.size()));
    QCOMPARE(result.skipped, 0);
    QCOMPARE(contents(kind), before);
}

void TestSheets::secondImportAddsNothing()
{
    CellRows cells{partyHeader()};
    cells << supplierRows();
    // The same code twice in one file: the first one counts.
    cells << QVariantList{txt("G001"), txt("重复的编号")};
    // Telephone and postcode typed as numbers; the code with blanks around.
    cells << QVariantList{txt(" G900 "), txt("数字电话"), num(13800138000), QVariant(), QVariant(), num(510000)};
    // A row left with nothing but blanks is no row.
    cells << QVariantList{QVariant(), txt("  ")};
    const QString path = writeFile(m_db->folder(), "客户.xlsx", cells);
    // A customer already holds "0073", the third supplier row's code, so that row is skipped.
    insertRow("cust", {"编号", "名称"}, {"0073", "已有客户"});

    // Added: G001, G002 and the trimmed G900. Skipped: "0073" and the second G001. The blank-only
    // row counts as neither.
    const ImportResult first = importFile(ImportKind::Customers, path);
    QCOMPARE(first.added, 3);
    QCOMPARE(first.skipped, 2);
    // Ordered by code, "0073" comes first and G900 last, with G001 in between.
    const QList<QStringList> after = contents(ImportKind::Customers);
    QCOMPARE(after.size(), 4);
    QCOMPARE(after[0][1], QStringLiteral("已有客户"));
    QCOMPARE(after[1][1], QStringLiteral("华南材料公司"));
    // The numbers typed in cells come back as plain digits, not in exponent form, and the code has
    // lost its blanks.
    QCOMPARE(after[3].mid(0, 6), (QStringList{"G900", "数字电话", "13800138000", kNull, kNull, "510000"}));

    // Every non-blank row now has its code in the table: five skipped, nothing added.
    const ImportResult second = importFile(ImportKind::Customers, path);
    QCOMPARE(second.added, 0);
    QCOMPARE(second.skipped, 5);
    QCOMPARE(contents(ImportKind::Customers), after);
    // Even an import that adds nothing reports success on its first line.
    QCOMPARE(importDoneMessage(ImportKind::Customers, second).section('\n', 0, 0), QStringLiteral("导入操作成功！"));
}

// A material code already in use (as codes compare: letter case and
// blanks around do not count) is not imported, and the message names the
// material that has it.
void TestSheets::codeInUseNamesItsMaterial()
{
    // The code "A-001" is already in use before the file is read.
    insertRow("goods", {"编号", "名称"}, {"A-001", "铝板"});
    const QStringList columns = importColumns(ImportKind::Materials);
    // A full material row with only code and name set, the other import columns NULL.
    auto row = [&columns](const char *code, const char *name) {
        QVariantList r;
        for (const QString &c : columns)
            r << (c == QStringLiteral("编号") ? txt(code) : c == QStringLiteral("名称") ? txt(name) : QVariant());
        return r;
    };
    // " a-001 " matches the stored A-001; "b-002" matches B-002 from the same file's row 3. The
    // messages name sheet rows 2 and 4, counting the header as row 1.
    const CellRows cells{textRow(columns), row(" a-001 ", "铝板二"), row("B-002", "灯管"), row("b-002", "灯管二")};
    const ImportResult result = importFile(ImportKind::Materials, writeFile(m_db->folder(), "材料.xlsx", cells));
    QCOMPARE(result.added, 1);
    QCOMPARE(result.skipped, 2);
    const QString message = importDoneMessage(ImportKind::Materials, result);
    QCOMPARE(message.split('\n'), (QStringList{QStringLiteral("导入操作成功！"),
                                              QStringLiteral("新增 1 条，编号已有而跳过 2 条。"),
                                              QStringLiteral("第2行：编号“a-001”已经是材料“铝板”的编号。"),
                                              QStringLiteral("第4行：编号“b-002”已经是材料“灯管”的编号。")}));
    // Only A-001 and the imported B-002 exist afterwards.
    QCOMPARE(Sql("select count(*) from goods").scalar().toInt(), 2);
}

void TestSheets::badFileImportsNothing_data()
{
    QTest::addColumn<ImportKind>("kind");
    QTest::addColumn<QString>("fileName");
    // "sheet:X" names the sheet X; "drop:C" removes column C; the others damage the bytes or
    // append a bad row.
    QTest::addColumn<QString>("damage"); // what is done to a good workbook
    // Appended rows follow the header and three data rows, so they are sheet row 5; a missing
    // column is reported on the header, row 1.
    QTest::addColumn<int>("row");        // sheet row the message names, 0 for none

    const ImportKind gys = ImportKind::Suppliers;
    const ImportKind goods = ImportKind::Materials;
    QTest::newRow("misnamed sheet") << gys << "供应商.xlsx" << "sheet:Sheet1" << 0;
    // The sheet must be named after the whole base name "供应商2", so a sheet called "供应商" is
    // refused.
    QTest::newRow("sheet of another file") << gys << "供应商2.xlsx" << "sheet:供应商" << 0;
    QTest::newRow("missing column") << gys << "供应商.xlsx" << "drop:邮编" << 1;
    QTest::newRow("missing material column") << goods << "材料.xlsx" << "drop:进价" << 1;
    QTest::newRow("corrupt file") << gys << "供应商.xlsx" << "garbage" << 0;
    QTest::newRow("corrupt entry") << gys << "供应商.xlsx" << "flip" << 0;
    QTest::newRow("truncated file") << gys << "供应商.xlsx" << "truncate" << 0;
    QTest::newRow("empty file") << gys << "供应商.xlsx" << "empty" << 0;
    QTest::newRow("too long for the column") << gys << "供应商.xlsx" << "long" << 5;
    QTest::newRow("price not a number") << goods << "材料.xlsx" << "price" << 5;
    QTest::newRow("xls with another sheet") << gys << "供应商.xls" << "sheet:Sheet1" << 0;
}

void TestSheets::badFileImportsNothing()
{
    QFETCH(ImportKind, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, damage);
    QFETCH(int, row);

    // A row exists before the import, so "nothing imported" is checked against a table that is not
    // empty.
    insertRow(importTable(kind), {"编号", "名称"}, {"G000", "老的"});
    const QList<QStringList> before = contents(kind);

    CellRows cells{textRow(importColumns(kind))};
    cells << (kind == ImportKind::Materials ? materialRows() : supplierRows());
    if (damage == "long")
        cells << QVariantList{txt("G100"), QString(101, QChar(0x4e2d))};
    if (damage == "price") {
        cells << materialRows().first();
        cells.last()[0] = txt("P-1");
        cells.last()[importColumns(kind).indexOf("进价")] = txt("八元");
    }
    if (damage.startsWith("drop:")) {
        // The column is found in the header row and removed from every row, header included, so
        // the file simply lacks it.
        const qsizetype c = cells[0].indexOf(QVariant(damage.mid(5)));
        for (QVariantList &r : cells)
            r.removeAt(c);
    }
    // Without a "sheet:" damage, the sheet takes the file name up to its first dot.
    const QString sheetName = damage.startsWith("sheet:") ? damage.mid(6) : QString(fileName).section('.', 0, 0);
    const QString folder = m_db->folder();
    // .xls files need Perl; an empty path from writeXls fails the check below.
    const QString path = fileName.endsWith(".xls") ? writeXls(folder, fileName, sheetName, cells)
                                                   : writeFile(folder, fileName, cells, sheetName);
    QVERIFY(!path.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == "garbage")
        bytes = QByteArray("这不是表格文件").repeated(100);
    else if (damage == "truncate")
        bytes.truncate(bytes.size() * 2 / 3);
    else if (damage == "empty")
        bytes.clear();
    else if (damage == "flip") { // inside the compressed data of the sheet
        const QByteArray part = "xl/worksheets/sheet1.xml";
        // Steps 40 bytes past the sheet's entry name into its compressed data. If the name is not
        // found, indexOf gives -1 and at becomes 63, which fails the "more than 64" check, since
        // the name is 24 bytes long.
        const qsizetype at = bytes.indexOf(part) + part.size() + 40;
        QVERIFY(at > part.size() + 40 && at < bytes.size());
        bytes[at] = char(bytes[at] ^ 0x5a);
    }
    file.resize(0);
    file.write(bytes);
    file.close();

    try {
        importFile(kind, path);
        // Reached only if importFile returned instead of throwing.
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        // A refusal of the file opens with kImportFailed and a line break, and has four lines in
        // all.
        QVERIFY2(e.message().startsWith(kImportFailed + '\n'), qPrintable(e.message()));
        QCOMPARE(e.message().split('\n').size(), 4);
        // A sheet row of 0 means the message names no row.
        QCOMPARE(e.sheetRow(), row);
        if (row > 0)
            QVERIFY2(e.message().contains(QStringLiteral("第%1行").arg(row)), qPrintable(e.message()));
    }
    // Even the good rows before a bad row 5 are not kept.
    QCOMPARE(contents(kind), before);
}

void TestSheets::xlsFileIsRead()
{
    CellRows cells{textRow(importColumns(ImportKind::Materials))};
    cells << materialRows();
    // The script also adds its own sheet before the named one, so the workbook has two.
    const QString path = writeXls(m_db->folder(), "材料.xls", "材料", cells);
    QVERIFY(!path.isEmpty());
    QCOMPARE(sheetNames(path), (QStringList{"说明", "材料"}));

    const ImportResult result = importFile(ImportKind::Materials, path);
    QCOMPARE(result.added, 3);

    // The same rows written straight into the table read back the same.
    const QList<QStringList> imported = contents(ImportKind::Materials);
    Sql("delete from goods").exec();
    for (const QVariantList &row : materialRows())
        insertRow("goods", importColumns(ImportKind::Materials), row);
    QCOMPARE(imported, contents(ImportKind::Materials));
}

void TestSheets::materialTemplateImports()
{
    const QString shipped = QStringLiteral(MZ_TEMPLATES_DIR "/材料格式模板.xlsx");
    // The shipped template must hold exactly the cells materialTemplateCells() describes, row for
    // row.
    const Sheet sheet = readSheet(shipped, "材料格式模板");
    const CellRows expected = materialTemplateCells();
    QCOMPARE(sheet.rows.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        QCOMPARE(sheet.rows[r].cells, expected[r]);

    const ImportResult result = importFile(ImportKind::Materials, shipped);
    // The template yields one material, whose name, price and upper stock limit are checked.
    QCOMPARE(result.added, 1);
    Sql q("select 名称, 进价, 库存上限 from goods");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value("名称").toString(), QStringLiteral("亚克力板"));
    QCOMPARE(q.value("进价").toDouble(), 85.5);
    QCOMPARE(q.value("库存上限").toInt(), 100);
}

void TestSheets::numbersOutOfReachRefused_data()
{
    QTest::addColumn<QString>("column");
    // Raw values starting with "<t>" are written as inline text; others go straight into <v>.
    QTest::addColumn<QByteArray>("raw"); // the cell's value as the sheet's XML holds it
    // The message quotes the value as the import reads it: "-1e10" as -10000000000 and "1e300" as
    // 1E300.
    QTest::addColumn<QString>("shown");  // how the message quotes it

    QTest::newRow("NaN stock") << "仓库数量" << QByteArray("nan") << "nan";
    QTest::newRow("infinite stock") << "仓库数量" << QByteArray("inf") << "inf";
    QTest::newRow("minus infinite price") << "进价" << QByteArray("-inf") << "-inf";
    QTest::newRow("NaN in an integer column") << "库存上限" << QByteArray("NaN") << "nan";
    QTest::newRow("infinity in a text column") << "名称" << QByteArray("INF") << "inf";
    QTest::newRow("integer above 32 bits") << "库存上限" << QByteArray("2147483648") << "2147483648";
    QTest::newRow("integer below 32 bits") << "库存下限" << QByteArray("-1e10") << "-10000000000";
    QTest::newRow("price beyond any box") << "售价" << QByteArray("1e300") << "1E300";
    QTest::newRow("text with an exponent") << "进价" << QByteArray("<t>1e3</t>") << "1e3";
    QTest::newRow("text NaN") << "仓库数量" << QByteArray("<t>nan</t>") << "nan";
}

void TestSheets::numbersOutOfReachRefused()
{
    QFETCH(QString, column);
    QFETCH(QByteArray, raw);
    QFETCH(QString, shown);

    const QStringList columns = importColumns(ImportKind::Materials);
    // The bad row is the first material under a new code; only the cell of the tested column is
    // replaced below.
    QVariantList bad = materialRows().first();
    bad[0] = txt("P-1");
    QByteArray badXml;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // Cells go through rawCells one at a time so each stays in its column's position.
        if (columns[c] != column)
            badXml += rawCells({bad[c]});
        else if (raw.startsWith("<t>"))
            badXml += R"(<c t="inlineStr"><is>)" + raw + "</is></c>";
        else
            badXml += "<c><v>" + raw + "</v></c>";
    }
    const QString path = QDir(m_db->folder()).filePath("材料.xlsx");
    // Header, one good row and the bad row: the refusal must name sheet row 3.
    QVERIFY(writeRawSheet(path, "材料", {rawCells(textRow(columns)), rawCells(materialRows()[1]), badXml}));
    const QList<QStringList> before = contents(ImportKind::Materials);

    try {
        importFile(ImportKind::Materials, path);
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        QCOMPARE(e.sheetRow(), 3);
        QVERIFY(e.fileAtFault());
        // The detail names the column in quotes and shows the value after a full-width colon or in
        // quotes.
        QVERIFY2(e.detail().contains(QStringLiteral("“%1”").arg(column)), qPrintable(e.message()));
        QVERIFY2(e.detail().contains(QStringLiteral("：") + shown) || e.detail().contains("“" + shown + "”"),
                 qPrintable(e.message()));
    }
    // The good row 2 is not kept either.
    QCOMPARE(contents(ImportKind::Materials), before);
}

void TestSheets::brokenFilesOfThePastRefused_data()
{
    QTest::addColumn<QString>("file");
    // The copy is named after the file's sheet so the import reaches its rows rather than refusing
    // the sheet name.
    QTest::addColumn<QString>("importedAs"); // named after its sheet, so the rows are read
    QTest::addColumn<int>("row");

    // NaN in a number and an integer column, then infinity, then minus infinity.
    QTest::newRow("NaN and infinity") << "nan_cells.xlsx" << "nan.xlsx" << 2;
    // Made the .xls library read outside its buffer.
    QTest::newRow("malformed xls") << "freexl_iconv.xls" << "材料.xls" << 0;
}

void TestSheets::brokenFilesOfThePastRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, importedAs);
    QFETCH(int, row);

    const QString path = QDir(m_db->folder()).filePath(importedAs);
    // The checked-in file is copied into the test folder so it is imported under the name the
    // import needs.
    QVERIFY(QFile::copy(QDir(kData).filePath(file), path));
    try {
        importFile(ImportKind::Materials, path);
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        // The NaN file is refused at its first data row; the .xls refusal names no row.
        QCOMPARE(e.sheetRow(), row);
        QVERIFY2(e.message().startsWith(kImportFailed), qPrintable(e.message()));
    }
    // The table starts empty and must stay so.
    QVERIFY(contents(ImportKind::Materials).isEmpty());
}

void TestSheets::databaseThatStopsTheImportIsNamed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");
    // Each fault must produce a message that opens with the database's own reason, not the file
    // refusal.
    QTest::newRow("another program writes") << "busy" << "数据库正忙";
    QTest::newRow("disk full") << "full" << "磁盘空间不足";
}

void TestSheets::databaseThatStopsTheImportIsNamed()
{
    QFETCH(QString, fault);
    QFETCH(QString, says);
    if (fault == "full" && test::onPostgres())
        QSKIP("a full disk cannot be staged for a server");

    // Enough customers to need many new pages of the database.
    CellRows cells{partyHeader()};
    for (int i = 0; i < 2000; ++i) {
        // Codes are padded to five digits, K00000 to K01999. The twenty-character fifth cell
        // enlarges each row so the rows need many pages.
        cells << QVariantList{QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')),
                              QStringLiteral("客户名称%1").arg(i), QStringLiteral("0755-%1").arg(i),
                              QVariant(), QString(20, QChar(0x5730))};
    }
    const QString path = writeFile(m_db->folder(), "客户.xlsx", cells);
    // K00000 already exists, so a successful import adds 1999 of the 2000 rows.
    insertRow("cust", {"编号", "名称"}, {"K00000", "已有客户"});
    const QList<QStringList> before = contents(ImportKind::Customers);

    // A second connection to the same database, as another copy of the
    // program.
    const QString holder = QStringLiteral("holder");
    {
        // A separate named connection; scoping it lets every handle go before removeDatabase,
        // which Qt warns about while a connection is still in use.
        QSqlDatabase other = m_db->connectAgain(holder);
        QVERIFY(other.isOpen());
        QSqlQuery hold(other);
        // PostgreSQL: an exclusive table lock plus a 50 ms lock timeout on the program's
        // connection makes the import give up quickly.
        if (fault == "busy" && test::onPostgres()) {
            QVERIFY(hold.exec("begin"));
            QVERIFY(hold.exec("lock table cust in exclusive mode"));
            Db::run("set lock_timeout = 50");
        } else if (fault == "busy") {
            // SQLite: begin immediate and a write take the database's write lock; the 50 ms busy
            // timeout then stops the import.
            QVERIFY(hold.exec("begin immediate"));
            QVERIFY(hold.exec("insert into gys (编号) values ('占用')"));
            Db::run("pragma busy_timeout = 50");
        } else {
            Sql pages("pragma page_count");
            const int used = pages.scalar().toInt();
            // Allows four pages beyond those in use, far too few for 2000 rows.
            Db::run(QStringLiteral("pragma max_page_count = %1").arg(used + 4));
        }

        try {
            importFile(ImportKind::Customers, path);
            QFAIL("the import did not fail");
        } catch (const ImportError &e) {
            // The database stopped the import, so the file is not blamed.
            QVERIFY(!e.fileAtFault());
            QVERIFY2(e.message().startsWith(says), qPrintable(e.message()));
            QVERIFY(!e.message().contains(kImportFailed));
        }
        // The lock is released, or the page limit raised far past any need, before the retry
        // below.
        if (fault == "busy")
            hold.exec("rollback");
        else
            Db::run("pragma max_page_count = 1073741823");
        // The query's result is released before its connection is closed.
        hold.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(holder);
    // The stopped import left no row behind.
    QCOMPARE(contents(ImportKind::Customers), before);

    // Once the database can take it, the same file imports.
    QCOMPARE(importFile(ImportKind::Customers, path).added, 1999);
}

// Generates main for the test binary; the moc include supplies the Q_OBJECT code for the test
// class.
QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
