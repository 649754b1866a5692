/*
 * Tests the work-order functions without a screen: amount rounding and the owed rule, date and
 * receipt texts, daily numbering, confirming a working ywd row into the ywdM register, and
 * receipts guarded by the order's version. Each test runs as workstation pc-a#1 on a fresh
 * database. Tests that switch workstation or begin a session restore them before they end.
 */
#include "data/clock.h"
#include "data/error.h"
#include "data/sql.h"
#include "documents/numbering.h"
#include "session/session.h"
#include "session/workstation.h"
#include "support/testdb.h"
#include "workorders/workorder.h"

#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::workorder;

namespace {

// The table name is part of the statement text, so only fixed names are passed.
int count(const QString &table) { return Sql(QStringLiteral("select count(*) from ") + table).scalar().toInt(); }

// QTest checks each row value's type against its column, so an empty value is given as
// std::optional<double> rather than as bare nullopt.
std::optional<double> none() { return std::nullopt; }

} // namespace

class TestWorkOrder : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        workstation::setIdForTest(QStringLiteral("pc-a#1"));
        m_db = std::make_unique<test::TestDatabase>();
    }
    void cleanup()
    {
        m_db.reset();
        // Cleared after each test so that a switched id cannot carry into the next one.
        workstation::setIdForTest({});
    }

    void lineAmountsAndTotal();
    void owedAmountRule_data();
    void owedAmountRule();
    void textsOfDatesAndReceipts();
    void numbering_data();
    void numbering();
    void confirmCopiesEveryColumn();
    void anotherWorkstationsRowIsItsOwn();
    void receiptSavesOnceAndKeepsHistory();
    void receiptOnAChangedOrderWritesNothing();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

// 3 × 2.25 = 6.75 goes to 6.8; a second item 2 × 1.5 makes 9.8.
void TestWorkOrder::lineAmountsAndTotal()
{
    QCOMPARE(lineAmount(3, 2.25), 6.8);
    QCOMPARE(lineAmount(2, 1.5), 3.0);
    QCOMPARE(total({lineAmount(3, 2.25), lineAmount(2, 1.5)}), 9.8);
    QCOMPARE(lineAmount(3, 0.15), 0.5); // 0.45 in binary lies below the half
    // An empty list totals 0.
    QCOMPARE(total({}), 0.0);
}

void TestWorkOrder::owedAmountRule_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<std::optional<double>>("received");
    QTest::addColumn<std::optional<double>>("deposit");
    QTest::addColumn<double>("owed");
    // Owed is the total less received less deposit: 300 − 100 − 50 = 150, and a missing amount
    // counts as 0.
    QTest::newRow("both") << 300.0 << std::optional<double>(100) << std::optional<double>(50) << 150.0;
    QTest::newRow("received only") << 300.0 << std::optional<double>(100) << none() << 200.0;
    QTest::newRow("deposit only") << 300.0 << none() << std::optional<double>(50) << 250.0;
    QTest::newRow("neither") << 300.0 << none() << none() << 300.0;
}

void TestWorkOrder::owedAmountRule()
{
    QFETCH(double, total);
    QFETCH(std::optional<double>, received);
    QFETCH(std::optional<double>, deposit);
    QFETCH(double, owed);
    QCOMPARE(workorder::owed(total, received, deposit), owed);
}

void TestWorkOrder::textsOfDatesAndReceipts()
{
    // Month and day always keep two digits.
    QCOMPARE(chineseDate(QDate(2009, 9, 16)), QStringLiteral("2009年09月16日"));
    // The digits are the amount to one decimal with the point dropped, so 80 gives ￥800.
    QCOMPARE(receiptDigits(1234.5), QStringLiteral("￥12345"));
    QCOMPARE(receiptDigits(80), QStringLiteral("￥800"));
    QCOMPARE(receiptDigits(12345), QStringLiteral("￥123450"));
}

void TestWorkOrder::numbering_data()
{
    QTest::addColumn<QString>("counterDay");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("confirmedToday");
    QTest::addColumn<QString>("next");
    // In each row the expected number is one past the orders already confirmed that day, whatever
    // the counter holds: 12 confirmed with the counter at 30 gives 00013, and a counter from an
    // earlier day starts again at 00001.
    QTest::newRow("first of the day") << "20260314" << 57 << 0 << "2026031500001";
    QTest::newRow("after 12 confirmed, counter ahead") << "20260315" << 30 << 12 << "2026031500013";
    QTest::newRow("counter in step") << "20260315" << 5 << 4 << "2026031500005";
}

