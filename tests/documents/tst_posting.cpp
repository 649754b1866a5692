/*
 * Tests posting of each document kind. Lines are added per workstation owner into the kind's lines
 * table; post then checks the header, takes the final number, writes header and detail rows,
 * changes stock with stocklog entries (except for transfers) and empties that owner's lines. Each
 * test starts on a fresh database with materials A (stock 100, purchase price 2) and B (stock 50,
 * purchase price 3) and the work order 2026031500001 for 乙客户. The helpers fill lines and headers
 * with fixed warehouses, partners and people, and kHere and kThere are the two owners.
 */
#include "data/error.h"
#include "data/sql.h"
#include "data/stocklog.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "docfixture.h"
#include "support/testdb.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::documents;
using test::countOf;
using test::stockOf;

// Lets Kind be used as a column type in the data-driven tests.
Q_DECLARE_METATYPE(mz::documents::Kind)

namespace {

// Owner tags of two workstations; every line belongs to one of them.
const QString kHere = QStringLiteral("pc#1");
const QString kThere = QStringLiteral("pc#2");

Material material(const QString &code)
{
    // A code no material has any more still makes a line.
    auto m = materialForLine(code, true);
    if (m)
        return *m;
    Material gone;
    gone.code = code;
    return gone;
}

// Adds one line per (code, quantity) pair at a single price under warehouse 一号库; a transfer takes
// 二号库 as its partner, and every other kind takes the supplier 甲供应商.
void addLines(Kind kind, const QString &number, const QString &owner,
              const QList<QPair<QString, double>> &lines, double price = 4)
{
    for (const auto &[code, quantity] : lines) {
        LineInput in;
        in.number = number;
        in.warehouse = QStringLiteral("一号库");
        in.partner = kind == Kind::Transfer ? QStringLiteral("二号库") : QStringLiteral("甲供应商");
        in.quantity = quantity;
        in.price = price;
        addLine(kind, material(code), in, owner);
    }
}

// The partner is the target warehouse for a transfer, the work-order number for an issue and the
// supplier otherwise; the date and the people are fixed.
HeaderInput header(Kind kind, const QString &number)
{
    HeaderInput h;
    h.number = number;
    h.operatorId = QStringLiteral("01");
    h.date = QStringLiteral("2026-03-15");
    h.warehouse = QStringLiteral("一号库");
    h.partner = kind == Kind::Transfer  ? QStringLiteral("二号库")
                : kind == Kind::Issue   ? QStringLiteral("2026031500001")
                                        : QStringLiteral("甲供应商");
    h.customer = QStringLiteral("乙客户");
    h.orderTaker = QStringLiteral("张三");
    h.maker = QStringLiteral("李四");
    return h;
}

// A posted production issue with lines of A and B, for the rework return.
QString postedIssue()
{
    // Posts two A and one B at price 10 as an issue against the work order, and returns the number
    // given at posting.
    const QString shown = numbering::assign(numbering::issue());
    addLines(Kind::Issue, shown, kHere, {{"A", 2}, {"B", 1}}, 10);
    return post(Kind::Issue, header(Kind::Issue, shown), kHere).number;
}

} // namespace

class TestPosting : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        test::addMaterial("A", "铝板", 100, 2, 5);
        test::addMaterial("B", "灯管", 50, 3, 8);
        Sql("insert into ywdM (业务单号, 客户名称) values ('2026031500001', '乙客户')").exec();
    }
    void cleanup() { m_db.reset(); }

    void postEachKind_data();
    void postEachKind();
    void headerColumns_data();
    void headerColumns();
    void refusals_data();
    void refusals();
    void failureHalfWayLeavesNoTrace();
    void workstationsKeepTheirLines();
    void finalNumberTakenAtPosting();
    void issueAddsToItsLine();
    void issueQuantityChanged();
    void reworkLoadsAndReplacesLines();
    void reworkMarksItsIssueOnce();
    void emptyTransferAndScrapPost();
    void stockFollowsTheLog();
    void stockUpdateUsesTheIndex();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestPosting::postEachKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("stockA"); // after 5 A + 3 A + 2 B
    QTest::addColumn<double>("stockB");
    QTest::addColumn<QString>("number");
    // Purchases add 8 A and 2 B; returns, issues and scrap take them away; a transfer leaves stock
    // alone.
    QTest::newRow("purchase") << Kind::Purchase << 108.0 << 52.0 << "JH2026031500001";
    QTest::newRow("purchase return") << Kind::PurchaseReturn << 92.0 << 48.0 << "JT2026031500001";
    QTest::newRow("production issue") << Kind::Issue << 92.0 << 48.0 << "XS2026031500001";
    QTest::newRow("transfer") << Kind::Transfer << 100.0 << 50.0 << "DB2026031500001";
    QTest::newRow("scrap") << Kind::Scrap << 92.0 << 48.0 << "BF2026031500001";
}

