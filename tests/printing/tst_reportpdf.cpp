// What reaches paper: PDF files read back with pdftotext, barcodes read
// back with zbarimg, and the command-line renderer run as a shop would.
#include "data/clock.h"
#include "printing/paint.h"
#include "printing/report.h"
#include "printing/reportprint.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace mz::report;

namespace {

// Runs pdftotext with "-" as the output so the text comes back on stdout, and puts "-layout"
// before the file name when asked. It waits up to 60 seconds. On a timeout or a nonzero exit it
// returns a marker string holding pdftotext's stderr instead of an empty string, so a failing
// comparison shows why the extraction failed.
QString pdfText(const QString &path, bool layout = true)
{
    QProcess p;
    QStringList args{path, QStringLiteral("-")};
    if (layout)
        args.prepend(QStringLiteral("-layout"));
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext spaces words by their positions, not by the blanks drawn.
bool hasText(QString text, QString expected)
{
    // The pattern is compiled once and used on both sides. For example, "合计：共 5 种材料" still matches
    // when pdftotext prints it as "合计：共5种材料". The test then asks only for containment, so
    // surrounding text does not matter.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    text.remove(blanks);
    expected.remove(blanks);
    return text.contains(expected);
}

// One line of text in a box wide enough for it.
Layout oneLine(const QString &text, const QString &attributes)
{
    // '&' is replaced before '"' because the text goes into a double-quoted XML attribute. Doing
    // it the other way round would turn the "&quot;" just written into "&amp;quot;".
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('"'), QLatin1String("&quot;"));
    // The band and the memo share one size, so a single line of this font fits. The caller's
    // attributes go in unescaped as %1, which lets data rows add Font.Style, Font.Name or
    // CharSpacing to the memo.
    const QString xml = QStringLiteral(
        "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\">"
        "<TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"40\">"
        "<TfrxMemoView Name=\"m\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"40\" Font.Height=\"-20\" %1 Text=\"%2\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
                            .arg(attributes, escaped);
    // Parses, builds and lays out in one step. The Layout it returns is the value that both
    // writePdf and paintTo take.
    return Report(parseTemplate(xml.toUtf8(), QStringLiteral("line.fr3"))).layout();
}

// Result of one run of the command-line renderer. code stays -1 when the process times out or does
// not exit normally, so no expected exit code can match by accident.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts the renderer at the build-defined MOZHOU_REPORT path and waits up to two minutes. On a
// timeout it returns with out and err empty. A crash keeps code at -1, but its output is still
// read.
Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MOZHOU_REPORT), args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The directory macro and "/" join at compile time through string-literal concatenation; only the
// file name is added at run time.
QString fixture(const char *name) { return QStringLiteral(MZ_FIXTURES_DIR "/") + QString::fromUtf8(name); }

QString templ(const char *name) { return QStringLiteral(MZ_TEMPLATES_DIR "/") + QLatin1String(name); }

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private slots:
    // Pins the clock to one fixed moment before every test, so printed-date fields come out as the
    // text the tests expect.
    void init() { mz::Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0))); }
    // Restores the real clock so no later test in the process sees the pinned one.
    void cleanup() { mz::Clock::reset(); }

    void pdfCarriesChineseText();
    void pdfTextIsWhatWasPrinted_data();
    void pdfTextIsWhatWasPrinted();
    void printingToAFileGivesTheSameText();
    void barcodesScan_data();
    void barcodesScan();
    void toolRendersSampleTemplates();
    void toolRefusesBadInput_data();
    void toolRefusesBadInput();

private:
    // One temporary directory serves every test in the object. Data rows that write the same file
    // name, such as line.pdf or code.png, overwrite the previous row's file.
    QTemporaryDir m_dir;
};

