// Templates read, expressions evaluated and bands laid out into pages; the
// laid-out items are checked by name, text and position.
#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "printing/expression.h"
#include "printing/paint.h"
#include "printing/report.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QtTest>

using namespace mz::report;

namespace {

// Qt Test cases that build report templates as XML, parse them, feed in small data tables and lay
// them out into pages, then check each laid-out item's text, position, size, image or barcode.
// Small helpers compose the XML: report and page wrappers, bands, memos and variables, with text
// escaped for attributes. Each test follows the same order: parse the template, attach datasets,
// texts or visibility to the Report, and only then call layout(). init() and cleanup() pin and
// release the shared clock, so date and time output is fixed. The later tests feed oversized,
// malformed, legacy and non-UTF-8 templates and expect either a bounded result or an error naming
// the file and the reason.
constexpr double kMm = kPxPerMm;

// Puts the root attributes into the TfrxReport tag and the body between its tags, after a UTF-8
// XML declaration; the parsing tests replace that declaration's encoding.
QString reportXml(const QString &body, const QString &rootAttrs = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.0\" %1>\n%2\n</TfrxReport>\n")
        .arg(rootAttrs, body);
}

// All four margins take the one `margin` value, since %3 appears twice and a single arg() fills
// both. Sizes are in millimetres: the defaults give a 210 by 297 page with 10 mm margins.
QString pageXml(const QString &bands, double width = 210, double height = 297, double margin = 10)
{
    return QStringLiteral("<TfrxReportPage Name=\"Page1\" PaperWidth=\"%1\" PaperHeight=\"%2\" LeftMargin=\"%3\" "
                          "RightMargin=\"%3\" TopMargin=\"%3\" BottomMargin=\"%3\">\n%4\n</TfrxReportPage>")
        .arg(width)
        .arg(height)
        .arg(margin)
        .arg(bands);
}

// The ampersand must be replaced first: done later, it would turn the ampersands of the entities
// added before it into "&amp;amp;".
QString escaped(QString s)
{
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

// Parses the UTF-8 bytes of `xml` under the given file name and wraps the template in a Report,
// ready for datasets and layout().
Report fromXml(const QString &xml, const QString &name = QStringLiteral("test.fr3"))
{
    return Report(parseTemplate(xml.toUtf8(), name));
}

// Builds a dataset with the given field names and adds each QVariantList as one row, in order; row
// lengths are not checked against the field count here.
std::shared_ptr<ReportData> table(const QStringList &fields, const QList<QVariantList> &rows)
{
    auto data = std::make_shared<ReportData>(fields);
    for (const QVariantList &r : rows)
        data->addRow(std::vector<QVariant>(r.begin(), r.end()));
    return data;
}

// The texts of the items called `name` on one page, in order.
QStringList textsOf(const LaidPage &page, const QString &name)
{
    QStringList out;
    for (const Item *item : page.findAll(name))
        out << item->text;
    return out;
}

} // namespace

// One private slot per behaviour; the paired *_data slots feed the table-driven cases through
// QFETCH.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    // Pins the clock before every test, so the Date and Time rows and the receipt's printed date
    // come out the same on each run.
    void init() { mz::Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0))); }
    // Restores the real clock after every test, so the fixed time does not leak into code that
    // runs afterwards.
    void cleanup() { mz::Clock::reset(); }

    void expressions_data();
    void expressions();
    void pictureAndPrintfFormats_data();
    void pictureAndPrintfFormats();
    void listRunsOverThreePages();
    void receiptKeepsFixedPositions();
    void labelSheetHidesCells();
    void multiColumnBand();
    void stretchedMemoPushesNextBandDown();
    void groupsPrintHeadersAndTotals();
    void pageObjectsAndPageBreaks();
    void rollPaperGrowsWithContent();
    void pictures();
    void refusedTemplates_data();
    void refusedTemplates();
    void templatesBeyondTheLimits_data();
    void templatesBeyondTheLimits();
    void valuesFromTheFileAreBounded_data();
    void valuesFromTheFileAreBounded();
    void filesThatOnceBrokeTheEngine_data();
    void filesThatOnceBrokeTheEngine();
    void oldAndForeignFiles();
};