void TestPosting::postEachKind()
{
    QFETCH(Kind, kind);
    QFETCH(double, stockA);
    QFETCH(double, stockB);
    QFETCH(QString, number);
    const KindInfo &k = info(kind);

    const QString shown = numbering::assign(*k.series);
    QCOMPARE(shown, number);
    addLines(kind, shown, kHere, {{"A", 5}, {"A", 3}, {"B", 2}});
    const Posted posted = post(kind, header(kind, shown), kHere);
    QCOMPARE(posted.number, number);
    QVERIFY(!posted.renumbered);

    QCOMPARE(countOf("select count(*) from " + k.header), 1);
    // The production issue adds a second entry of A to its first line.
    const int lines = kind == Kind::Issue ? 2 : 3;
    QCOMPARE(countOf("select count(*) from " + k.detail + " where 单据编号 = '" + number + "'"), lines);
    QCOMPARE(countOf("select count(*) from " + k.lines), 0);
    QCOMPARE(stockOf("A"), stockA);
    QCOMPARE(stockOf("B"), stockB);
    // Transfers write no stocklog rows; every other kind writes one per detail line.
    const int logged = kind == Kind::Transfer ? 0 : lines;
    QCOMPARE(countOf("select count(*) from stocklog where 单据编号 = '" + number + "'"), logged);
    // After posting, the series shows the next number, with sequence 2.
    QCOMPARE(numbering::assign(*k.series), number.left(number.size() - 1) + "2");
    // Only an issue marks the work order as made.
    QCOMPARE(Sql("select 是否制作 from ywdM").scalar().toString(),
             kind == Kind::Issue ? QStringLiteral("已制作") : QString());
}

void TestPosting::headerColumns_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("expected"); // column=value, separated by ';'
    // Lines: 5 A at 4 and 2 B at 4: quantity 7, amount 28; costs (issue)
    // 5*2 + 2*3 = 16.
    QTest::newRow("purchase") << Kind::Purchase
        << "单据编号=JH2026031500001;日期=2026-03-15;时间=10:30:00;工号=01;供应商=甲供应商;"
           "仓库名称=一号库;合计数量=7;单据金额=28;折后金额=0;欠款金额=0;还款金额=0";
    QTest::newRow("purchase return") << Kind::PurchaseReturn
        << "单据编号=JT2026031500001;工号=01;供应商=甲供应商;仓库名称=一号库;合计数量=7;单据金额=28";
    QTest::newRow("production issue") << Kind::Issue
        << "单据编号=XS2026031500001;工号=01;制作人=01;客户=乙客户;客户编号=2026031500001;"
           "业务员=张三;仓库名称=一号库;合计数量=7;单据金额=28;合计成本=16;折后金额=0;是否返工=";
    QTest::newRow("transfer") << Kind::Transfer
        << "单据编号=DB2026031500001;工号=01;调出仓库=一号库;调入仓库=二号库;合计数量=7;单据金额=28;"
           "折后金额=28;供应商=";
    QTest::newRow("scrap") << Kind::Scrap
        << "单据编号=BF2026031500001;工号=01;仓库名称=一号库;合计数量=7;单据金额=28;折后金额=28;供应商=";
}

