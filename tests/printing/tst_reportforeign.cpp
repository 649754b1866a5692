// Templates as shops bring them: other encodings, dialog pages,
// master-detail lists, subreports, page columns, column bands, overlays,
// formats with text around the number, HTML tags and script functions.
// The fixtures under fr3/ are also rendered to PDF by hand for looking at.
#include "data/clock.h"
#include "data/error.h"
#include "printing/expression.h"
#include "printing/report.h"
#include "printing/textbox.h"

#include <QStringEncoder>
#include <QtTest>

using namespace mz::report;

namespace {

// Layout coordinates are in pixels, so 10 * kMm turns the 10 mm offset that every position check
// below starts from into the same unit.
constexpr double kMm = kPxPerMm;

// The fixtures directory comes in as a string literal macro and is joined to the file name, so
// each fixture is looked up in that single folder.
QString fixture(const char *name) { return QStringLiteral(MZ_FIXTURES_DIR "/") + QString::fromUtf8(name); }

Report load(const char *name) { return Report::fromFile(fixture(name)); }

// The dataset name has to match a DataSetName in the template, or the bound rows are never read.
void bind(Report &report, const char *dataset, const char *csv)
{
    report.setDataset(QString::fromUtf8(dataset), ReportData::fromCsv(fixture(csv)));
}

// Keeps the order findAll returns, and the callers compare against ordered lists, so the order
// items are laid out in is part of each check.
QStringList textsOf(const LaidPage &page, const QString &name)
{
    QStringList out;
    for (const Item *item : page.findAll(name))
        out << item->text;
    return out;
}

// Joins the per-page lists in page order, so a band that moves to the next page still shows up in
// the same position of the result.
QStringList textsOf(const Layout &layout, const QString &name)
{
    QStringList out;
    for (const LaidPage &page : layout.pages)
        out << textsOf(page, name);
    return out;
}

// A one-memo template in the given bytes' encoding.
QByteArray memoTemplate(const QString &declaration, const QString &text, const QString &extraRootAttrs = QString())
{
    // The text goes into an XML attribute without escaping, so it must not contain quotes, '<' or
    // '&'. The result is UTF-8, and callers that need another encoding decode it and encode it
    // again.
    return (declaration + QStringLiteral("<TfrxReport Version=\"6.0\" %1><TfrxReportPage Name=\"P\" PaperWidth=\"210\" "
                                         "PaperHeight=\"297\"><TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" "
                                         "Width=\"700\" Height=\"30\"><TfrxMemoView Name=\"m\" Left=\"0\" Top=\"0\" "
                                         "Width=\"600\" Height=\"20\" Text=\"%2\"/></TfrxReportTitle></TfrxReportPage>"
                                         "</TfrxReport>")
                               .arg(extraRootAttrs, text))
        .toUtf8();
}

// Builds the template bytes in another encoding for the parser to detect. `encoding` is a Qt codec
// name such as "GB18030" or "windows-1251".
QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder e(encoding);
    return e.encode(text);
}

} // namespace

class TestReportForeign : public QObject {
    Q_OBJECT

private slots:
    // Fixes the clock before each test so that date text, such as "Emitido em 2026-03-15" below,
    // is the same on every run. cleanup() puts it back.
    void init() { mz::Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0))); }
    void cleanup() { mz::Clock::reset(); }

    void encodings_data();
    void encodings();
    void dialogPagesSkippedDotMatrixRefused();
    void masterDetailFollowsDeclaredLinks();
    void masterDetailLinks_data();
    void masterDetailLinks();
    void subreportPrintsInsideItsObject();
    void pageColumnsWithColumnBandsAndOverlay();
    void formatsHtmlAutoWidthAndScripts();
    void displayFormats_data();
    void displayFormats();
};