// Each row puts `text` into one memo named "m", with `attributes` added to its tag, and expects
// the laid-out memo to show `expected`. The data row is 名称 门头, 数量 3, 单价 2.5, 金额 1234.5, 零 0, a
// date field and the text 007.
void TestReportLayout::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("field") << "[a.\"名称\"]" << "" << "门头";
    QTest::newRow("field in text") << "品名：[a.\"名称\"]。" << "" << "品名：门头。";
    // Fields are multiplied as numbers: 3 × 2.5 gives 7.5, printed without trailing zeros.
    QTest::newRow("arithmetic") << "[<a.\"数量\">*<a.\"单价\">]" << "" << "7.5";
    QTest::newRow("precedence") << "[(1+2)*3 - 4/2]" << "" << "7";
    // div and mod are whole-number operators: 10 div 3 is 3 and 10 mod 3 is 1, and the slash
    // between the two brackets is plain text.
    QTest::newRow("div mod") << "[10 div 3]/[10 mod 3]" << "" << "3/1";
    QTest::newRow("join") << "['总计' + <a.\"名称\">]" << "" << "总计门头";
    QTest::newRow("iif") << "[IIF(<a.\"数量\"> > 2,'多','少')]" << "" << "多";
    // The left side is true and 3 <> 3 is false, so `and` makes the IIF take its else branch.
    QTest::newRow("iif and") << "[IIF((<a.\"名称\"> = '门头') and (<a.\"数量\"> <> 3),'是','否')]" << "" << "否";
    QTest::newRow("iif or") << "[IIF(<a.\"数量\"> < 1 or <a.\"名称\"> = '门头','是','否')]" << "" << "是";
    // The leading zeros stay because a text field is not turned into a number when it is printed.
    QTest::newRow("code keeps zeros") << "[a.\"代码\"]" << "" << "007";
    QTest::newRow("date") << "[Date]" << "" << "2026-03-15";
    QTest::newRow("time") << "[TIME]" << "" << "10:30:00";
    // After '#' the first letter picks the kind of format: d for a date, n for a number. The rest
    // is the picture, where mm means month and nn means minutes.
    QTest::newRow("inline date") << "[Date #dyyyy年mm月dd日]" << "" << "2026年03月15日";
    QTest::newRow("inline time minutes") << "[Time #dhh:nn]" << "" << "10:30";
    QTest::newRow("field date") << "[a.\"日期\" #ddd/mm/yyyy]" << "" << "15/03/2026";
    // n selects a numeric format; %2,2n groups thousands with two decimals, and the m variant in
    // the next row adds the currency sign.
    QTest::newRow("inline %n") << "[a.\"金额\" #n%2,2n]" << "" << "1,234.50";
    QTest::newRow("inline %m") << "[a.\"金额\" #n%2,2m]" << "" << QString(QChar(0xA5)) + "1,234.50";
    QTest::newRow("display %2.2f")
        << "合计：[a.\"金额\"]" << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2f\""
        << "合计：1234.50";
    QTest::newRow("display #,##0.00")
        << "[a.\"金额\"]" << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\"" << "1,234.50";
    QTest::newRow("display 0.0")
        << "[a.\"单价\"]" << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"0.0\"" << "2.5";
    QTest::newRow("display separators")
        << "[a.\"金额\"]"
        << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\" DisplayFormat.DecimalSeparator=\",\" "
           "DisplayFormat.ThousandSeparator=\".\""
        << "1.234,50";
    QTest::newRow("display date")
        << "[a.\"日期\"]" << "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"yyyy-mm-dd\"" << "2026-03-15";
    // A number format leaves a value that is not a number as it is, rather than printing nothing
    // or zero.
    QTest::newRow("display text field under number format")
        << "[a.\"名称\"]" << "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2f\"" << "门头";
    // With HideZeros set, a zero value prints as nothing, while the text around the bracket stays;
    // the next row shows the zero when the flag is off.
    QTest::newRow("hide zeros") << "数量：[a.\"零\"]" << "HideZeros=\"True\"" << "数量：";
    QTest::newRow("zero shown") << "[a.\"零\"]" << "" << "0";
    // With AllowExpressions off, the brackets are printed as written.
    QTest::newRow("no expressions") << "[a.\"名称\"]" << "AllowExpressions=\"False\"" << "[a.\"名称\"]";
    QTest::newRow("functions") << "[COPY('广告公司',1,2)][FormatFloat('#,##0.0', 12345.67)][Trim('  x ')]" << ""
                               << "广告12,345.7x";
    // A field missing from the dataset prints as nothing between the surrounding characters,
    // rather than failing the layout.
    QTest::newRow("unknown field prints nothing") << "<[a.\"没有\"]>" << "" << "<>";
    // An expression that does not parse is left in the text as written, brackets included.
    QTest::newRow("broken expression stays literal") << "[1 +]" << "" << "[1 +]";
    // The variable's value is itself an expression, a join of two quoted texts, so a variable in
    // brackets is evaluated where it is used.
    QTest::newRow("variable") << "[单位名称]" << "" << "墨舟广告";

    // Integers and counts past their types' ranges: the quotient that
    // overflows, values without a 64-bit whole part, absurd places and widths.
    QTest::newRow("div truncates") << "[-7 div 2]/[-7 mod 2]" << "" << "-3/-1";
    // The true result, 2^63, does not fit in a 64-bit integer, so the quotient comes out as a
    // floating-point number, printed with 15 significant digits.
    QTest::newRow("lowest integer div -1") << "[-9223372036854775808 div -1]" << "" << "9.22337203685478E18";
    QTest::newRow("lowest integer mod -1") << "[-9223372036854775808 mod -1]" << "" << "0";
    // A literal past 64 bits cannot be used for div or mod; like a mod by zero, the expression
    // prints nothing.
    QTest::newRow("div beyond 64 bits") << "[99999999999999999999 div 7]" << "" << "";
    QTest::newRow("mod beyond 64 bits") << "[7 mod 99999999999999999999]" << "" << "";
    QTest::newRow("mod by zero") << "[5 mod 0]" << "" << "";
    QTest::newRow("%d beyond 64 bits") << "[FormatFloat('%d', 99999999999999999999)]" << "" << "1E20";
    // The width is capped: the expected output is 999 spaces and the digit, 1000 characters in
    // all.
    QTest::newRow("huge printf width") << "[FormatFloat('%99999999999d', 5)]" << "" << QString(999, ' ') + "5";
    // The precision is capped at 30 places: 0.5 prints as "0.5" followed by 29 zeros.
    QTest::newRow("huge printf precision")
        << "[FormatFloat('%.99999999999f', 0.5)]" << "" << "0." + QString(1, '5') + QString(29, '0');
    QTest::newRow("copy far past the end") << "[COPY('abc', 99999999999999, 1)]" << "" << "";
    // A start far before the text and a huge count are clamped to the text, giving all of "abc"; a
    // start past the end gives nothing.
    QTest::newRow("copy from far before") << "[COPY('abc', -99999999999999, 99999999999999)]" << "" << "abc";
    // 1.25 rounded to a huge number of places stays 1.25; 1234 rounded to a huge negative number
    // of places becomes 0.
    QTest::newRow("round to absurd places") << "[ROUND(1.25, 99999999999)]/[ROUND(1234, -99999999999)]" << "" << "1.25/0";
    QTest::newRow("date plus absurd days") << "[Date + 99999999999]" << "" << "";
    // 200 levels of parentheses are still inside the nesting limit of 256 that
    // templatesBeyondTheLimits checks, so this expression evaluates to 1.
    QTest::newRow("200 parentheses") << "[" + QString(200, '(') + "1" + QString(200, ')') + "]" << "" << "1";
}

// The template also carries two variables and one title band holding the memo. The dataset is
// bound under "A", while the expressions spell it "a"; every row that reads a field depends on the
// dataset name matching either way.
void TestReportLayout::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, attributes);
    QFETCH(QString, expected);
    const QString memo = QStringLiteral("<TfrxMemoView Name=\"m\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"20\" %1 Text=\"%2\"/>")
                             .arg(attributes, escaped(text));
    // The variables block comes before the page, inside the report root.
    const QString xml = reportXml(
        QStringLiteral("<Variables><item Name=\" 分类\"/><item Name=\"单位名称\" Value=\"'墨舟' + '广告'\"/></Variables>") +
        pageXml(QStringLiteral("<TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"30\">%1</TfrxReportTitle>")
                    .arg(memo)));
    Report report = fromXml(xml);
    report.setDataset(QStringLiteral("A"),
                      table({"名称", "数量", "单价", "金额", "零", "日期", "代码"},
                            {{"门头", 3, 2.5, 1234.5, 0, "2026-03-15", "007"}}));
    // Each case must fit on one page; a missing memo compares as an empty string, so the rows that
    // expect nothing still pass without dereferencing null.
    const Layout layout = report.layout();
    QCOMPARE(layout.pages.size(), size_t(1));
    const Item *item = layout.pages[0].find(QStringLiteral("m"));
    const QString got = item ? item->text : QString();
    QCOMPARE(got, expected);
}

// Calls formatValue directly with numeric values, with no template involved.
void TestReportLayout::pictureAndPrintfFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped negative") << -1234.567 << "#,##0.00" << "-1,234.57";
    QTest::newRow("optional decimals") << 0.5 << "#.##" << ".5";
    QTest::newRow("optional decimals drop") << 12.0 << "0.##" << "12";
    QTest::newRow("negative section") << -5.0 << "0.00;(0.00)" << "(5.00)";
    QTest::newRow("suffix") << 80.0 << "0.00元" << "80.00元";
    QTest::newRow("quoted prefix") << 3.0 << "'第'0'行'" << "第3行";
    // 2.675 is stored in binary as slightly less than 2.675, so the expected 2.68 shows the
    // formatter rounds the decimal value half up, not the stored one; 1.005 to 1.01 below is the
    // same case.
    QTest::newRow("rounds half up") << 2.675 << "0.00" << "2.68";
    QTest::newRow("big grouped") << 1234567.0 << "#,##0" << "1,234,567";
    QTest::newRow("printf f") << 1.005 << "%2.2f" << "1.01";
    QTest::newRow("printf n") << 9876543.21 << "%2.2n" << "9,876,543.21";
    QTest::newRow("printf m negative") << -12.5 << "%2.2m" << "-" + QString(QChar(0xA5)) + "12.50";
    // %d drops the fraction rather than rounding: 42.9 prints as 42.
    QTest::newRow("printf d") << 42.9 << "%d" << "42";
    QTest::newRow("printf width") << 7.0 << "%5.1f" << "  7.0";
}