void TestPosting::headerColumns()
{
    QFETCH(Kind, kind);
    QFETCH(QString, expected);
    const KindInfo &k = info(kind);
    const QString shown = numbering::assign(*k.series);
    addLines(kind, shown, kHere, {{"A", 5}, {"B", 2}});
    post(kind, header(kind, shown), kHere);
    // The header table starts empty, so its first row is the one just posted, and each
    // column=value pair is compared as text.
    Sql q("select * from " + k.header);
    q.exec();
    QVERIFY(q.next());
    for (const QString &pair : expected.split(';')) {
        const QString column = pair.section('=', 0, 0);
        const QString value = pair.section('=', 1);
        QCOMPARE(q.value(column).toString(), value);
    }
    // The lines carry the document's number, warehouse and partner.
    Sql d("select * from " + k.detail + " order by id");
    d.exec();
    QVERIFY(d.next());
    QCOMPARE(d.value("单据编号").toString(), k.series->prefix + "2026031500001");
    // The first detail line is 5 A at price 4, so its amount is 20; the name of the price column
    // differs by kind.
    QCOMPARE(d.value(k.priceColumn).toDouble(), 4.0);
    QCOMPARE(d.value("金额").toDouble(), 20.0);
    if (kind == Kind::Transfer) {
        QCOMPARE(d.value("调出仓库").toString(), "一号库");
        QCOMPARE(d.value("调入仓库").toString(), "二号库");
    } else {
        QCOMPARE(d.value("仓库名称").toString(), "一号库");
    }
}

void TestPosting::refusals_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("message");
    QTest::newRow("purchase at price 0") << Kind::Purchase << 0.0 << "甲供应商" << "先输入材料,再进行过账!";
    QTest::newRow("return at price 0") << Kind::PurchaseReturn << 0.0 << "甲供应商"
                                       << "先输入退货材料,再进行过账!";
    QTest::newRow("issue at price 0") << Kind::Issue << 0.0 << "2026031500001" << "先输入材料,再进行下单!";
    // A partner of a single space counts as no work order.
    QTest::newRow("issue without order") << Kind::Issue << 5.0 << " " << "业务单号不能为空!";
    QTest::newRow("transfer to itself") << Kind::Transfer << 5.0 << "一号库" << "调入和调出仓库不能相同。";
}

void TestPosting::refusals()
{
    QFETCH(Kind, kind);
    QFETCH(double, price);
    QFETCH(QString, partner);
    QFETCH(QString, message);
    const KindInfo &k = info(kind);
    const QString shown = numbering::assign(*k.series);
    addLines(kind, shown, kHere, {{"A", 5}}, price);
    HeaderInput h = header(kind, shown);
    h.partner = partner;
    // post must throw PostingRefused; reaching QFAIL means it posted.
    try {
        post(kind, h, kHere);
        QFAIL("posted");
    } catch (const PostingRefused &e) {
        QCOMPARE(e.message(), message);
    }
    // A refusal leaves no header, keeps the line, leaves A's stock at 100 and does not use up the
    // shown number.
    QCOMPARE(countOf("select count(*) from " + k.header), 0);
    QCOMPARE(countOf("select count(*) from " + k.lines), 1);
    QCOMPARE(stockOf("A"), 100.0);
    QCOMPARE(numbering::assign(*k.series), shown);
}

void TestPosting::failureHalfWayLeavesNoTrace()
{
    // The database refuses the copy of the lines, after the header and the
    // stock changes were written.
    test::refuseChanges(QStringLiteral("purD"), QStringLiteral("insert"), QStringLiteral("磁盘已满"));
    const QString shown = numbering::assign(numbering::purchase());
    addLines(Kind::Purchase, shown, kHere, {{"A", 5}, {"B", 2}});
    try {
        post(Kind::Purchase, header(Kind::Purchase, shown), kHere);
        QFAIL("posted");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("磁盘已满"), qPrintable(e.message()));
    }
    // The failing insert undoes the header, the details, the stocklog and the stock changes
    // together; the two lines stay for another try, and the counter still holds 1.
    QCOMPARE(countOf("select count(*) from purM"), 0);
    QCOMPARE(countOf("select count(*) from purD"), 0);
    QCOMPARE(countOf("select count(*) from stocklog"), 0);
    QCOMPARE(countOf("select count(*) from pur"), 2);
    QCOMPARE(stockOf("A"), 100.0);
    QCOMPARE(stockOf("B"), 50.0);
    QCOMPARE(Sql("select 进货编号 from djno").scalar().toInt(), 1);
    test::allowChanges(QStringLiteral("purD"));
    // Once inserts are allowed again, the same lines post under the shown number.
    QCOMPARE(post(Kind::Purchase, header(Kind::Purchase, shown), kHere).number, shown);
}