void TestReportPdf::pdfCarriesChineseText()
{
    // The dataset name and text field are the ones the sample template binds. The date string
    // checked below depends on the clock pinned in init.
    Report report = Report::fromFile(templ("dysp.fr3"));
    report.setDataset(QStringLiteral("spbdst"), ReportData::fromCsv(templ("dysp-sample.csv")));
    report.setText(QStringLiteral("gsmc"), QStringLiteral("墨舟广告 [总店]"));
    const QString path = m_dir.filePath(QStringLiteral("list.pdf"));
    // writePdf's third argument is a title, and it shows up in the extracted text, which is why it
    // is the first expected string.
    writePdf(report.layout(), path, QStringLiteral("材料清单"));
    const QString text = pdfText(path);
    // Each string is checked with hasText, so blank differences are ignored. A failure prints the
    // whole extracted text.
    for (const QString &expected : {QStringLiteral("材料清单"), QStringLiteral("墨舟广告 [总店]"),
                                    QStringLiteral("打印日期：2026-03-15"), QStringLiteral("PVC 雪弗板"),
                                    QStringLiteral("CL-0004"), QStringLiteral("1,584.00"),
                                    QStringLiteral("合计：共 5 种材料"), QStringLiteral("8,744.00"),
                                    QStringLiteral("/ 共 1")})
        QVERIFY2(hasText(text, expected),
                 qPrintable(expected + QStringLiteral(" not in:\n") + text));
}

// Fonts draw these ideographs with the glyph of a look-alike radical (小
// and ⼩ U+2F29, 页 and ⻚ U+2EDA), which Qt's writer named the text by.
void TestReportPdf::pdfTextIsWhatWasPrinted_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("text");
    // The ideographs from the comment above are shared by the regular and bold rows, so each style
    // is checked against the look-alike radical glyphs.
    const QString shared = QStringLiteral("小大金页行人方日用门");
    QTest::newRow("regular") << "" << shared + QStringLiteral(" 一丨丶丿乙 广舟 民胶 见长 车马鱼");
    QTest::newRow("bold") << "Font.Style=\"1\"" << QStringLiteral("小店 金门 方日 ") + shared;
    QTest::newRow("latin family first") << "Font.Name=\"Liberation Sans\"" << QStringLiteral("Tel 88 小方 (用门) 页 1/2");
    QTest::newRow("spaced characters") << "CharSpacing=\"4\"" << QStringLiteral("金额 小计 行");
}

void TestReportPdf::pdfTextIsWhatWasPrinted()
{
    QFETCH(QString, attributes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("line.pdf"));
    writePdf(oneLine(text, attributes), path);
    // Without -layout, pdftotext emits the text in reading order. trimmed drops the trailing
    // newline and form feed it adds.
    QString got = pdfText(path, false).trimmed();
    if (attributes.contains(QLatin1String("CharSpacing")))
        got.remove(QLatin1Char(' ')); // pdftotext guesses blanks between spaced characters
    // Rows without CharSpacing compare exactly, so the blanks drawn must survive. Rows with it
    // compare with every space removed on both sides: "金额 小计 行" becomes "金额小计行".
    QCOMPARE(got, attributes.contains(QLatin1String("CharSpacing")) ? QString(text).remove(QLatin1Char(' ')) : text);
}

// "Print to file" in the print dialog writes the PDF through the printer.
void TestReportPdf::printingToAFileGivesTheSameText()
{
    const QString text = QStringLiteral("小大金页行人方日用门");
    const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
    // A full-page PDF printer at high resolution, the route the print dialog's "print to file"
    // takes. The same oneLine layout goes through paintTo instead of writePdf, and the text must
    // come out identical.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    paintTo(printer, oneLine(text, QString()));
    QCOMPARE(pdfText(path, false).trimmed(), text);
}

void TestReportPdf::barcodesScan_data()
{
    // symbology is the name the layout reports for the chosen code. scanned is zbarimg's
    // "TYPE:data" output, which shows what the printed bars actually encode.
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("scanned");
    QTest::newRow("ean-13") << "bcCodeEAN13" << "6901234567892" << "EAN-13" << "EAN-13:6901234567892";
    // Twelve digits get the EAN-13 check digit appended. The odd positions 6+0+2+4+6+8 give 26 and
    // the even positions give 3×(9+1+3+5+7+9)=102. The total is 128, so the check digit is 10−8=2.
    QTest::newRow("ean-13 without check digit") << "bcCodeEAN13" << "690123456789" << "EAN-13" << "EAN-13:6901234567892";
    QTest::newRow("letters fall back to code 128") << "bcCodeEAN13" << "CL-0004" << "Code 128" << "CODE-128:CL-0004";
    // By the sum in the previous row, the check digit here should be 2, not 1. The value is
    // therefore encoded as Code 128 with its digits unchanged.
    QTest::newRow("wrong check digit falls back") << "bcCodeEAN13" << "6901234567891" << "Code 128" << "CODE-128:6901234567891";
    QTest::newRow("code 128") << "bcCode128" << "AB-12/x" << "Code 128" << "CODE-128:AB-12/x";
    // A bar type with no case of its own also falls back to Code 128.
    QTest::newRow("unknown type") << "bcCodeMSI" << "12345" << "Code 128" << "CODE-128:12345";
}