void TestReportLayout::pictureAndPrintfFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // Only kind and formatStr are set; the separators keep their defaults, which give the comma
    // and point seen in the expected strings.
    DisplayFormat f;
    f.kind = FormatKind::Numeric;
    f.formatStr = format;
    QCOMPARE(formatValue(Value::fromNumber(value), f), expected);
}

// 30 rows on a 100 mm high page: 11 + 11 + 8 rows, the column header on
// every page, "page/total" in every page footer, the total after the last row.
void TestReportLayout::listRunsOverThreePages()
{
    const QString bands = QStringLiteral(R"(
<TfrxPageHeader Name="PH" Left="0" Top="10" Width="718" Height="30">
  <TfrxMemoView Name="title" Left="0" Top="0" Width="718" Height="30" HAlign="haCenter" Text="材料清单"/>
</TfrxPageHeader>
<TfrxHeader Name="H" Left="0" Top="50" Width="718" Height="20" ReprintOnNewPage="True">
  <TfrxMemoView Name="h1" Left="0" Top="0" Width="400" Height="20" Frame.Typ="15" Text="名称"/>
</TfrxHeader>
<TfrxMasterData Name="MD" Left="0" Top="80" Width="718" Height="20" DataSetName="rows">
  <TfrxMemoView Name="d1" Left="0" Top="0" Width="400" Height="20" Text="[rows.&#34;名称&#34;]"/>
  <TfrxMemoView Name="d2" Left="400" Top="0" Width="318" Height="20" HAlign="haRight" Text="[rows.&#34;金额&#34; #n%2,2f]"/>
</TfrxMasterData>
<TfrxFooter Name="F" Left="0" Top="110" Width="718" Height="20">
  <TfrxMemoView Name="sum" Left="0" Top="0" Width="718" Height="20" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f" Text="合计：[SUM(&#60;rows.&#34;金额&#34;&#62;,MD)]，[COUNT(MD) #n0] 行"/>
</TfrxFooter>
<TfrxPageFooter Name="PF" Left="0" Top="200" Width="718" Height="20">
  <TfrxMemoView Name="pg" Left="0" Top="0" Width="718" Height="20" HAlign="haRight" Text="[Page#]/[TotalPages#]"/>
  <TfrxMemoView Name="pagesum" Left="0" Top="0" Width="300" Height="20" Text="[SUM(&#60;rows.&#34;金额&#34;&#62;)]"/>
</TfrxPageFooter>)");
    // The page is 210 by 100 mm with 10 mm margins, so each page leaves room for only part of the
    // 30 rows.
    Report report = fromXml(reportXml(pageXml(bands, 210, 100)));
    QList<QVariantList> rows;
    double total = 0;
    // Row i has amount i × 1.5, so the 30 rows total 1.5 × 465 = 697.5.
    for (int i = 1; i <= 30; ++i) {
        rows << QVariantList{QStringLiteral("材料%1").arg(i), i * 1.5};
        total += i * 1.5;
    }
    report.setDataset(QStringLiteral("rows"), table({"名称", "金额"}, rows));
    const Layout layout = report.layout();

    QCOMPARE(layout.pages.size(), size_t(3));
    // Bands stack from the top margin in order, and their Top attributes in the XML are not used:
    // the 30-pixel page header, the 20-pixel column header, then the rows.
    const double top = 10 * kMm;
    const double firstRow = top + 30 + 20;
    // The page footer sits on the bottom margin: 90 mm down less its own 20 pixels.
    const double footerTop = (100 - 10) * kMm - 20;
    // The later pages hold as many rows as the first because the column header is reprinted on
    // each one; the last page takes the remaining 8 and the footer.
    const QList<int> perPage = {11, 11, 8};
    int row = 0;
    double pageSums[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        const LaidPage &page = layout.pages[size_t(p)];
        QCOMPARE(page.size.height(), 100 * kMm);
        QCOMPARE(textsOf(page, "h1"), QStringList{"名称"});
        QCOMPARE(page.find("h1")->rect.top(), top + 30);
        const auto cells = page.findAll(QStringLiteral("d1"));
        QCOMPARE(int(cells.size()), perPage[p]);
        QCOMPARE(cells.front()->rect.top(), firstRow);
        QCOMPARE(cells.front()->rect.left(), 10 * kMm);
        for (size_t i = 0; i < cells.size(); ++i) {
            ++row;
            QCOMPARE(cells[i]->text, QStringLiteral("材料%1").arg(row));
            QCOMPARE(cells[i]->rect.top(), firstRow + 20 * double(i));
            pageSums[p] += row * 1.5;
        }
        const Item *pg = page.find(QStringLiteral("pg"));
        QVERIFY(pg);
        QCOMPARE(pg->text, QStringLiteral("%1/3").arg(p + 1));
        QCOMPARE(pg->rect.top(), footerTop);
        // A page footer total counts the rows of its own page.
        QCOMPARE(page.find(QStringLiteral("pagesum"))->text, mz::fmt::general(pageSums[p]));
        // The data footer with the grand total appears only after the last row, so only on the
        // third page.
        QCOMPARE(bool(page.find(QStringLiteral("sum"))), p == 2);
    }
    const Item *sum = layout.pages[2].find(QStringLiteral("sum"));
    // SUM with the band name adds up every row of the band; the %2.2f display format makes 697.5
    // print as 697.50, while the #n0 inside the text prints the count as 30.
    QCOMPARE(sum->text, QStringLiteral("合计：%1，30 行").arg(QString::number(total, 'f', 2)));
    // The footer follows the eighth and last row on the third page.
    QCOMPARE(sum->rect.top(), firstRow + 20 * 8);
}

void TestReportLayout::receiptKeepsFixedPositions()
{
    // The template and its sample CSV are read from the project's template folder; the receipt's
    // layout depends on their contents.
    Report report = Report::fromFile(QStringLiteral(MZ_TEMPLATES_DIR "/sj.fr3"));
    report.setDataset(QStringLiteral("sjdst"), ReportData::fromCsv(QStringLiteral(MZ_TEMPLATES_DIR "/sj-sample.csv")));
    report.setText(QStringLiteral("GSMC"), QStringLiteral("墨舟广告[总店]"));
    report.setText(QStringLiteral("zje"), QStringLiteral("￥1382.00"));
    const Layout layout = report.layout();
    QCOMPARE(layout.pages.size(), size_t(1));
    const LaidPage &page = layout.pages[0];
    QCOMPARE(page.sizeMm, QSizeF(210, 85));
    // The page is 210 by 85 mm, and the expected positions put the origin 5 mm in from the top and
    // left.
    const double origin = 5 * kMm;
    // The object is found by the name "gsmc", while setText used "GSMC", so texts are matched to
    // objects without regard to case.
    const Item *gsmc = page.find(QStringLiteral("gsmc"));
    QCOMPARE(gsmc->text, QStringLiteral("墨舟广告[总店]")); // set text prints as given
    QCOMPARE(gsmc->rect.topLeft(), QPointF(origin, origin));
    const Item *zje = page.find(QStringLiteral("zje"));
    QCOMPARE(zje->text, QStringLiteral("￥1382.00"));
    // The whole rectangle is compared: template position plus origin, with the width and height
    // kept as the template gives them.
    QCOMPARE(zje->rect, QRectF(origin + 485, origin + 162, 270.9, 24));
    QCOMPARE(page.find(QStringLiteral("kh"))->text, QStringLiteral("客户名称：星光超市"));
    QCOMPARE(page.find(QStringLiteral("rq"))->text, QStringLiteral("2026年03月15日"));
    QCOMPARE(page.find(QStringLiteral("dj2"))->text, QStringLiteral("45.5"));
    // Empty third line: hidden zeros and no text, but its boxes are drawn.
    QCOMPARE(page.find(QStringLiteral("xm3"))->text, QString());
    QVERIFY(page.find(QStringLiteral("xm3"))->frame.sides == 15);
}

// 72 sticker cells in one band; the program hides cells 11 to 72.
void TestReportLayout::labelSheetHidesCells()
{
    // The sheet is 6 cells across and 12 rows down, 120 by 80 pixels apart; cell n = 8, for
    // instance, sits at x = 120, y = 80.
    QString cells;
    for (int n = 1; n <= 72; ++n) {
        const double x = ((n - 1) % 6) * 120;
        const double y = ((n - 1) / 6) * 80;
        cells += QStringLiteral(
                     "<TfrxBarCodeView Name=\"barcode%1\" Left=\"%2\" Top=\"%3\" Width=\"110\" Height=\"45\" "
                     "BarType=\"bcCodeEAN13\" Expression=\"&#60;tmbdst.&#34;编号&#34;&#62;\"/>\n"
                     "<TfrxMemoView Name=\"sj%1\" Left=\"%2\" Top=\"%4\" Width=\"40\" Height=\"18\" Text=\"售价:\"/>\n"
                     "<TfrxMemoView Name=\"je%1\" Left=\"%5\" Top=\"%4\" Width=\"50\" Height=\"18\" "
                     "Text=\"[tmbdst.&#34;售价&#34; #nFMT]\"/>\n"
                     "<TfrxMemoView Name=\"y%1\" Left=\"%6\" Top=\"%4\" Width=\"20\" Height=\"18\" Text=\"元\"/>\n")
                     .arg(n)
                     .arg(x)
                     .arg(y)
                     .arg(y + 50)
                     .arg(x + 40)
                     .arg(x + 90)
                     .replace(QStringLiteral("FMT"), QStringLiteral("%2,2f"));
    }
    Report report = fromXml(reportXml(pageXml(
        QStringLiteral("<TfrxMasterData Name=\"MD\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"960\" DataSetName=\"tmbdst\">%1</TfrxMasterData>")
            .arg(cells))));
    report.setDataset(QStringLiteral("tmbdst"), table({"编号", "售价"}, {{"6901234567892", 58.0}}));
    // The names are given as "BARCODE…" while the objects are "barcode…", so this also shows
    // setVisible matching names without regard to case.
    for (int n = 11; n <= 72; ++n)
        for (const char *prefix : {"BARCODE", "sj", "je", "y"})
            report.setVisible(QLatin1String(prefix) + QString::number(n), false);
    const Layout layout = report.layout();
    QCOMPARE(layout.pages.size(), size_t(1));
    const LaidPage &page = layout.pages[0];
    // 10 visible cells of four objects each give 40 items; any hidden object left on the page
    // would raise the count.
    QCOMPARE(page.items.size(), size_t(40));
    for (int n = 1; n <= 10; ++n) {
        const Item *code = page.find(QStringLiteral("barcode%1").arg(n));
        QVERIFY(code);
        QCOMPARE(code->text, QStringLiteral("6901234567892"));
        QCOMPARE(code->barcode->symbology, QStringLiteral("EAN-13"));
        QVERIFY(!code->barcode->bars.empty());
        // Each barcode keeps its place in the band, moved by the 10 mm margins.
        QCOMPARE(code->rect.topLeft(), QPointF(10 * kMm + ((n - 1) % 6) * 120, 10 * kMm + ((n - 1) / 6) * 80));
        QCOMPARE(page.find(QStringLiteral("je%1").arg(n))->text, QStringLiteral("58.00"));
    }
    for (int n = 11; n <= 72; ++n)
        QVERIFY(!page.find(QStringLiteral("barcode%1").arg(n)) && !page.find(QStringLiteral("je%1").arg(n)));
}

// Three columns 200 wide with a gap of 10 put cell i at column i % 3 and row i / 3; cell 4, for
// instance, is 5 + 210 to the right and 2 + 50 down from the origin.
void TestReportLayout::multiColumnBand()
{
    const QString bands = QStringLiteral(R"(
<TfrxMasterData Name="MD" Left="0" Top="0" Width="718" Height="50" DataSetName="a" Columns="3" ColumnWidth="200" ColumnGap="10">
  <TfrxMemoView Name="c" Left="5" Top="2" Width="190" Height="40" Text="[a.&#34;名称&#34;]"/>
</TfrxMasterData>
<TfrxFooter Name="F" Left="0" Top="60" Width="718" Height="20">
  <TfrxMemoView Name="f" Left="0" Top="0" Width="300" Height="20" Text="共 [COUNT(MD)] 张"/>
</TfrxFooter>)");
    Report report = fromXml(reportXml(pageXml(bands)));
    QList<QVariantList> rows;
    for (int i = 0; i < 7; ++i)
        rows << QVariantList{QStringLiteral("标签%1").arg(i + 1)};
    report.setDataset(QStringLiteral("a"), table({"名称"}, rows));
    const Layout layout = report.layout();
    const auto cells = layout.pages[0].findAll(QStringLiteral("c"));
    QCOMPARE(int(cells.size()), 7);
    const double left = 10 * kMm;
    const double top = 10 * kMm;
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(cells[size_t(i)]->text, QStringLiteral("标签%1").arg(i + 1));
        QCOMPARE(cells[size_t(i)]->rect.topLeft(), QPointF(left + 5 + (i % 3) * 210, top + 2 + (i / 3) * 50));
    }
    const Item *footer = layout.pages[0].find(QStringLiteral("f"));
    QCOMPARE(footer->text, QStringLiteral("共 7 张"));
    // Seven cells need three rows of 50 pixels, so the footer starts 150 pixels below the top
    // margin, whatever its Top in the XML says.
    QCOMPARE(footer->rect.top(), top + 3 * 50);
}

// The first row's long note must grow the band; the second, short row keeps the designed height of
// 20.
void TestReportLayout::stretchedMemoPushesNextBandDown()
{
    const QString bands = QStringLiteral(R"(
<TfrxMasterData Name="MD" Left="0" Top="0" Width="718" Height="20" DataSetName="a" Stretched="True">
  <TfrxMemoView Name="note" Left="0" Top="0" Width="120" Height="20" StretchMode="smActualHeight" Text="[a.&#34;备注&#34;]"/>
  <TfrxMemoView Name="fixed" Left="200" Top="0" Width="100" Height="20" StretchMode="smMaxHeight" Frame.Typ="15" Text="x"/>
</TfrxMasterData>
<TfrxReportSummary Name="S" Left="0" Top="60" Width="718" Height="20">
  <TfrxMemoView Name="end" Left="0" Top="0" Width="300" Height="20" Text="完"/>
</TfrxReportSummary>)");
    Report report = fromXml(reportXml(pageXml(bands)));
    const QString longText = QStringLiteral("门头灯箱需要夜间施工，客户要求先做样板确认颜色，再批量制作；安装前一天电话联系。");
    report.setDataset(QStringLiteral("a"), table({"备注"}, {{longText}, {"短"}}));
    const Layout layout = report.layout();
    const LaidPage &page = layout.pages[0];
    const auto notes = page.findAll(QStringLiteral("note"));
    QCOMPARE(int(notes.size()), 2);
    const double top = 10 * kMm;
    const double grown = notes[0]->rect.height();
    QVERIFY2(grown > 60, qPrintable(QString::number(grown)));
    // The second row starts where the grown first row ends, so the band height follows the tallest
    // stretched memo.
    QCOMPARE(notes[1]->rect.top(), top + grown);
    QCOMPARE(notes[1]->rect.height(), 20.0);
    // A max-height neighbour fills the grown band.
    QCOMPARE(page.findAll(QStringLiteral("fixed"))[0]->rect.height(), grown);
    // The summary follows the second row, at the grown height plus 20, rather than at its Top of
    // 60 in the XML.
    QCOMPARE(page.find(QStringLiteral("end"))->rect.top(), top + grown + 20);
}

// The rows are already in group order: two of one category, then one of the next.
void TestReportLayout::groupsPrintHeadersAndTotals()
{
    const QString bands = QStringLiteral(R"(
<TfrxGroupHeader Name="GH" Left="0" Top="10" Width="718" Height="20" Condition="a.&#34;分类&#34;">
  <TfrxMemoView Name="g" Left="0" Top="0" Width="300" Height="20" Text="[a.&#34;分类&#34;]"/>
</TfrxGroupHeader>
<TfrxMasterData Name="MD" Left="0" Top="40" Width="718" Height="20" DataSetName="a">
  <TfrxMemoView Name="d" Left="0" Top="0" Width="300" Height="20" Text="[Line#].[a.&#34;名称&#34;]"/>
</TfrxMasterData>
<TfrxGroupFooter Name="GF" Left="0" Top="70" Width="718" Height="20">
  <TfrxMemoView Name="gs" Left="0" Top="0" Width="300" Height="20" Text="[a.&#34;分类&#34;]小计 [SUM(&#60;a.&#34;数量&#34;&#62;)]"/>
</TfrxGroupFooter>
<TfrxReportSummary Name="S" Left="0" Top="100" Width="718" Height="20">
  <TfrxMemoView Name="all" Left="0" Top="0" Width="300" Height="20" Text="总计 [SUM(&#60;a.&#34;数量&#34;&#62;,MD)]"/>
</TfrxReportSummary>)");
    Report report = fromXml(reportXml(pageXml(bands)));
    report.setDataset(QStringLiteral("a"), table({"分类", "名称", "数量"},
                                                 {{"板材", "雪弗板", 2}, {"板材", "亚克力", 3}, {"耗材", "相纸", 5}}));
    const Layout layout = report.layout();
    const LaidPage &page = layout.pages[0];
    QCOMPARE(textsOf(page, "g"), (QStringList{"板材", "耗材"}));
    // Line# counts rows within the current group, so it starts again at 1 with the second
    // category.
    QCOMPARE(textsOf(page, "d"), (QStringList{"1.雪弗板", "2.亚克力", "1.相纸"}));
    // A group footer's SUM without a band name adds up only its group's rows: 2 + 3 and 5.
    QCOMPARE(textsOf(page, "gs"), (QStringList{"板材小计 5", "耗材小计 5"}));
    // With the band name, SUM covers every row of the band: 2 + 3 + 5 = 10.
    QCOMPARE(textsOf(page, "all"), QStringList{"总计 10"});
    // Order on the page: header, rows, footer of the first group, then the second.
    QVERIFY(page.findAll("gs")[0]->rect.top() < page.findAll("g")[1]->rect.top());
}

// Objects outside any band print on every page; StartNewPage puts each row
// on its own page; a page header may skip the first page.
void TestReportLayout::pageObjectsAndPageBreaks()
{
    const QString bands = QStringLiteral(R"(
<TfrxMemoView Name="mark" Left="500" Top="0" Width="200" Height="20" HAlign="haRight" Text="第[Page#]页"/>
<TfrxPageHeader Name="PH" Left="0" Top="0" Width="718" Height="30" PrintOnFirstPage="False">
  <TfrxMemoView Name="cont" Left="0" Top="0" Width="300" Height="30" Text="（续）"/>
</TfrxPageHeader>
<TfrxMasterData Name="MD" Left="0" Top="40" Width="718" Height="20" DataSetName="a" StartNewPage="True">
  <TfrxMemoView Name="d" Left="0" Top="0" Width="300" Height="20" Text="[a.&#34;名称&#34;]"/>
</TfrxMasterData>)");
    // Three rows with StartNewPage give three pages, one row each.
    Report report = fromXml(reportXml(pageXml(bands)));
    report.setDataset(QStringLiteral("a"), table({"名称"}, {{"一"}, {"二"}, {"三"}}));
    const Layout layout = report.layout();
    QCOMPARE(layout.pages.size(), size_t(3));
    const double origin = 10 * kMm;
    const QStringList names = {"一", "二", "三"};
    for (int p = 0; p < 3; ++p) {
        const LaidPage &page = layout.pages[size_t(p)];
        QCOMPARE(page.find("mark")->text, QStringLiteral("第%1页").arg(p + 1));
        QCOMPARE(page.find("mark")->rect.topLeft(), QPointF(origin + 500, origin));
        QCOMPARE(textsOf(page, "d"), QStringList{names[p]});
        QCOMPARE(bool(page.find("cont")), p > 0);
        // The 30-pixel page header is absent on the first page, so the row moves up by that height
        // there.
        QCOMPARE(page.find("d")->rect.top(), origin + (p > 0 ? 30 : 0));
    }
}

// With EndlessHeight, the page grows to fit instead of breaking into more pages.
void TestReportLayout::rollPaperGrowsWithContent()
{
    const QString page = QStringLiteral(
        "<TfrxReportPage Name=\"P\" PaperWidth=\"80\" PaperHeight=\"100\" LeftMargin=\"3\" RightMargin=\"3\" TopMargin=\"5\" "
        "BottomMargin=\"5\" EndlessHeight=\"True\">"
        "<TfrxMasterData Name=\"MD\" Left=\"0\" Top=\"0\" Width=\"280\" Height=\"20\" DataSetName=\"a\">"
        "<TfrxMemoView Name=\"d\" Left=\"0\" Top=\"0\" Width=\"280\" Height=\"20\" Text=\"[a.&#34;名称&#34;]\"/>"
        "</TfrxMasterData></TfrxReportPage>");
    Report report = fromXml(reportXml(page));
    QList<QVariantList> rows;
    for (int i = 0; i < 50; ++i)
        rows << QVariantList{QStringLiteral("第%1行").arg(i + 1)};
    report.setDataset(QStringLiteral("a"), table({"名称"}, rows));
    const Layout layout = report.layout();
    QCOMPARE(layout.pages.size(), size_t(1));
    QCOMPARE(layout.pages[0].findAll("d").size(), size_t(50));
    // The height is the 5 + 5 mm top and bottom margins plus 50 rows of 20 pixels; the 80 mm paper
    // width is kept.
    QCOMPARE(layout.pages[0].size.height(), 10 * kMm + 50 * 20);
    QCOMPARE(layout.pages[0].sizeMm.width(), 80.0);
}

// A picture stored in the template (after a header naming its class) and
// one read from a field of the current row.
void TestReportLayout::pictures()
{
    // Encodes a solid-colour image of the given size as PNG bytes in memory.
    auto png = [](QSize size, Qt::GlobalColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // The first byte is the length of the class name that follows it (9 for "TPngImage"); the PNG
    // bytes come next, and the whole is written as upper-case hex, as PropData is stored.
    const QByteArray propData = (QByteArray("\x09TPngImage", 10) + png(QSize(4, 3), Qt::red)).toHex().toUpper();
    const QString bands = QStringLiteral(
        "<TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"100\">"
        "<TfrxPictureView Name=\"logo\" Left=\"0\" Top=\"0\" Width=\"80\" Height=\"60\" Picture.PropData=\"%1\"/>"
        "<TfrxPictureView Name=\"ft\" Left=\"100\" Top=\"0\" Width=\"80\" Height=\"60\" DataField=\"附图\" DataSetName=\"sjdst\"/>"
        "</TfrxReportTitle>")
                              .arg(QString::fromLatin1(propData));
    Report report = fromXml(reportXml(pageXml(bands)));
    // The second picture takes its image from the raw PNG bytes held in the row's 附图 field.
    report.setDataset(QStringLiteral("sjdst"), table({"附图"}, {{png(QSize(8, 8), Qt::blue)}}));
    const Layout layout = report.layout();
    const Item *logo = layout.pages[0].find("logo");
    QVERIFY(logo);
    QCOMPARE(logo->image.size(), QSize(4, 3));
    QCOMPARE(logo->image.pixelColor(0, 0), QColor(Qt::red));
    const Item *ft = layout.pages[0].find("ft");
    QVERIFY(ft);
    QCOMPARE(ft->image.pixelColor(0, 0), QColor(Qt::blue));
}

// Each row gives template content that parseTemplate must refuse, and a text the error message
// must contain.
void TestReportLayout::refusedTemplates_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    // A valid empty page, added after the dot-matrix page so that the refusal comes from that page
    // and not from the lack of a report page.
    const QString ok = pageXml(QString());
    QTest::newRow("malformed xml") << "<TfrxReport><TfrxReportPage Name=\"P\">" << "XML 格式错误";
    QTest::newRow("not a template") << "<html><body/></html>" << "不是报表模板";
    QTest::newRow("unknown band")
        << reportXml(pageXml("<TfrxVerticalBand Name=\"O\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>"))
        << "不支持的区域类型 TfrxVerticalBand";
    QTest::newRow("dot-matrix page") << reportXml("<TfrxDMPPage Name=\"D\"/>" + ok) << "针式打印机页";
    QTest::newRow("inherited") << "<inherited Name=\"x\"/>" << "继承";
    QTest::newRow("no page") << reportXml(QString()) << "没有报表页";
    QTest::newRow("empty") << "" << "空";
}

// Errors name only the file name in quotes, not the folder given in the path. The second try, run
// for every row, checks the exact message for a file that does not exist.
void TestReportLayout::refusedTemplates()
{
    QFETCH(QString, content);
    QFETCH(QString, reason);
    try {
        parseTemplate(content.toUtf8(), QStringLiteral("/some/where/bad.fr3"));
        // Reached only if parsing returns normally, so an accepted template fails the test.
        QFAIL("the template was accepted");
    } catch (const mz::Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("“bad.fr3”")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    try {
        loadTemplate(QStringLiteral("/no/such/folder/missing.fr3"));
        QFAIL("a missing file was accepted");
    } catch (const mz::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("打开报表模板“missing.fr3”失败：文件不存在。"));
    }
}

namespace {

// A band 20 pixels high unless `attributes` give its height.
QString band(const QString &element, const QString &name, const QString &attributes, const QString &objects = {})
{
    // The default height is added only when no Height attribute is present, so a band never gets
    // two heights.
    const QString height = attributes.contains(QStringLiteral("Height=")) ? QString() : QStringLiteral("Height=\"20\" ");
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"0\" Width=\"700\" %3%4>%5</%1>")
        .arg(element, name, height, attributes, objects);
}

// Every memo made here is named "m", the name the bounded-values test looks up.
QString memo(const QString &text, const QString &attributes = {})
{
    return QStringLiteral("<TfrxMemoView Name=\"m\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"20\" %1 Text=\"%2\"/>")
        .arg(attributes, escaped(text));
}

// A report title holding `objects`, after these variables.
QByteArray titled(const QString &objects, const QList<QPair<QString, QString>> &variables = {})
{
    QString vars;
    for (const auto &[name, value] : variables)
        vars += QStringLiteral("<item Name=\"%1\" Value=\"%2\"/>").arg(name, escaped(value));
    return reportXml((vars.isEmpty() ? QString() : QStringLiteral("<Variables>%1</Variables>").arg(vars)) +
                     pageXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), QString(), objects)))
        .toUtf8();
}

} // namespace