void TestPosting::workstationsKeepTheirLines()
{
    const QString shown = numbering::assign(numbering::purchase());
    addLines(Kind::Purchase, shown, kHere, {{"A", 5}});
    addLines(Kind::Purchase, shown, kThere, {{"B", 7}, {"A", 1}});
    // totals counts only one owner's lines: one line for kHere, 7 + 1 = 8 units for kThere.
    QCOMPARE(totals(Kind::Purchase, kHere).lines, 1);
    QCOMPARE(totals(Kind::Purchase, kThere).quantity, 8.0);

    // Posting from kHere uses only its single line, leaving kThere's two lines and B's stock
    // untouched.
    const Posted first = post(Kind::Purchase, header(Kind::Purchase, shown), kHere);
    QCOMPARE(countOf("select count(*) from purD where 单据编号 = '" + first.number + "'"), 1);
    QCOMPARE(countOf("select count(*) from pur where owner = 'pc#2'"), 2);
    QCOMPARE(stockOf("B"), 50.0);

    clearLines(Kind::Purchase, kHere); // the other workstation's opening
    QCOMPARE(countOf("select count(*) from pur"), 2);
    // The lowest remaining id is one of kThere's lines, so deleting it as kHere fails and changes
    // nothing.
    QVERIFY(!deleteLine(Kind::Purchase, Sql("select min(id) from pur").scalar().toLongLong(), kHere));
    QCOMPARE(countOf("select count(*) from pur"), 2);
}

void TestPosting::finalNumberTakenAtPosting()
{
    // Both workstations show the same number; the second to post gets the next.
    const QString shown = numbering::assign(numbering::scrap());
    addLines(Kind::Scrap, shown, kHere, {{"A", 1}});
    addLines(Kind::Scrap, shown, kThere, {{"B", 1}});
    // kThere posts first and keeps the shown number; kHere is renumbered to 2, and its lines
    // follow the new number.
    const Posted there = post(Kind::Scrap, header(Kind::Scrap, shown), kThere);
    const Posted here = post(Kind::Scrap, header(Kind::Scrap, shown), kHere);
    QCOMPARE(there.number, shown);
    QVERIFY(!there.renumbered);
    QCOMPARE(here.number, "BF2026031500002");
    QVERIFY(here.renumbered);
    QVERIFY(renumberedMessage(here).contains("BF2026031500002"));
    QCOMPARE(countOf("select count(*) from badD where 单据编号 = 'BF2026031500002' and 编号 = 'A'"), 1);
    // Two headers under one number are refused by the database itself.
    QVERIFY_THROWS_EXCEPTION(DbError, Sql("insert into badM (单据编号) values ('BF2026031500001')").exec());
}

void TestPosting::issueAddsToItsLine()
{
    LineInput in;
    in.number = "XS2026031500001";
    in.quantity = 2;
    in.price = 10;
    addLine(Kind::Issue, material("A"), in, kHere);
    in.quantity = 3;
    in.price = 12;
    // A second line of A for the same owner merges into the first: the quantities add to 5, the
    // first price 10 stays, and the amount is 50.
    addLine(Kind::Issue, material("A"), in, kHere);
    addLine(Kind::Issue, material("A"), in, kThere); // another workstation's own line
    Sql q("select 数量, 售价, 金额, 成本 from sale where owner = 'pc#1'");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 5.0);
    QCOMPARE(q.value(1).toDouble(), 10.0);
    QCOMPARE(q.value(2).toDouble(), 50.0);
    QCOMPARE(q.value(3).toDouble(), 10.0); // 5 × A's purchase price 2
    QVERIFY(!q.next());
    QCOMPARE(countOf("select count(*) from sale where owner = 'pc#2'"), 1);
}