// Each row gives the raw template bytes, the memo text expected after parsing, and whether the
// "not UTF-8" warning must appear.
void TestReportForeign::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warned");
    // Mixes accented Latin, a dash and Cyrillic, so every encoding tried needs more than one byte
    // for some characters.
    const QString latin = QStringLiteral("Preço à vista — Счёт №5");
    {
        // One byte of another code page in an attribute nobody reads.
        QByteArray b = memoTemplate(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), latin,
                                    QStringLiteral("ReportOptions.Name=\"Relat@rio\""));
        // The replacement happens after UTF-8 encoding, so 0xE9 is a lone byte that is not valid
        // UTF-8. It only touches the attribute because `latin` has no '@'. The memo must still
        // decode correctly, with the warning set.
        b.replace('@', '\xE9');
        QTest::newRow("utf-8 with a stray byte") << b << latin << true;
    }
    QTest::newRow("utf-8 undeclared")
        << memoTemplate(QString(), latin) << latin << false;
    const QString chinese = QStringLiteral("收款收据：门头灯箱");
    // The whole UTF-8 template is re-encoded as GB18030 while it still declares utf-8, so the
    // parser has to override the declaration. The row expects no warning.
    QTest::newRow("gbk declared utf-8")
        << encoded("GB18030", QString::fromUtf8(memoTemplate(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), chinese)))
        << chinese << false;
    QTest::newRow("gbk undeclared") << encoded("GB18030", QString::fromUtf8(memoTemplate(QString(), chinese))) << chinese
                                    << false;
    QTest::newRow("gbk declared") << encoded("GB18030", QString::fromUtf8(memoTemplate(
                                                            QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>"), chinese)))
                                  << chinese << false;
    const QString cyrillic = QStringLiteral("Накладная № 12, итого");
    // Here the declaration and the bytes agree.
    QTest::newRow("windows-1251 declared")
        << encoded("windows-1251", QString::fromUtf8(memoTemplate(
                                       QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"), cyrillic)))
        << cyrillic << false;
}

void TestReportForeign::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(bool, warned);
    // The file name passed here is the one error and warning messages quote.
    Report report(parseTemplate(bytes, QStringLiteral("enc.fr3")));
    QCOMPARE(report.layout().pages[0].find(QStringLiteral("m"))->text, expected);
    // The check is an equality, so rows marked false also fail if the warning shows up.
    QCOMPARE(report.tmpl().warnings.join('\n').contains(QStringLiteral("不是 UTF-8")), warned);
}

void TestReportForeign::dialogPagesSkippedDotMatrixRefused()
{
    Report report = load("formats.fr3");
    bind(report, "vendas", "vendas.csv");
    const Layout layout = report.layout();
    // The dialog page in formats.fr3 produces no laid page, only a warning.
    QCOMPARE(layout.pages.size(), size_t(1));
    QVERIFY(layout.warnings.join('\n').contains(QStringLiteral("对话框页")));

    // Puts a TfrxDMPPage element ahead of the normal page. Parsing must throw mz::Error, and QFAIL
    // is only reached if it does not.
    const QByteArray dmp = memoTemplate(QString(), QStringLiteral("x"))
                               .replace("<TfrxReportPage Name=\"P\"", "<TfrxDMPPage Name=\"D\"/><TfrxReportPage Name=\"P\"");
    try {
        parseTemplate(dmp, QStringLiteral("dmp.fr3"));
        QFAIL("a dot-matrix template was accepted");
    } catch (const mz::Error &e) {
        // The message must quote the file name in curly quotes and mention the dot-matrix printer.
        QVERIFY2(e.message().contains(QStringLiteral("“dmp.fr3”")) && e.message().contains(QStringLiteral("针式打印机")),
                 qPrintable(e.message()));
    }
}

// Orders, their lines under each order, the materials under each line;
// subtotals per order and the total at the end.
void TestReportForeign::masterDetailFollowsDeclaredLinks()
{
    Report report = load("masterdetail.fr3");
    bind(report, "orders", "orders.csv");
    bind(report, "items", "items.csv");
    bind(report, "parts", "parts.csv");
    const Layout layout = report.layout();
    QCOMPARE(layout.pages.size(), size_t(1));
    // No warning about links means every declared master-detail link was resolved.
    QVERIFY2(!layout.warnings.join('\n').contains(QStringLiteral("关联")), qPrintable(layout.warnings.join('\n')));
    const LaidPage &page = layout.pages[0];
    QCOMPARE(textsOf(page, "order"), (QStringList{"单号：D001　客户：星光超市", "单号：D002　客户：东方酒店",
                                                  "单号：D003　客户：城南小学"}));
    QCOMPARE(textsOf(page, "item"),
             (QStringList{"1. 门头灯箱", "2. 亚克力字", "1. 写真喷绘", "1. 宣传栏", "2. 不锈钢字", "3. 安装费"}));
    QCOMPARE(textsOf(page, "part"), (QStringList{"材料：灯箱布", "材料：LED 模组", "材料：铝型材"}));
    QCOMPARE(textsOf(page, "subtotal"), (QStringList{"小计：1,620.00", "小计：555.00", "小计：2,540.00"}));
    QCOMPARE(textsOf(page, "total"), QStringList{"总计：4,715.00　共 3 单"});
    // Three column headers, one per order.
    QCOMPARE(int(page.findAll("h1").size()), 3);

    // Stacked in order: order row, header, lines (each with its materials),
    // subtotal, next order.
    const double top = 10 * kMm + 34;
    // Indexes straight into findAll, so it relies on the counts checked above.
    const auto y = [&](const char *name, int i) { return page.findAll(QLatin1String(name))[size_t(i)]->rect.top(); };
    // Trace for the first order: order row at +2, header at +24, item at +44, its two parts at +64
    // and +82 (18 px apart), second item at +100 = 82 + 18, subtotal at +120. The whole block is
    // 142 px, which is where the second order starts.
    QCOMPARE(y("order", 0), top + 2);
    QCOMPARE(y("h1", 0), top + 24);
    QCOMPARE(y("item", 0), top + 44);
    QCOMPARE(y("part", 0), top + 64);
    QCOMPARE(y("part", 1), top + 82);
    QCOMPARE(y("item", 1), top + 100);
    QCOMPARE(y("subtotal", 0), top + 120);
    QCOMPARE(y("order", 1), top + 142 + 2);
    // The total is checked relative to the third subtotal rather than as an absolute position, so
    // only the spacing between the two is fixed.
    QCOMPARE(y("total", 0) - 4, y("subtotal", 2) + 22);
}

// The same bands without a declared link: the program's link, or the
// fields both datasets have.
void TestReportForeign::masterDetailLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("warning");
    // An empty warning column means no warning is checked.
    QTest::newRow("program's link") << "items.单号=orders.单号" << QStringList{"门头灯箱", "亚克力字", "写真喷绘"} << "";
    // With no link, rows are matched on the field both datasets share, and the warning names that
    // field.
    QTest::newRow("same-named field") << "" << QStringList{"门头灯箱", "亚克力字", "写真喷绘"} << "按同名字段 单号";
    // Matching items.序号 against orders.次序 (1 and 2) groups the lines differently, so both the
    // items and their order change.
    QTest::newRow("link by another field")
        << "items.序号=orders.次序" << QStringList{"门头灯箱", "写真喷绘", "宣传栏", "亚克力字", "不锈钢字"} << "";
    // When a link names a field that does not exist, the engine warns and falls back to the
    // same-named field, so the items match the row above.
    QTest::newRow("field missing") << "items.序号=orders.没有" << QStringList{"门头灯箱", "亚克力字", "写真喷绘"}
                                   << "关联 items.序号=orders.没有 中的字段不存在";
}

void TestReportForeign::masterDetailLinks()
{
    QFETCH(QString, link);
    QFETCH(QStringList, items);
    QFETCH(QString, warning);
    // &#34; puts quotes inside the bracketed field names without ending the attribute.
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0"><TfrxReportPage Name="P" PaperWidth="210" PaperHeight="297">
<TfrxMasterData Name="M" Left="0" Top="0" Width="700" Height="20" DataSetName="orders">
  <TfrxMemoView Name="o" Left="0" Top="0" Width="300" Height="20" Text="[orders.&#34;客户&#34;]"/>
</TfrxMasterData>
<TfrxDetailData Name="D" Left="0" Top="30" Width="700" Height="20" DataSetName="items">
  <TfrxMemoView Name="i" Left="20" Top="0" Width="300" Height="20" Text="[items.&#34;品名&#34;]"/>
</TfrxDetailData></TfrxReportPage></TfrxReport>)");
    Report report(parseTemplate(xml.toUtf8(), QStringLiteral("md.fr3")));
    // Only D001 and D002 are in the data, so items belonging to any other order never print.
    auto orders = std::make_shared<ReportData>(QStringList{"单号", "客户", "次序"});
    orders->addRow({"D001", "星光超市", 1});
    orders->addRow({"D002", "东方酒店", 2});
    report.setDataset(QStringLiteral("orders"), orders);
    bind(report, "items", "items.csv");
    if (!link.isEmpty()) {
        // For example, "items.单号=orders.单号" becomes {"items", "单号", "orders", "单号"}: detail
        // dataset and field first, then master dataset and field.
        const QStringList sides = link.split('=');
        report.addLink({sides[0].section('.', 0, 0), sides[0].section('.', 1), sides[1].section('.', 0, 0),
                        sides[1].section('.', 1)});
    }
    const Layout layout = report.layout();
    QCOMPARE(textsOf(layout, "o"), (QStringList{"星光超市", "东方酒店"}));
    QCOMPARE(textsOf(layout, "i"), items);
    // Warnings are only checked for rows that name one.
    if (!warning.isEmpty())
        QVERIFY2(layout.warnings.join('\n').contains(warning), qPrintable(layout.warnings.join('\n')));
}

void TestReportForeign::subreportPrintsInsideItsObject()
{
    Report report = load("subreport.fr3");
    bind(report, "orders", "orders.csv");
    bind(report, "items", "items.csv");
    const Layout layout = report.layout();
    // Page2 prints only inside the subreport.
    QCOMPARE(layout.pages.size(), size_t(1));
    const LaidPage &page = layout.pages[0];
    QCOMPARE(textsOf(page, "subitem"),
             (QStringList{"门头灯箱", "亚克力字", "写真喷绘", "宣传栏", "不锈钢字", "安装费"}));
    QCOMPARE(textsOf(page, "subcount"), (QStringList{"共 2 项", "共 1 项", "共 3 项"}));
    const double left = 10 * kMm;
    const double top = 10 * kMm + 30;
    const auto orders = page.findAll(QStringLiteral("order"));
    const auto items = page.findAll(QStringLiteral("subitem"));
    const auto after = page.findAll(QStringLiteral("after"));
    // The first order's two lines sit in the subreport's box...
    QCOMPARE(items[0]->rect.topLeft(), QPointF(left + 310, top));
    QCOMPARE(items[1]->rect.topLeft(), QPointF(left + 310, top + 18));
    QCOMPARE(page.findAll("subcount")[0]->rect.top(), top + 36);
    // ... and the band grew to hold them: 54 px of subreport, more than its 50.
    QCOMPARE(orders[1]->rect.top(), top + 54);
    QCOMPARE(after[0]->rect.top(), top + 26);
    // The third order's three lines and count: 72 px.
    QCOMPARE(items[3]->rect.top(), orders[2]->rect.top());
    // The second order's subreport needs only 36 px, so its band keeps its own 50 px.
    QCOMPARE(orders[2]->rect.top(), top + 54 + 50);
}

// 40 labels in two page columns of 19 rows; each column has its header and
// footer; the overlay and the background picture are on every page.
void TestReportForeign::pageColumnsWithColumnBandsAndOverlay()
{
    Report report = load("columns.fr3");
    bind(report, "rows", "labels.csv");
    const Layout layout = report.layout();
    // 38 labels fit on the first page and the remaining 2 go to the second.
    QCOMPARE(layout.pages.size(), size_t(2));
    const double left = 10 * kMm;
    const double top = 10 * kMm + 28;
    // Each page column is 95 mm wide, so the second column starts 95 mm to the right.
    const double column = 95 * kMm;
    const LaidPage &first = layout.pages[0];
    const auto cells = first.findAll(QStringLiteral("cell"));
    // Two columns of 19 rows each.
    QCOMPARE(int(cells.size()), 38);
    QCOMPARE(cells[0]->text, QStringLiteral("1　标签 01"));
    // The 20 px column header comes first, so the first cell is at top + 20.
    QCOMPARE(cells[0]->rect.topLeft(), QPointF(left, top + 20));
    // cells[18] is the last row of the first column: 20 + 18 × 20 = 380 px below the header top.
    QCOMPARE(cells[18]->rect.topLeft(), QPointF(left, top + 20 + 18 * 20));
    QCOMPARE(cells[19]->text, QStringLiteral("20　标签 20"));
    // The 20th label starts the second column, back at the first row's height.
    QCOMPARE(cells[19]->rect.topLeft(), QPointF(left + column, top + 20));
    const auto heads = first.findAll(QStringLiteral("colhead"));
    QCOMPARE(int(heads.size()), 2);
    QCOMPARE(heads[1]->rect.topLeft(), QPointF(left + column, top));
    const auto feet = first.findAll(QStringLiteral("colfoot"));
    QCOMPARE(int(feet.size()), 2);
    // Each column footer follows its 19 rows: top + 20 + 380.
    QCOMPARE(feet[0]->rect.top(), top + 20 + 19 * 20);
    QCOMPARE(first.find("pg")->rect.left(), left); // the page footer spans the page
    QCOMPARE(textsOf(layout.pages[1], "cell"), (QStringList{"39　标签 39", "40　标签 40"}));
    for (const LaidPage &page : layout.pages) {
        // On each page the background image is the first item and covers the page from (0, 0).
        QCOMPARE(page.items.front().kind, Item::Kind::Image); // background first
        QCOMPARE(page.items.front().rect, QRectF(QPointF(0, 0), page.size));
        QCOMPARE(page.items.back().name, QStringLiteral("mark")); // overlay last
        // The overlay is painted after everything else, at its own fixed position on each page.
        QCOMPARE(page.items.back().rect.top(), 10 * kMm + 150);
    }
}

void TestReportForeign::formatsHtmlAutoWidthAndScripts()
{
    Report report = load("formats.fr3");
    bind(report, "vendas", "vendas.csv");
    const Layout layout = report.layout();
    const LaidPage &page = layout.pages[0];
    QCOMPARE(page.find("titulo")->text, QStringLiteral("Relatório de Vendas — Preço e Condições"));
    QCOMPARE(textsOf(page, "cliente"), (QStringList{"João Araújo", "Maria Conceição"}));
    // preco and moeda are formatted as currency with a dot for thousands and a comma for decimals.
    // peso uses a grouping format with a comma for thousands.
    QCOMPARE(textsOf(page, "preco"), (QStringList{"R$ 1.234,50", "R$ 89,90"}));
    QCOMPARE(textsOf(page, "peso"), (QStringList{"1,234.50", "0.125"}));
    QCOMPARE(textsOf(page, "moeda"), (QStringList{"R$ 1.234,50", "R$ 89,90"}));
    // A function of the template's script prints nothing, with one warning.
    QCOMPARE(textsOf(page, "cpf"), (QStringList{"", ""}));
    const QString warnings = layout.warnings.join('\n');
    QCOMPARE(warnings.count(QStringLiteral("FormatarCPF")), 1);
    QVERIFY(warnings.contains(QStringLiteral("模板脚本中的函数 FormatarCPF")));
    // Empty variables are no news.
    QVERIFY2(!warnings.contains(QStringLiteral("Observacao")) && !warnings.contains(QStringLiteral("Vendedor")),
             qPrintable(warnings));
    // A memo whose text comes out empty leaves no item on the page.
    QVERIFY(!page.find("obs"));

    // Auto width: the box is as wide as its text.
    const Item *autoWidth = page.find("auto");
    QCOMPARE(autoWidth->text, QStringLiteral("Emitido em 2026-03-15"));
    // The width comes from the text, not from the template, so only a range is checked.
    QVERIFY(autoWidth->rect.width() > 100 && autoWidth->rect.width() < 160);
    QCOMPARE(autoWidth->rect.left(), 10 * kMm + 520);
    // Laying the text out again inside the width the item got must give a single line, which shows
    // the width fits the text without wrapping.
    TextBox box(autoWidth->text, textStyle(*autoWidth), autoWidth->rect.width());
    box.place(autoWidth->rect);
    QCOMPARE(box.lineCount(), 1);

    // HTML: tags off the text, their formats on it.
    const Item *html = page.find("html");
    QVERIFY(html->html);
    QList<QTextLayout::FormatRange> formats;
    // plainFromHtml strips the tags and returns one format range for each formatting tag.
    QCOMPARE(plainFromHtml(html->text, &formats), QStringLiteral("Atenção: valores em reais, sem impostos"));
    QCOMPARE(formats.size(), 4);
    QCOMPARE(formats[0].start, 0);
    // "Atenção:" is 8 characters, and the first range covers exactly that bold run.
    QCOMPARE(formats[0].length, 8);
    QCOMPARE(formats[0].format.fontWeight(), int(QFont::Bold));
    QVERIFY(formats[1].format.fontItalic());
    QVERIFY(formats[2].format.fontUnderline());
    QCOMPARE(formats[3].format.foreground().color(), QColor(0xCC, 0, 0));
    // <br> becomes a line separator and entities are decoded. The unknown tag <x> stays in the
    // text.
    QCOMPARE(plainFromHtml(QStringLiteral("a<br>b &lt;c&gt; <x>")), QStringLiteral("a") + QChar(QChar::LineSeparator) +
                                                                       QStringLiteral("b <c> <x>"));
}

void TestReportForeign::displayFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // Text around the printf-style spec is kept. With no locale given, %n groups thousands with
    // commas.
    QTest::newRow("text before printf") << 1234.5 << "R$ %2.2n" << "" << "R$ 1,234.50";
    QTest::newRow("text after printf") << 3.0 << "%2.1f kg" << "" << "3.0 kg";
    // ",0.00##" means grouped thousands, two required decimals and up to two optional ones. So
    // 1234.5 prints as 1,234.50, and 0.12345 rounds to 0.1235.
    QTest::newRow("grouping first") << 1234.5 << ",0.00##" << "" << "1,234.50";
    QTest::newRow("grouping first, more decimals") << 0.12345 << ",0.00##" << "" << "0.1235";
    // %m uses the currency of the named locale, including its symbol position and separators.
    QTest::newRow("yuan") << 1234.5 << "%2.2m" << "zh_CN" << QString(QChar(0xA5)) + "1,234.50";
    QTest::newRow("real") << 1234.5 << "%2.2m" << "pt_BR" << "R$ 1.234,50";
    QTest::newRow("rouble") << 1234.5 << "%2.2m" << "ru_RU" << "1 234,50 ₽";
    // In en_US a negative currency amount is shown in parentheses.
    QTest::newRow("dollar") << -5.0 << "%2.2m" << "en_US" << "($5.00)";
}

void TestReportForeign::displayFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Builds the format directly, so the number formatting is tested without any template.
    DisplayFormat f;
    f.kind = FormatKind::Numeric;
    f.formatStr = format;
    f.localeName = locale;
    QCOMPARE(formatValue(Value::fromNumber(value), f), expected);
}

QTEST_MAIN(TestReportForeign)
#include "tst_reportforeign.moc"