// Templates that asked for endless recursion, stack, memory or time are
// refused with the file's name and the reason, whether found while
// reading the file or while laying it out.
void TestReportLayout::templatesBeyondTheLimits_data()
{
    // Each row is raw bytes, since the last case is too large to build as text, with a reason the
    // error must contain. Some limits trip in parseTemplate and others only in layout().
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QString title = QStringLiteral("TfrxReportTitle");
    const QString child = QStringLiteral("TfrxChild");
    // A band named as its own or another's child would be followed for ever; the cycle is reported
    // with the band names in order.
    QTest::newRow("children in a cycle of two")
        << reportXml(pageXml(band(title, "A", "Child=\"B\"") + band(child, "B", "Child=\"A\""))).toUtf8()
        << "循环引用：A → B → A";
    // C names "b" in lower case; it resolves to B, and the message starts the cycle at B, the
    // first band that repeats.
    QTest::newRow("children in a cycle of three")
        << reportXml(pageXml(band(title, "A", "Child=\"B\"") + band(child, "B", "Child=\"C\"") +
                             band(child, "C", "Child=\"b\"")))
               .toUtf8()
        << "循环引用：B → C → B";
    QTest::newRow("a band its own child") << reportXml(pageXml(band(title, "A", "Child=\"a\""))).toUtf8()
                                          << "循环引用：A → A";

    // The limit is 256, so 257 levels is the smallest case refused; the 200-level row in
    // expressions_data passes.
    const QString tooDeep = QStringLiteral("表达式嵌套超过 256 层");
    QTest::newRow("5000 parentheses") << titled(memo("[" + QString(5000, '(') + "1" + QString(5000, ')') + "]"))
                                      << tooDeep;
    QTest::newRow("257 parentheses") << titled(memo("[" + QString(257, '(') + "1" + QString(257, ')') + "]"))
                                     << tooDeep;
    QTest::newRow("5000 nested IIF")
        << titled(memo("[" + QStringLiteral("IIF(1,").repeated(5000) + "1" + QStringLiteral(",0)").repeated(5000) + "]"))
        << tooDeep;
    // A long chain of binary operators counts as nesting too, as do repeated unary "not" and
    // minus.
    QTest::newRow("sum of 20000 terms") << titled(memo("[1" + QStringLiteral("+1").repeated(20000) + "]")) << tooDeep;
    QTest::newRow("20000 not") << titled(memo("[" + QStringLiteral("not ").repeated(20000) + "1]")) << tooDeep;
    QTest::newRow("50000 minus") << titled(memo("[" + QString(50000, '-') + "1]")) << tooDeep;
    QTest::newRow("deep barcode expression")
        << titled(QStringLiteral("<TfrxBarCodeView Name=\"bc\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"50\" "
                                 "Expression=\"%1\"/>")
                      .arg(QString(5000, '(') + "1" + QString(5000, ')')))
        << tooDeep;

    // Each variable 251 levels deep names the one before it.
    QList<QPair<QString, QString>> chain{{"v0", "1"}};
    // Each variable is 250 unary minus signs before the name of the one before, 251 levels deep,
    // inside the limit of 256 for one expression. Through five variables the depth reaches about 5
    // × 251 = 1255, past the overall limit of 1024.
    for (int i = 1; i <= 5; ++i)
        chain.append({QStringLiteral("v%1").arg(i), QString(250, '-') + QStringLiteral("v%1").arg(i - 1)});
    QTest::newRow("variables nested through variables") << titled(memo("[v5]"), chain) << "嵌套超过 1024 层";
    QList<QPair<QString, QString>> doubling{{"v0", "'x'"}};
    // Each variable adds the one before to itself, so evaluating v20 takes 2^20 steps, about a
    // million, past the limit of 10000.
    for (int i = 1; i <= 20; ++i)
        doubling.append({QStringLiteral("v%1").arg(i), QStringLiteral("v%1 + v%1").arg(i - 1)});
    QTest::newRow("variables doubling") << titled(memo("[v20]"), doubling) << "超过 10000 次";
    QList<QPair<QString, QString>> long_{{"v0", "'" + QString(1000, 'x') + "'"}};
    // Eight doublings of 1000 characters give 256000 characters, past the limit of 100000, after
    // only 2^8 = 256 steps, so the length limit trips first.
    for (int i = 1; i <= 8; ++i)
        long_.append({QStringLiteral("v%1").arg(i), QStringLiteral("v%1 + v%1").arg(i - 1)});
    QTest::newRow("text doubling") << titled(memo("[v8]"), long_) << "结果超过 100000 个字符";
    QTest::newRow("text of 100001 characters") << titled(memo(QString(100001, 'x'))) << "文字超过 100000 个字符";

    const QString data = QStringLiteral("TfrxMasterData");
    // The reason texts include the value as it appears in the file, so each row also checks that
    // the message quotes it.
    QTest::newRow("RowCount of 2^31") << reportXml(pageXml(band(data, "MD", "RowCount=\"2147483647\""))).toUtf8()
                                      << "RowCount=2147483647）超过 10000";
    QTest::newRow("a billion columns")
        << reportXml(pageXml(band(data, "MD", "RowCount=\"1\" Columns=\"1e9\""))).toUtf8()
        << "Columns=1e9）超过 100";
    // 1e6 mm, a kilometre, is refused as a paper size.
    QTest::newRow("paper a kilometre wide") << reportXml(pageXml(QString(), 1e6)).toUtf8() << "纸张尺寸";
    // 10000 tall rows in MD1 and one more in MD2 make the layout need more than 10000 pages.
    QTest::newRow("10001 pages")
        << reportXml(pageXml(band(data, "MD1", "RowCount=\"10000\" Height=\"2000\"") +
                             band(data, "MD2", "RowCount=\"1\" Height=\"2000\"")))
               .toUtf8()
        << "报表超过 10000 页";
    QTest::newRow("roll paper of 260 m")
        << reportXml(pageXml(band(data, "MD", "RowCount=\"10000\" Height=\"100\""))
                         .replace("<TfrxReportPage ", "<TfrxReportPage EndlessHeight=\"True\" "))
               .toUtf8()
        << "卷纸报表超过 10 米长";
    // 1001 bands, one past the limit; the repeated bands share one name and the count is what is
    // refused.
    QTest::newRow("1001 bands") << reportXml(pageXml(band(child, "C", QString()).repeated(1001))).toUtf8()
                                << "区域超过 1000 个";
    QTest::newRow("20001 objects")
        << titled(QStringLiteral("<TfrxLineView Name=\"l\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"0\"/>").repeated(20001))
        << "对象超过 20000 个";
    QTest::newRow("101 pages in the template") << reportXml(pageXml(QString()).repeated(101)).toUtf8()
                                               << "报表页超过 100 个";
    // 33 MB of trailing spaces after a valid template, one megabyte past the limit.
    QTest::newRow("file of 33 MB") << titled(memo("x")).append(QByteArray(33 * 1024 * 1024, ' ')) << "文件超过 32 MB";
}

