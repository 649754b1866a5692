// Template font names print in fonts of the designed widths, and texts are
// set by the designed line height, so memos sized for 宋体 or Arial hold
// their texts whole.
#include "printing/fonts.h"
#include "printing/report.h"
#include "printing/textbox.h"

#include <QFile>
#include <QFontInfo>
#include <QtTest>

using namespace mz::report;

namespace {

Report fromXml(const QString &objects)
{
    const QString xml = QStringLiteral(
                            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.0\">"
                            "<TfrxReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
                            "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                            "<TfrxReportTitle Name=\"T\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"300\">%1</TfrxReportTitle>"
                            "</TfrxReportPage></TfrxReport>")
                            .arg(objects);
    return Report(parseTemplate(xml.toUtf8(), QStringLiteral("fonts.fr3")));
}

QString nonBlank(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

} // namespace

class TestReportFonts : public QObject {
    Q_OBJECT

private slots:
    void namesMapToMetricFonts_data();
    void namesMapToMetricFonts();
    void shippedTableIsTheBuiltInOne();
    void shopExtendsTheTable();
    void memosSizedForTheirFontHoldTheText_data();
    void memosSizedForTheirFontHoldTheText();
    void linesFollowTheDesignedPitch();
    void overflowingLineKeepsItsStart_data();
    void overflowingLineKeepsItsStart();
};

void TestReportFonts::namesMapToMetricFonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("Helvetica") << "helvetica" << "Liberation Sans";
    QTest::newRow("Times") << "Times New Roman" << "Liberation Serif";
    QTest::newRow("Courier") << "Courier New" << "Liberation Mono";
    QTest::newRow("宋体") << "宋体" << "AR PL UMing CN";
    QTest::newRow("SimSun vertical") << "@SimSun" << "AR PL UMing CN";
    QTest::newRow("新宋体") << "新宋体" << "AR PL UMing CN";
    QTest::newRow("黑体") << "黑体" << "Noto Sans Mono CJK SC";
    QTest::newRow("微软雅黑") << "微软雅黑" << "Noto Sans CJK SC";
    QTest::newRow("楷体") << "楷体_GB2312" << "AR PL UKai CN";
    QTest::newRow("absent name") << "Tahoma Nonexistent" << "Liberation Sans";
    QTest::newRow("no name") << "" << "Liberation Sans";
}

void TestReportFonts::namesMapToMetricFonts()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    const PrintFont f = printFont(name, -13, 0);
    QCOMPARE(QFontInfo(f.font).family(), family);
    QCOMPARE(f.font.pixelSize(), 13);
    // Chinese prints whatever the Latin font.
    QVERIFY(f.font.families().contains(kCjkFamily) || QFontInfo(f.font).family().contains(QLatin1String("CJK")) ||
            QFontInfo(f.font).family().startsWith(QLatin1String("AR PL")));
}