// The barcode is painted as the program paints it, at 300 dpi, and read by
// a scanner program.
void TestReportPdf::barcodesScan()
{
    QFETCH(QString, barType);
    QFETCH(QString, value);
    QFETCH(QString, symbology);
    QFETCH(QString, scanned);
    // A small page with margins holds one band, and the barcode sits inside it. The bar type and
    // value come from the data row unescaped, which the values used here allow.
    const QString xml = QStringLiteral(
        "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"80\" PaperHeight=\"40\" LeftMargin=\"5\" RightMargin=\"5\" "
        "TopMargin=\"5\" BottomMargin=\"5\"><TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"264\" Height=\"110\">"
        "<TfrxBarCodeView Name=\"code\" Left=\"10\" Top=\"5\" Width=\"220\" Height=\"90\" BarType=\"%1\" Text=\"%2\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
                            .arg(barType, value);
    const Layout layout = Report(parseTemplate(xml.toUtf8(), QStringLiteral("code.fr3"))).layout();
    // The item is found by its template name. Its barcode member is non-null only when the layout
    // turned it into a barcode.
    const Item *item = layout.pages[0].find(QStringLiteral("code"));
    QVERIFY(item && item->barcode);
    QCOMPARE(item->barcode->symbology, symbology);
    QVERIFY(!item->barcode->labels.empty()); // the number under the bars

    const double dpi = 300;
    // The page size is scaled by 300/96 = 3.125, so a page dimension of 96 becomes 300 pixels.
    // This is the same factor beginPageTransform is given as dpi.
    const QSizeF size = layout.pages[0].size * dpi / 96;
    QImage image(size.toSize(), QImage::Format_RGB32);
    // A Format_RGB32 image starts with undefined pixels. The white fill gives the scanner clean
    // white around the bars.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The page transform is set before paintPage so that the page is drawn at 300 dpi.
        beginPageTransform(painter, dpi);
        paintPage(painter, layout.pages[0]);
    }
    const QString png = m_dir.filePath(QStringLiteral("code.png"));
    QVERIFY(image.save(png));
    QProcess zbar;
    // -q drops zbarimg's summary lines, so stdout holds only the decoded "TYPE:data" line or
    // lines. The comparison below therefore demands exactly one code.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    QVERIFY(zbar.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), scanned);
}