void TestPosting::issueQuantityChanged()
{
    LineInput in;
    in.quantity = 2;
    in.price = 10;
    addLine(Kind::Issue, material("A"), in, kHere);
    const qint64 id = Sql("select id from sale").scalar().toLongLong();
    // setIssueQuantity returns the new values when the owner's line changed, and a result that
    // tests false for another owner's request.
    const auto changed = setIssueQuantity(id, 4, kHere);
    QVERIFY(changed);
    QVERIFY(!setIssueQuantity(id, 9, kThere));
    Sql q("select 数量, 金额, 成本 from sale");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 4.0);
    QCOMPARE(q.value(1).toDouble(), 40.0);
    QCOMPARE(q.value(2).toDouble(), 8.0); // the cost follows: 4 × A's purchase price 2
    QCOMPARE(changed->cost, 8.0);
    QCOMPARE(changed->amount, 40.0);
    // The price: the amount follows, the cost stays.
    const auto priced = setIssuePrice(id, 12.5, kHere);
    QVERIFY(priced);
    // The new amount is 4 × 12.5 = 50.
    QCOMPARE(priced->amount, 50.0);
    QCOMPARE(priced->cost, 8.0);
    QVERIFY(!setIssuePrice(id, 1, kThere));
    // A material gone from the list: the line keeps its own cost per unit.
    Sql("delete from goods where 编号 = 'A'").exec();
    // Quantity 3 at the line's own cost per unit of 2 gives 6, even with A gone from goods.
    QCOMPARE(setIssueQuantity(id, 3, kHere)->cost, 6.0);
}

void TestPosting::reworkLoadsAndReplacesLines()
{
    const QString first = postedIssue();
    // Clears the made mark on the work order before a second issue is posted against it.
    Sql("update ywdM set 是否制作 = null").exec();
    const QString second = postedIssue();
    QCOMPARE(second, "XS2026031500002");

    // Loading copies the issue's two lines into saleth for kHere, and totals sums them: 3 units,
    // 30 at price 10 and cost 7.
    loadIssueLines(first, kHere);
    QCOMPARE(countOf("select count(*) from saleth where 单据编号 = '" + first + "'"), 2);
    const Totals t = totals(Kind::ReworkReturn, kHere);
    QCOMPARE(t.quantity, 3.0);
    QCOMPARE(t.amount, 30.0);
    QCOMPARE(t.cost, 7.0); // 2 × 2 + 1 × 3
    // Loading another issue replaces the earlier lines instead of adding to them.
    loadIssueLines(second, kHere);
    QCOMPARE(countOf("select count(*) from saleth"), 2);
    QCOMPARE(countOf("select count(*) from saleth where 单据编号 = '" + second + "'"), 2);
}

void TestPosting::reworkMarksItsIssueOnce()
{
    const QString issue = postedIssue();
    const double stockA = stockOf("A");
    loadIssueLines(issue, kHere);
    // The rework return is posted under the issue's own number, with no operator and the work
    // order as partner.
    HeaderInput h = header(Kind::ReworkReturn, issue);
    h.operatorId.clear();
    h.partner = "2026031500001";
    const Posted posted = post(Kind::ReworkReturn, h, kHere);
    QCOMPARE(posted.number, issue);
    // Posting marks the issue 返工 and writes a salethM header with the work order, the maker 李四,
    // cost 7 and an empty operator; A's stock drops by the 2 that were loaded.
    QCOMPARE(Sql("select 是否返工 from saleM").scalar().toString(), "返工");
    QCOMPARE(Sql("select 业务单号 from salethM").scalar().toString(), "2026031500001");
    QCOMPARE(Sql("select 制作人 from salethM").scalar().toString(), "李四");
    QCOMPARE(Sql("select 合计成本 from salethM").scalar().toDouble(), 7.0);
    QCOMPARE(Sql("select 工号 from salethM").scalar().toString(), "");
    QCOMPARE(stockOf("A"), stockA - 2);

    // Once only; and never without a document.
    loadIssueLines(issue, kHere);
    // A second return of the same issue is refused, and so is one with no number, which names the
    // number field.
    QVERIFY_THROWS_EXCEPTION(PostingRefused, post(Kind::ReworkReturn, h, kHere));
    h.number.clear();
    try {
        post(Kind::ReworkReturn, h, kHere);
        QFAIL("posted without a document");
    } catch (const PostingRefused &e) {
        QCOMPARE(e.field(), PostingRefused::Field::Number);
    }
    QCOMPARE(countOf("select count(*) from salethM"), 1);
    QCOMPARE(stockOf("A"), stockA - 2);
}