// Both parsing and layout are inside the try, so a limit found at either stage ends in the same
// error format.
void TestReportLayout::templatesBeyondTheLimits()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    try {
        Report report(parseTemplate(content, QStringLiteral("/some/where/bad.fr3")));
        report.layout();
        QFAIL("the template was printed");
    } catch (const mz::Error &e) {
        // Every refusal starts with the same prefix naming the file, then the reason.
        QVERIFY2(e.message().startsWith(QStringLiteral("打开报表模板“bad.fr3”失败：")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

// Numbers from the file are brought into range before any arithmetic.
void TestReportLayout::valuesFromTheFileAreBounded_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QRectF>("rect");
    // Memo boxes are laid out from the 10 mm margins, so a memo at 0,0 starts at x, x.
    const double x = 10 * kMm;
    QTest::newRow("plain") << "Rotation=\"90\" Frame.Typ=\"5\"" << 90 << 5 << 13 << QRectF(x, x, 600, 20);
    // Rotation is reduced to 0..359: -2147483648 mod 360 is -128, and adding 360 gives 232.
    QTest::newRow("lowest int rotation") << "Rotation=\"-2147483648\"" << 232 << 0 << 13 << QRectF(x, x, 600, 20);
    QTest::newRow("rotation past a turn") << "Rotation=\"450\"" << 90 << 0 << 13 << QRectF(x, x, 600, 20);
    QTest::newRow("negative rotation") << "Rotation=\"-90\"" << 270 << 0 << 13 << QRectF(x, x, 600, 20);
    // Frame sides are clamped into 0..15: a huge value gives 15 and -1 gives 0.
    QTest::newRow("frame bits past the mask") << "Frame.Typ=\"99999999999\"" << 0 << 15 << 13 << QRectF(x, x, 600, 20);
    QTest::newRow("negative frame bits") << "Frame.Typ=\"-1\"" << 0 << 0 << 13 << QRectF(x, x, 600, 20);
    // A negative font height is taken as its size; the pixel size is clamped between 1 and 1000.
    QTest::newRow("font a kilometre high") << "Font.Height=\"-1e9\"" << 0 << 0 << 1000 << QRectF(x, x, 600, 20);
    QTest::newRow("font of no height") << "Font.Height=\"0\"" << 0 << 0 << 1 << QRectF(x, x, 600, 20);
    // Positions and sizes are clamped to ±100000 pixels before any adding, so even 1e308 gives a
    // finite box.
    QTest::newRow("box past 26 m") << "Left=\"1e308\" Top=\"-1e308\" Width=\"1e300\"" << 0 << 0 << 13
                                   << QRectF(x + 100000, x - 100000, 100000, 20);
}

// Builds one memo with the row's attributes and checks its rotation, frame sides, font pixel size
// and rectangle after layout.
void TestReportLayout::valuesFromTheFileAreBounded()
{
    QFETCH(QString, attributes);
    QFETCH(int, rotation);
    QFETCH(int, sides);
    QFETCH(int, pixelSize);
    QFETCH(QRectF, rect);
    // Later attributes of the same name win: the memo's own Left, Top and
    // Width come first.
    QString text = QStringLiteral("<TfrxMemoView Name=\"m\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"20\" Text=\"x\"/>");
    // Removes each of the memo's own Left, Top or Width only when the row supplies one.
    for (const char *key : {"Left", "Top", "Width"}) {
        const QRegularExpression own(QStringLiteral(" %1=\"[^\"]*\"").arg(QLatin1String(key)));
        if (attributes.contains(QLatin1String(key) + QStringLiteral("=")))
            text.remove(own);
    }
    // The row's attributes go in just before Text, inside the same tag.
    text.replace(QStringLiteral("Text="), attributes + QStringLiteral(" Text="));
    const Layout layout = Report(parseTemplate(titled(text), QStringLiteral("b.fr3"))).layout();
    const Item *item = layout.pages[0].find(QStringLiteral("m"));
    QVERIFY(item);
    QCOMPARE(item->rotation, rotation);
    QCOMPARE(item->frame.sides, sides);
    QCOMPARE(item->font.pixelSize(), pixelSize);
    QCOMPARE(item->rect, rect);
}

// Every template that once crashed or ran away, with what it gives now.
void TestReportLayout::filesThatOnceBrokeTheEngine_data()
{
    // Runs every .fr3 file in the test-data folder; a file with an outcome names it here, and a
    // file without one is marked "?" so it fails.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");   // refused with this reason ...
    QTest::addColumn<QString>("expected"); // ... or object "m" or "bc" prints this
    // Each file either has a reason it must be refused with, or an empty reason and the text that
    // object "m" or "bc" must show.
    const QHash<QString, QPair<QString, QString>> outcome = {
        {"child_cycle.fr3", {"循环引用：A → B → A", ""}},
        {"paren_5000.fr3", {"表达式嵌套超过 256 层", ""}},
        {"rowcount_huge.fr3", {"RowCount=2147483647）超过 10000", ""}},
        {"div_int64min.fr3", {"", "9.22337203685478E18"}},
        {"rotation_intmin.fr3", {"", "x"}},
        {"barcode_thin_box.fr3", {"", "123"}},
    };
    const QDir dir(QStringLiteral(MZ_TEST_DATA_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    // Checks that the folder holds at least as many files as there are outcomes.
    QVERIFY(files.size() >= outcome.size());
    for (const QString &file : files) {
        // A file added without its outcome fails here rather than going untested.
        const auto it = outcome.constFind(file);
        QTest::newRow(qPrintable(file)) << dir.filePath(file) << (it == outcome.constEnd() ? QStringLiteral("?") : it->first)
                                        << (it == outcome.constEnd() ? QStringLiteral("?") : it->second);
    }
}

void TestReportLayout::filesThatOnceBrokeTheEngine()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(QString, expected);
    // A "?" means the file has no outcome entry, so it fails before it is loaded.
    QVERIFY2(reason != QLatin1String("?"), "no outcome written down for this file");
    try {
        const Layout layout = Report::fromFile(path).layout();
        // Reaching here means the file printed; that is right only when no reason was expected.
        QVERIFY2(reason.isEmpty(), qPrintable(QStringLiteral("printed instead of: ") + reason));
        const LaidPage &page = layout.pages.at(0);
        // Looks for the memo "m" first and falls back to the barcode "bc", since each file uses
        // one of the two.
        const Item *item = page.find(QStringLiteral("m")) ? page.find(QStringLiteral("m")) : page.find(QStringLiteral("bc"));
        QVERIFY(item);
        QCOMPARE(item->text, expected);
        // Painted as well, where the old faults were.
        QImage image(page.size.toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(painter, page);
    } catch (const mz::Error &e) {
        // An error is right only when the file was expected to be refused; the message must then
        // name the file and contain the reason.
        QVERIFY2(!reason.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QStringLiteral("打开报表模板“%1”失败：").arg(QFileInfo(path).fileName())),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

// GB18030 text, a dataset list hidden in PropData, comma decimals, a script
// and an object type we do not draw: all read, the last two with warnings.
void TestReportLayout::oldAndForeignFiles()
{
    // A length-prefixed property name followed by a streamed value naming a second dataset; the
    // parser must read it as well as the attribute-style entry put before it.
    const QByteArray streamed = QByteArray("\x0b" "DataSetName") + char(0x06) + char(4) + QByteArray("old2");
    // Both dataset lists are stored as upper-case hex in the root's PropData attribute.
    const QByteArray propData = (QByteArray("DataSetName=\"old1\" ") + streamed).toHex().toUpper();
    const QString body = pageXml(QStringLiteral(
        "<TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"40\">"
        "<TfrxMemoView Name=\"m\" Left=\"1,5\" Top=\"18,89765\" Width=\"300\" Height=\"20\" Text=\"旧模板：[old1.&#34;名称&#34;]\"/>"
        "<TfrxRichView Name=\"rich\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>"
        "</TfrxReportTitle>"));
    // The script text lives in a root attribute, with CR LF as character references.
    QString xml = reportXml(body, QStringLiteral("PropData=\"%1\" ScriptText.Text=\"begin&#13;&#10;  ShowMessage('x');&#13;&#10;end.\"")
                                      .arg(QString::fromLatin1(propData)));
    // The declaration now names gb2312, and the text is then encoded with GB18030, a superset of
    // it, so the parser must follow the declared encoding.
    xml.replace(QStringLiteral("encoding=\"utf-8\""), QStringLiteral("encoding=\"gb2312\""));
    QStringEncoder gb("GB18030");
    QVERIFY(gb.isValid());
    const QByteArray bytes = gb.encode(xml);
    // Read as UTF-8, the bytes give a different string, which shows the template really is stored
    // in another encoding.
    QVERIFY(QString::fromUtf8(bytes) != xml); // really not UTF-8

    Report report(parseTemplate(bytes, QStringLiteral("old.fr3")));
    // The names come out in file order: the attribute-style entry first, then the streamed one.
    QCOMPARE(report.tmpl().datasetNames, (QStringList{"old1", "old2"}));
    const ReportObject &memo = report.tmpl().pages[0].bands[0].objects[0];
    // Comma decimals in Left and Top are read as decimal points: "1,5" gives 1.5.
    QCOMPARE(memo.box.topLeft(), QPointF(1.5, 18.89765));
    // The script and the rich-text object are not refused; each leaves a warning in the template.
    QVERIFY(report.tmpl().warnings.join('\n').contains(QStringLiteral("脚本")));
    QVERIFY(report.tmpl().warnings.join('\n').contains(QStringLiteral("TfrxRichView")));
    report.setDataset(QStringLiteral("old1"), table({"名称"}, {{"灯箱"}}));
    const Layout layout = report.layout();
    QCOMPARE(layout.pages[0].find(QStringLiteral("m"))->text, QStringLiteral("旧模板：灯箱"));
    // The rich-text object gives no item on the page.
    QVERIFY(!layout.pages[0].find(QStringLiteral("rich")));
}

// Expands to a main() that creates the application object and runs every private slot of the
// class, with the _data slots feeding their tests.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