void TestReportPdf::toolRendersSampleTemplates()
{
    const QString list = m_dir.filePath(QStringLiteral("dysp.pdf"));
    // These options are given in the separate-argument form. --hide rq must remove the item, which
    // is checked below by the printed-date label being absent.
    Run r = runTool({templ("dysp.fr3"), QStringLiteral("-o"), list, QStringLiteral("--dataset"),
                     QStringLiteral("spbdst=") + templ("dysp-sample.csv"), QStringLiteral("--set"),
                     QStringLiteral("gsmc=墨舟广告"), QStringLiteral("--hide"), QStringLiteral("rq")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QString text = pdfText(list);
    QVERIFY2(text.contains(QStringLiteral("墨舟广告")) && text.contains(QStringLiteral("亚克力板")) &&
                 text.contains(QStringLiteral("8,744.00")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("打印日期")));

    const QString receipt = m_dir.filePath(QStringLiteral("sj.pdf"));
    // These options use the "--option=value" form, including a dataset whose value itself contains
    // '='.
    r = runTool({templ("sj.fr3"), QStringLiteral("--output=") + receipt,
                 QStringLiteral("--dataset=sjdst=") + templ("sj-sample.csv"), QStringLiteral("--set"),
                 QStringLiteral("zje=￥1382.00"), QStringLiteral("--set"), QStringLiteral("dxje=人民币壹仟叁佰捌拾贰元整")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    text = pdfText(receipt);
    for (const QString &expected : {QStringLiteral("收 款 收 据"), QStringLiteral("客户名称：星光超市"),
                                    QStringLiteral("写真海报"), QStringLiteral("1382.00"),
                                    QStringLiteral("壹仟叁佰捌拾贰元整"), QStringLiteral("经手人：李明")})
        QVERIFY2(hasText(text, expected),
                 qPrintable(expected + QStringLiteral(" not in:\n") + text));

    // Customers and their orders, tied by the link given on the command line.
    const QString linked = m_dir.filePath(QStringLiteral("linked.pdf"));
    // --link takes "detail.field=master.field". Each order row joins the customer whose 名称 equals
    // the order's 客户.
    r = runTool({fixture("linked.fr3"), QStringLiteral("-o"), linked, QStringLiteral("--dataset"),
                 QStringLiteral("customers=") + fixture("customers.csv"), QStringLiteral("--dataset"),
                 QStringLiteral("orders=") + fixture("orders.csv"), QStringLiteral("--link"),
                 QStringLiteral("orders.客户=customers.名称")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Besides exiting with 0, the run must write nothing at all to stderr.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    text = pdfText(linked).remove(blanks);
    // The whole page is compared with blanks removed. Each customer is followed by its own orders,
    // and K03, which has none, prints only its own row. This also fixes the row order and shows
    // that no order is printed twice.
    QCOMPARE(text, QStringLiteral("K01东方酒店D0022026-03-02订单1张K02星光超市D0012026-03-01订单1张K03城北药店"));
}

void TestReportPdf::toolRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Every failing run names this path as its output, and toolRefusesBadInput checks that the
    // file never appears. Rows with option mistakes expect exit code 2. Rows whose files cannot be
    // read, parsed or written expect exit code 1.
    const QString out = QStringLiteral("/tmp/never-written.pdf");
    QTest::newRow("unknown option") << QStringList{templ("dysp.fr3"), "-o", out, "--frobnicate"} << 2 << "--frobnicate";
    QTest::newRow("no output") << QStringList{templ("dysp.fr3")} << 2 << "-o";
    QTest::newRow("bad dataset option") << QStringList{templ("dysp.fr3"), "-o", out, "--dataset", "spbdst"} << 2 << "名称=值";
    QTest::newRow("missing dataset file")
        << QStringList{templ("dysp.fr3"), "-o", out, "--dataset", "spbdst=/no/such/rows.csv"} << 1 << "rows.csv";
    QTest::newRow("bad link") << QStringList{templ("dysp.fr3"), "-o", out, "--link", "orders.客户"} << 2
                              << "明细数据集.字段=主数据集.字段";
    QTest::newRow("missing template") << QStringList{"/no/such/x.fr3", "-o", out} << 1 << "“x.fr3”";
    // The template comes from the test-data directory rather than the sample templates. The
    // message must name the file and the 256-level nesting limit.
    QTest::newRow("template nested too deep")
        << QStringList{MZ_TEST_DATA_DIR "/paren_5000.fr3", "-o", out} << 1 << "“paren_5000.fr3”失败：表达式嵌套超过 256 层";
    QTest::newRow("unwritable output") << QStringList{templ("sj.fr3"), "-o", "/no/such/dir/out.pdf", "--dataset", "sjdst=" + templ("sj-sample.csv")} << 1 << "out.pdf";
}

void TestReportPdf::toolRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run r = runTool(args);
    QCOMPARE(r.code, code);
    QStringList lines;
    // Only lines starting with the tool's "mozhou-report: " prefix count, so other stderr output
    // is ignored. Exactly one such line must exist, and it must contain the row's message.
    for (const QString &l : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.startsWith(QStringLiteral("mozhou-report: ")))
            lines << l;
    QVERIFY2(lines.size() == 1 && lines.first().contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/never-written.pdf")));
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