void TestPosting::emptyTransferAndScrapPost()
{
    // Transfer and scrap post with no lines, give zero totals and still use up their number.
    for (Kind kind : {Kind::Transfer, Kind::Scrap}) {
        const KindInfo &k = info(kind);
        const QString shown = numbering::assign(*k.series);
        post(kind, header(kind, shown), kHere);
        Sql q("select 单据金额, 合计数量 from " + k.header);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 0.0);
        QCOMPARE(q.value(1).toDouble(), 0.0);
        QCOMPARE(numbering::assign(*k.series), k.series->prefix + "2026031500002");
    }
}

void TestPosting::stockFollowsTheLog()
{
    // C starts with no stock, and X is no material, so lines of X must change nothing.
    test::addMaterial("C", "油墨", 0, 1, 2);
    const QStringList codes = {"A", "B", "C", "X"}; // X is no material
    QHash<QString, double> start;
    for (const QString &c : codes)
        start[c] = stockOf(c);
    // A fixed seed makes the 40 random documents the same on every run: each gets 1 to 4 lines of
    // 0.5 to 10 units, all for one owner.
    QRandomGenerator random(7);
    const Kind kinds[] = {Kind::Purchase, Kind::PurchaseReturn, Kind::Issue, Kind::Transfer, Kind::Scrap};
    for (int i = 0; i < 40; ++i) {
        const Kind kind = kinds[random.bounded(5)];
        const KindInfo &k = info(kind);
        const QString shown = numbering::assign(*k.series);
        QList<QPair<QString, double>> lines;
        for (int n = 1 + random.bounded(4); n > 0; --n)
            lines.append({codes[random.bounded(4)], 0.5 * (1 + random.bounded(20))});
        addLines(kind, shown, random.bounded(2) ? kHere : kThere, lines);
        // One of the two has no lines: a kind that needs an amount refuses it.
        for (const QString &owner : {kHere, kThere}) {
            try {
                // Each owner posts under the number shown at that moment, and a refusal is allowed
                // only for the owner who has no lines.
                post(kind, header(kind, numbering::assign(*k.series)), owner);
            } catch (const PostingRefused &) {
                QCOMPARE(totals(kind, owner).lines, 0);
            }
        }
    }
    // Setting C's stock by hand is logged as a change to 123 before goods is updated, so the log
    // still accounts for it.
    stocklog::recordSet("C", stockOf("C"), 123, {"材料资料"});
    Sql("update goods set 仓库数量 = 123 where 编号 = 'C'").exec();
    // For A, B and C the stock equals the starting stock plus every logged change.
    for (const QString &c : codes.mid(0, 3)) {
        const double logged =
            Sql("select coalesce(sum(变动数量), 0) from stocklog where 编号 = :c").bind("c", c).scalar().toDouble();
        QCOMPARE(stockOf(c), start[c] + logged);
    }
    QCOMPARE(countOf("select count(*) from stocklog where 编号 = 'X'"), 0);
}

void TestPosting::stockUpdateUsesTheIndex()
{
    // The plan must find the material by code through an index instead of scanning goods.
    const QString plan =
        test::queryPlan("update goods set 仓库数量 = coalesce(仓库数量, 0) + (1) where 编号 = 'A'");
    // The code's index, or the unique one.
    QVERIFY2(plan.contains("ix_goods_编号") || plan.contains("ux_goods_编号"), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestPosting)
#include "tst_posting.moc"