void TestWorkOrder::numbering()
{
    QFETCH(QString, counterDay);
    QFETCH(int, counter);
    QFETCH(int, confirmedToday);
    QFETCH(QString, next);
    // The existing numbers are 20260315 followed by a five-digit zero-padded count: 2026031500001,
    // 2026031500002 and so on.
    for (int i = 1; i <= confirmedToday; ++i)
        Sql(QStringLiteral("insert into ywdM (业务单号, 日期) values (:n, '2026-03-15')"))
            .bind("n", QStringLiteral("20260315%1").arg(i, 5, 10, QLatin1Char('0')))
            .exec();
    // Sets the stored counter day and value for this row.
    Sql(QStringLiteral("update djno set 业务单日期 = :d, 业务单号 = :n")).bind("d", counterDay).bind("n", counter).exec();
    // assign only reports the number; the confirm below still receives the same one.
    QCOMPARE(numbering::assign(numbering::workOrder()), next);
    const qint64 id = startOrder(Clock::today());
    QCOMPARE(confirm(id), next);
    // The next order gets the next number.
    const QString after = QStringLiteral("20260315%1").arg(next.right(5).toInt() + 1, 5, 10, QLatin1Char('0'));
    QCOMPARE(numbering::assign(numbering::workOrder()), after);
}

// Every column of the working row reaches the register; the working row is
// gone and the made, invoice and commission columns stay empty.
void TestWorkOrder::confirmCopiesEveryColumn()
{
    const qint64 id = startOrder(QDate(2026, 3, 15));
    Values values;
    // n grows across columns, so numeric values differ from one column to the next.
    int n = 0;
    // owner, 日期 and 中文日期 are not written here; the two dates come from startOrder and are checked
    // below.
    for (const QString &column : orderColumns()) {
        if (column == QStringLiteral("owner") || column == QStringLiteral("日期") || column == QStringLiteral("中文日期"))
            continue;
        // 数量 columns get whole numbers, 附图 gets a short byte value to carry binary data through,
        // money and rate columns get halves, and all others get text built from the column name.
        if (column.startsWith(QStringLiteral("数量")))
            values << qMakePair(column, QVariant(++n));
        else if (column == QStringLiteral("附图"))
            values << qMakePair(column, QVariant(QByteArray("\x89PNG", 4)));
        else if (column.contains(QStringLiteral("单价")) || column.contains(QStringLiteral("金额"))
                 || column.contains(QStringLiteral("比例")) || column == QStringLiteral("欠款")
                 || column == QStringLiteral("定金"))
            values << qMakePair(column, QVariant(++n + 0.5));
        else
            values << qMakePair(column, QVariant(column + QStringLiteral("值")));
    }
    saveOrder(id, values);
    const QString number = confirm(id);
    // Confirming removes the working row.
    QCOMPARE(count(QStringLiteral("ywd")), 0);
    const auto order = findOrder(number);
    QVERIFY(order);
    // Every written value comes back unchanged from the register.
    for (const auto &v : values)
        QCOMPARE(order->values.value(v.first), v.second);
    QCOMPARE(order->values.value(QStringLiteral("日期")).toString(), QStringLiteral("2026-03-15"));
    QCOMPARE(order->values.value(QStringLiteral("中文日期")).toString(), QStringLiteral("2026年03月15日"));
    for (const char *empty : {"是否制作", "是否开发票", "接单提成", "制作提成"})
        QVERIFY2(order->values.value(QString::fromUtf8(empty)).isNull(), empty);
    // A new register row starts at version 0.
    QCOMPARE(order->version, 0);
}