// The file beside the program is what a shop reads and edits; it starts as
// the built-in table.
void TestReportFonts::shippedTableIsTheBuiltInOne()
{
    QFile file(QStringLiteral(MZ_TEMPLATES_DIR "/report-fonts.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    QStringList shipped;
    for (const QString &line : content.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
            shipped << line.trimmed();
    QCOMPARE(shipped, FontTable::builtInText().trimmed().split(QLatin1Char('\n')));
    QStringList problems;
    FontTable t;
    t.add(content, &problems);
    QVERIFY(problems.isEmpty());
}

void TestReportFonts::shopExtendsTheTable()
{
    FontTable t;
    t.add(FontTable::builtInText());
    QStringList problems;
    t.add(QStringLiteral("# 本店\nTahoma, 方正姚体 = Liberation Serif; 1.2\nArial = Liberation Mono\n没有等号\nX = ; 9\n"),
          &problems);
    QCOMPARE(problems.size(), 2);
    QVERIFY(problems[0].contains(QStringLiteral("没有等号")));
    QCOMPARE(t.lookup(QStringLiteral("方正姚体")).families, QStringList{"Liberation Serif"});
    QCOMPARE(t.lookup(QStringLiteral("tahoma")).lineHeight, 1.2);
    QCOMPARE(t.lookup(QStringLiteral("Arial")).families, QStringList{"Liberation Mono"});
    QCOMPARE(t.lookup(QStringLiteral("宋体")).families.front(), QStringLiteral("AR PL UMing CN"));
    QVERIFY(!t.contains(QStringLiteral("X")));
}

// Memos sized as the designer did: the text's width in the designed font
// (Arial: digits 1139/2048 of the size...; 宋体: Latin half, Chinese one
// size) plus the gaps, the line's height plus the gaps. Every glyph's ink
// stays inside, and a right-aligned label keeps its first letter.
void TestReportFonts::memosSizedForTheirFontHoldTheText_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("align");
    // Arial 10 pt: 22202/2048 * 13 = 140.9 px of text, a line of 14.5 px.
    QTest::newRow("Arial right") << "Arial" << -13 << "Total amount: 12,345.67" << 146.0 << 17.0 << "haRight";
    QTest::newRow("Arial left") << "Arial" << -13 << "Total amount: 12,345.67" << 146.0 << 17.0 << "haLeft";
    // 宋体 10 pt: 5 ideographs of 13 px and 9 half-width characters.
    QTest::newRow("宋体 right") << "宋体" << -13 << "合计金额：12,345.67" << 128.0 << 15.2 << "haRight";
    QTest::newRow("宋体 centre") << "SimSun" << -13 << "合计金额：12,345.67" << 128.0 << 15.2 << "haCenter";
    QTest::newRow("黑体") << "黑体" << -13 << "合计金额：12,345.67" << 128.0 << 15.2 << "haRight";
    QTest::newRow("楷体") << "楷体" << -16 << "收款人签字" << 84.0 << 18.9 << "haLeft";
    QTest::newRow("Times") << "Times New Roman" << -16 << "Invoice No. 2026" << 120.0 << 20.0 << "haRight";
}

void TestReportFonts::memosSizedForTheirFontHoldTheText()
{
    QFETCH(QString, font);
    QFETCH(int, fontHeight);
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, align);
    Report report = fromXml(QStringLiteral("<TfrxMemoView Name=\"m\" Left=\"100\" Top=\"50\" Width=\"%1\" Height=\"%2\" "
                                           "Font.Name=\"%3\" Font.Height=\"%4\" HAlign=\"%5\" VAlign=\"vaCenter\" Text=\"%6\"/>")
                                .arg(width)
                                .arg(height)
                                .arg(font)
                                .arg(fontHeight)
                                .arg(align, text));
    const Layout layout = report.layout();
    const Item *item = layout.pages[0].find(QStringLiteral("m"));
    QVERIFY(item);
    TextBox box(item->text, textStyle(*item), item->rect.width());
    box.place(item->rect);
    QCOMPARE(box.lineCount(), 1);
    QCOMPARE(box.shownLines(), 1);
    const std::vector<QRectF> glyphs = box.glyphBoxes();
    QCOMPARE(int(glyphs.size()), nonBlank(text).size());
    for (const QRectF &g : glyphs)
        QVERIFY2(item->rect.contains(g), qPrintable(QStringLiteral("glyph %1,%2 %3x%4 outside %5,%6 %7x%8")
                                                        .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                                        .arg(item->rect.x()).arg(item->rect.y())
                                                        .arg(item->rect.width()).arg(item->rect.height())));
    // The first letter is the leftmost glyph, inside the gap.
    double left = 1e9;
    for (const QRectF &g : glyphs)
        left = std::min(left, g.left());
    QVERIFY(left >= item->rect.left() + 1);
}

// A 9-point line in a 12-pixel memo shows whole; several lines step by the
// designed line height plus the memo's line spacing; a line whose baseline
// falls below the box is not drawn.
void TestReportFonts::linesFollowTheDesignedPitch()
{
    Report report = fromXml(QStringLiteral(
        "<TfrxMemoView Name=\"small\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"12\" Font.Name=\"宋体\" "
        "Font.Height=\"-12\" Text=\"九磅字一行\"/>"
        "<TfrxMemoView Name=\"three\" Left=\"0\" Top=\"40\" Width=\"200\" Height=\"60\" Font.Name=\"宋体\" "
        "Font.Height=\"-13\" LineSpacing=\"4\" Text=\"第一行&#13;&#10;第二行&#13;&#10;第三行\"/>"
        "<TfrxMemoView Name=\"cut\" Left=\"0\" Top=\"120\" Width=\"200\" Height=\"30\" Font.Name=\"Arial\" "
        "Font.Height=\"-13\" Text=\"one&#13;&#10;two&#13;&#10;three\"/>"));
    const Layout layout = report.layout();
    const auto boxOf = [&](const char *name) {
        const Item *item = layout.pages[0].find(QLatin1String(name));
        auto box = std::make_unique<TextBox>(item->text, textStyle(*item), item->rect.width());
        box->place(item->rect);
        return box;
    };
    const auto small = boxOf("small");
    QCOMPARE(small->shownLines(), 1);
    QCOMPARE(int(small->glyphBoxes().size()), 5);

    const auto three = boxOf("three");
    QCOMPARE(three->shownLines(), 3);
    // Each line starts with 第.
    const std::vector<QRectF> glyphs = three->glyphBoxes();
    QCOMPARE(int(glyphs.size()), 9);
    const double tops[3] = {glyphs[0].top(), glyphs[3].top(), glyphs[6].top()};
    QVERIFY(std::abs((tops[1] - tops[0]) - (13 + 4)) < 1.5);
    QVERIFY(std::abs((tops[2] - tops[1]) - (13 + 4)) < 1.5);

    // Arial lines of 14.5 px and 2 px spacing: the third baseline is below 30 px.
    QCOMPARE(boxOf("cut")->shownLines(), 2);
}

// A right-aligned line too wide for its box starts at the box's left edge
// and is cut at the right one, unless the memo says Clipped="False".
void TestReportFonts::overflowingLineKeepsItsStart_data()
{
    QTest::addColumn<bool>("clipped");
    QTest::newRow("clipped") << true;
    QTest::newRow("not clipped") << false;
}

void TestReportFonts::overflowingLineKeepsItsStart()
{
    QFETCH(bool, clipped);
    Report report = fromXml(QStringLiteral("<TfrxMemoView Name=\"m\" Left=\"10\" Top=\"0\" Width=\"60\" Height=\"18\" "
                                           "Font.Name=\"Arial\" Font.Height=\"-13\" HAlign=\"haRight\" WordWrap=\"False\" "
                                           "Clipped=\"%1\" Text=\"Wxyz 1234567890\"/>")
                                .arg(clipped ? "True" : "False"));
    const Layout layout = report.layout();
    const Item *item = layout.pages[0].find(QStringLiteral("m"));
    TextBox box(item->text, textStyle(*item), item->rect.width());
    box.place(item->rect);
    double left = 1e9, right = -1e9;
    for (const QRectF &g : box.glyphBoxes()) {
        left = std::min(left, g.left());
        right = std::max(right, g.right());
    }
    QVERIFY(left >= item->rect.left() + 2 && left < item->rect.left() + 4); // the W, at the gap
    if (clipped)
        QVERIFY(right <= item->rect.right() + 0.01);
    else
        QVERIFY(right > item->rect.right() + 30);
}

QTEST_MAIN(TestReportFonts)
#include "tst_reportfonts.moc"