// Another copy of the program neither clears nor confirms this one's order.
void TestWorkOrder::anotherWorkstationsRowIsItsOwn()
{
    const qint64 mine = startOrder(Clock::today());
    saveOrder(mine, {{QStringLiteral("客户名称"), QStringLiteral("甲")}});
    workstation::setIdForTest(QStringLiteral("pc-b#1"));
    const qint64 theirs = startOrder(Clock::today());
    QCOMPARE(count(QStringLiteral("ywd")), 2);
    // Written while running as pc-b#1; the 甲 checked below shows that this save changes nothing.
    saveOrder(mine, {{QStringLiteral("客户名称"), QStringLiteral("乙")}});
    // confirm refuses another workstation's row with an Error and registers nothing.
    QVERIFY_THROWS_EXCEPTION(Error, confirm(mine));
    QCOMPARE(count(QStringLiteral("ywdM")), 0);
    QCOMPARE(Sql(QStringLiteral("select 客户名称 from ywd where id = :id")).bind("id", mine).scalar().toString(),
             QStringLiteral("甲"));
    confirm(theirs);
    workstation::setIdForTest(QStringLiteral("pc-a#1"));
    // Only mine is left, unchanged, for its own workstation.
    QCOMPARE(count(QStringLiteral("ywd")), 1);
}

void TestWorkOrder::receiptSavesOnceAndKeepsHistory()
{
    SessionData who;
    who.operatorId = QStringLiteral("007");
    // Receipts record the session's operator id.
    SessionWriter::begin(who);
    const qint64 id = startOrder(Clock::today());
    saveOrder(id, {{QStringLiteral("制作金额"), 500.0}, {QStringLiteral("定金"), 100.0}, {QStringLiteral("欠款"), 400.0}});
    const QString number = confirm(id);
    // owingNumbers lists the order while it still owes 400.
    QCOMPARE(owingNumbers(), QStringList{number});
    auto order = findOrder(number);
    // Each save passes the version just read; the order is read again before the second save
    // because a saved receipt moves the version on.
    QCOMPARE(saveReceipt(number, order->version, 150.0, QString()), ReceiptResult::Saved);
    order = findOrder(number);
    // 400 is the new received total, not an addition: 500 − 100 − 400 owes 0.
    QCOMPARE(saveReceipt(number, order->version, 400.0, QStringLiteral("已开发票")),
             ReceiptResult::Saved);
    order = findOrder(number);
    QCOMPARE(order->values.value(QStringLiteral("收款金额")).toDouble(), 400.0);
    QCOMPARE(order->values.value(QStringLiteral("欠款")).toDouble(), 0.0);
    QCOMPARE(order->values.value(QStringLiteral("是否开发票")).toString(), QStringLiteral("已开发票"));
    QVERIFY(owingNumbers().isEmpty());
    const QList<Receipt> history = receiptsOf(number);
    QCOMPARE(history.size(), 2);
    // The first entry has no before-amount because nothing had been received.
    QVERIFY(history[0].before.isNull());
    QCOMPARE(history[0].after.toDouble(), 150.0);
    QCOMPARE(history[1].before.toDouble(), 150.0);
    QCOMPARE(history[1].after.toDouble(), 400.0);
    QCOMPARE(history[1].owed.toDouble(), 0.0);
    QCOMPARE(history[1].operatorId, QStringLiteral("007"));
    // Clock::today() gives 2026-03-15 here, as the numbering rows also expect.
    QCOMPARE(history[1].date, QStringLiteral("2026-03-15"));
    SessionWriter::clear();
}

void TestWorkOrder::receiptOnAChangedOrderWritesNothing()
{
    const qint64 id = startOrder(Clock::today());
    saveOrder(id, {{QStringLiteral("制作金额"), 500.0}, {QStringLiteral("欠款"), 500.0}});
    const QString number = confirm(id);
    // Two reads of the same order, both holding the version it had after confirming.
    const auto loadedHere = findOrder(number);
    const auto loadedThere = findOrder(number);
    QCOMPARE(saveReceipt(number, loadedThere->version, 200.0, QString()), ReceiptResult::Saved);
    // The stale version is refused: nothing is written and the history keeps its one entry.
    QCOMPARE(saveReceipt(number, loadedHere->version, 100.0, QString()), ReceiptResult::Changed);
    QCOMPARE(findOrder(number)->values.value(QStringLiteral("收款金额")).toDouble(), 200.0);
    QCOMPARE(receiptsOf(number).size(), 1);
    // An unknown number is refused the same way rather than creating a row.
    QCOMPARE(saveReceipt(QStringLiteral("2026031599999"), 0, 1.0, QString()), ReceiptResult::Changed);
    QCOMPARE(count(QStringLiteral("ywdM")), 1);
}

QTEST_GUILESS_MAIN(TestWorkOrder)
#include "tst_workorder.moc"
