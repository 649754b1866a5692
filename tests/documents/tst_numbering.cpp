/*
 * Tests document numbering. Each series pairs a prefix with a day column and a sequence column in
 * the single djno row, and a number reads prefix, day as yyyyMMdd, then a sequence padded to at
 * least five digits. assign shows the next number and writes the counter to match it, take hands
 * that number out and moves the counter one on, and advance moves the counter one further. When
 * numbers of the day are already stored in the series' tables, the next one follows the highest of
 * them read as a number; otherwise the counter alone decides. Every test runs on a fresh test
 * database created in init and dropped in cleanup.
 */
#include "data/clock.h"
#include "data/database.h"
#include "data/sql.h"
#include "documents/numbering.h"
#include "support/testdb.h"

#include <QTest>

#include <memory>

using namespace mz;

namespace {

// Overwrites the series' day and sequence columns on every row of djno, so the tests rely on the
// table holding one row; column names are spliced in as text and the values are bound.
void setCounter(const numbering::Series &s, const QString &day, qint64 next)
{
    Sql(QStringLiteral("update djno set %1 = :d, %2 = :n").arg(s.dateColumn, s.numberColumn))
        .bind("d", day)
        .bind("n", next)
        .exec();
}

// Reads the series' counter from the first row of djno as (day text, next sequence); next() is not
// checked, so a row must exist.
QPair<QString, qint64> counter(const numbering::Series &s)
{
    Sql q(QStringLiteral("select %1, %2 from djno").arg(s.dateColumn, s.numberColumn));
    q.exec();
    q.next();
    return {q.value(0).toString(), q.value(1).toLongLong()};
}

// Inserts a row with only the number column set, which is enough for the numbering to count that
// number as stored.
void store(const QString &table, const QString &field, const QString &number)
{
    Sql(QStringLiteral("insert into %1 (%2) values (:n)").arg(table, field)).bind("n", number).exec();
}

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    // A new database per test, so counters and stored numbers never carry over from one data row
    // to the next.
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void assign_data();
    void assign();
    void format_data();
    void format();
    void takeMovesPastTheNumber();
    void seriesAreIndependent();
    void workOrdersUseTheirOwnCounter();
    void missingCounterRowStartsAgain();
    void implausibleCounter_data();
    void implausibleCounter();
    void highestOfTheDayIsAnIndexLookup();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

// Today is 2026-03-15 (the test database's clock).
void TestNumbering::assign_data()
{
    // Each row sets the counter, stores numbers given as table:number, and states the number
    // assign must show and the sequence the counter holds afterwards. Taken together, the rows
    // show that today's highest stored number plus one wins over the counter, whether the counter
    // lags or leads, and that the counter decides only when nothing of today is stored.
    QTest::addColumn<QString>("counterDay");
    QTest::addColumn<qint64>("counterNext");
    QTest::addColumn<QStringList>("stored"); // "table:number"
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qint64>("counterAfter");

    const QString today = "20260315";
    QTest::newRow("first of the day") << "20260314" << qint64(7) << QStringList{"purM:JH2026031400006"}
                                      << "JH2026031500001" << qint64(1);
    // An empty counter day is handled like an old one, and the sequence starts at 1.
    QTest::newRow("empty counter day") << "" << qint64(1) << QStringList{} << "JH2026031500001" << qint64(1);
    QTest::newRow("same day, none posted") << today << qint64(1) << QStringList{} << "JH2026031500001"
                                           << qint64(1);
    QTest::newRow("after the eighth") << today << qint64(9) << QStringList{"purM:JH2026031500008"}
                                      << "JH2026031500009" << qint64(9);
    QTest::newRow("counter lags") << today << qint64(3)
                                  << QStringList{"purM:JH2026031500002", "purM:JH2026031500008"}
                                  << "JH2026031500009" << qint64(9);
    // The counter at 20 is pulled back to 9 because 8 is stored: the stored numbers decide, not
    // the larger of the two.
    QTest::newRow("counter leads") << today << qint64(20) << QStringList{"purM:JH2026031500008"}
                                   << "JH2026031500009" << qint64(9);
    // With nothing of today stored, a leading counter is trusted and shown unchanged.
    QTest::newRow("counter leads, none left") << today << qint64(20) << QStringList{}
                                              << "JH2026031500020" << qint64(20);
    // Spaces around the counter day are ignored, so the day still counts as today and the sequence
    // 4 stands.
    QTest::newRow("day with spaces") << "  20260315 " << qint64(4) << QStringList{} << "JH2026031500004"
                                     << qint64(4);
    // A number in the held table purgd counts like a posted one in purM.
    QTest::newRow("held documents count") << today << qint64(1) << QStringList{"purgd:JH2026031500005"}
                                          << "JH2026031500006" << qint64(6);
    QTest::newRow("yesterday's numbers ignored") << today << qint64(2)
                                                 << QStringList{"purM:JH2026031400050"}
                                                 << "JH2026031500002" << qint64(2);
    // A number with the scrap prefix BF is not a purchase number, so it does not move the purchase
    // series.
    QTest::newRow("other kinds ignored") << today << qint64(2) << QStringList{"badM:BF2026031500050"}
                                         << "JH2026031500002" << qint64(2);
    QTest::newRow("9 to 10") << today << qint64(1) << QStringList{"purM:JH2026031500009"}
                             << "JH2026031500010" << qint64(10);
    QTest::newRow("9999 to 10000") << today << qint64(1) << QStringList{"purM:JH2026031509999"}
                                   << "JH2026031510000" << qint64(10000);
    // Past 99999 the sequence grows a sixth digit instead of wrapping.
    QTest::newRow("99999 to the next") << today << qint64(1) << QStringList{"purM:JH2026031599999"}
                                       << "JH20260315100000" << qint64(100000);
    // As text "...99999" sorts above "...100000"; as numbers it does not.
    QTest::newRow("maximum as a number") << today << qint64(1)
                                         << QStringList{"purM:JH2026031599999", "purM:JH20260315100000"}
                                         << "JH20260315100001" << qint64(100001);
    // The counter day is stale, but today's 4 is stored, so the sequence continues at 5 instead of
    // restarting at 1.
    QTest::newRow("stale counter, today's stored") << "20260301" << qint64(1)
                                                   << QStringList{"purM:JH2026031500004"}
                                                   << "JH2026031500005" << qint64(5);
    // A number whose tail is not all digits is skipped when looking for the day's highest, so the
    // stored 2 and the counter give 3.
    QTest::newRow("hand-typed number ignored") << today << qint64(3)
                                               << QStringList{"purM:JH2026031500002", "purM:JH20260315ABCDEF"}
                                               << "JH2026031500003" << qint64(3);
    QTest::newRow("hand-typed number among the day's") << today << qint64(3)
                                                       << QStringList{"purM:JH2026031500002", "purM:JH202603150000X",
                                                                      "purgd:JH20260315000Y1"}
                                                       << "JH2026031500003" << qint64(3);
    // Length outranks text order: the six-digit 123456 in purgd is above 99998 in purM, giving
    // 123457.
    QTest::newRow("held above posted, more digits") << today << qint64(1)
                                                    << QStringList{"purM:JH2026031599998", "purgd:JH20260315123456"}
                                                    << "JH20260315123457" << qint64(123457);
    // A ten-digit sequence is not taken as the day's highest, so the stored 3 leads to 4.
    QTest::newRow("a billion a day is typed by hand") << today << qint64(4)
                                                      << QStringList{"purM:JH2026031500003",
                                                                     "purM:JH202603151234567890"}
                                                      << "JH2026031500004" << qint64(4);
}

void TestNumbering::assign()
{
    QFETCH(QString, counterDay);
    QFETCH(qint64, counterNext);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    QFETCH(qint64, counterAfter);

    // Stored numbers go into 单据编号, the number column of the purchase tables.
    const auto &s = numbering::purchase();
    setCounter(s, counterDay, counterNext);
    for (const QString &entry : stored) {
        const QStringList parts = entry.split(':');
        store(parts[0], "单据编号", parts[1]);
    }
    // assign also rewrites the counter: its day becomes today, compared trimmed because the stored
    // day may keep its padding, and its sequence becomes the one shown.
    QCOMPARE(numbering::assign(s), expected);
    QCOMPARE(counter(s).first.trimmed(), QString("20260315"));
    QCOMPARE(counter(s).second, counterAfter);
    // Showing the number again changes nothing.
    QCOMPARE(numbering::assign(s), expected);
}

void TestNumbering::format_data()
{
    QTest::addColumn<qint64>("sequence");
    QTest::addColumn<QString>("number");
    QTest::newRow("1") << qint64(1) << "XS2026031500001";
    QTest::newRow("9") << qint64(9) << "XS2026031500009";
    QTest::newRow("10") << qint64(10) << "XS2026031500010";
    QTest::newRow("9999") << qint64(9999) << "XS2026031509999";
    QTest::newRow("10000") << qint64(10000) << "XS2026031510000";
    QTest::newRow("123456") << qint64(123456) << "XS20260315123456";
}

void TestNumbering::format()
{
    QFETCH(qint64, sequence);
    QFETCH(QString, number);
    const auto &s = numbering::issue();
    // format and sequenceOf must be inverses for today's date, including sequences beyond five
    // digits.
    QCOMPARE(numbering::format(s, Clock::today(), sequence), number);
    QCOMPARE(numbering::sequenceOf(s, Clock::today(), number), sequence);
}

void TestNumbering::takeMovesPastTheNumber()
{
    const auto &s = numbering::transfer();
    // On a fresh counter assign shows 1, and take returns that same number and leaves the counter
    // at 2.
    QCOMPARE(numbering::assign(s), "DB2026031500001");
    const QString first = numbering::take(s);
    QCOMPARE(first, "DB2026031500001");
    QCOMPARE(counter(s).second, qint64(2));
    // Taken but not stored (the posting rolled back): the counter alone
    // says what comes next.
    QCOMPARE(numbering::assign(s), "DB2026031500002");
    // Number 2 is taken and stored, and the counter moves to 3; the next take returns 3 and leaves
    // 4.
    store("moveM", "单据编号", numbering::take(s));
    QCOMPARE(numbering::take(s), "DB2026031500003");
    // The spec's advance: after posting, one on, then shown again.
    numbering::advance(s);
    // advance moves the counter from the 4 that take left to 5.
    QCOMPARE(counter(s).second, qint64(5));
    QCOMPARE(numbering::assign(s), "DB2026031500003"); // one above the stored 00002
}

void TestNumbering::seriesAreIndependent()
{
    // Each series starts at 1 on a fresh database, and taking from one leaves the counters of the
    // others alone.
    const QList<const numbering::Series *> all = {&numbering::purchase(), &numbering::purchaseReturn(),
                                                  &numbering::issue(), &numbering::transfer(),
                                                  &numbering::scrap(), &numbering::workOrder()};
    QStringList prefixes;
    for (const auto *s : all) {
        QCOMPARE(numbering::take(*s), s->prefix + "2026031500001");
        prefixes << s->prefix;
    }
    // The work-order series has an empty prefix, so its numbers are only the day and the sequence.
    QCOMPARE(prefixes, QStringList({"JH", "JT", "XS", "DB", "BF", ""}));
    for (int i = 0; i < 3; ++i)
        numbering::take(numbering::purchase());
    // Four takes leave the purchase counter at 5, while scrap and issue, taken once each, stand at
    // 2.
    QCOMPARE(numbering::assign(numbering::purchase()), "JH2026031500005");
    QCOMPARE(numbering::assign(numbering::scrap()), "BF2026031500002");
    QCOMPARE(numbering::assign(numbering::issue()), "XS2026031500002");
}

void TestNumbering::workOrdersUseTheirOwnCounter()
{
    const auto &w = numbering::workOrder();
    // Work orders are numbered from 业务单号 in ywdM; the purchase number 40 does not raise them.
    store("ywdM", "业务单号", "2026031500003");
    store("purM", "单据编号", "JH2026031500040");
    QCOMPARE(numbering::assign(w), "2026031500004");
    QCOMPARE(numbering::take(w), "2026031500004");
    // take moves the work-order counter to 5 under today's day.
    QCOMPARE(counter(w), qMakePair(QString("20260315"), qint64(5)));
}

void TestNumbering::missingCounterRowStartsAgain()
{
    // With no djno row, assign starts at 1 and creates exactly one row.
    Sql("delete from djno").exec();
    QCOMPARE(numbering::assign(numbering::scrap()), "BF2026031500001");
    QCOMPARE(Sql("select count(*) from djno").scalar().toInt(), 1);
    // Moving the clock to the next day restarts the series at 1 on the row that assign created.
    Clock::set(QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1)));
    QCOMPARE(numbering::take(numbering::scrap()), "BF2026031600001");
    QCOMPARE(numbering::take(numbering::scrap()), "BF2026031600002");
}

// A counter nobody could have reached by posting (typed into the table by
// hand, restored from something else) is recomputed from the numbers
// stored that day, never continued into a number of absurd length.
void TestNumbering::implausibleCounter_data()
{
    // The figure is spliced into the update unquoted, so it can be any SQL literal the column
    // accepts.
    QTest::addColumn<QString>("figure"); // the sequence column's new text
    QTest::addColumn<bool>("storedToday");
    QTest::addColumn<QString>("expected");
    // With no stored numbers, an implausible counter falls back to 1; with JH2026031500007 stored,
    // it gives 8.
    QTest::newRow("negative") << "-5" << false << "JH2026031500001";
    QTest::newRow("negative, stored") << "-5" << true << "JH2026031500008";
    QTest::newRow("zero") << "0" << false << "JH2026031500001";
    QTest::newRow("over a billion") << "1000000001" << false << "JH2026031500001";
    QTest::newRow("the server's largest") << "2147483647" << false << "JH2026031500001";
    QTest::newRow("the server's largest, stored") << "2147483647" << true << "JH2026031500008";
    if (!test::onPostgres()) {
        // Values only a file's loosely typed column can hold.
        QTest::newRow("19 digits") << "9223372036854775807" << false << "JH2026031500001";
        QTest::newRow("not a number") << "'abc'" << false << "JH2026031500001";
        // A fraction is treated as implausible, while 3.0 is read as the whole number 3.
        QTest::newRow("a fraction") << "2.5" << true << "JH2026031500008";
        QTest::newRow("a whole real") << "3.0" << false << "JH2026031500003";
    }
    QTest::newRow("plausible") << "3" << false << "JH2026031500003";
}

void TestNumbering::implausibleCounter()
{
    QFETCH(QString, figure);
    QFETCH(bool, storedToday);
    QFETCH(QString, expected);
    const auto &s = numbering::purchase();
    // Today is set as the purchase day, so only the sequence figure is in question.
    Sql(QStringLiteral("update djno set 进货日期 = '20260315', 进货编号 = %1").arg(figure)).exec();
    if (storedToday)
        store("purM", "单据编号", "JH2026031500007");
    // Whatever the figure was, assign and take agree, and the counter ends one past the number
    // taken.
    QCOMPARE(numbering::assign(s), expected);
    QCOMPARE(numbering::take(s), expected);
    QCOMPARE(counter(s).second, numbering::sequenceOf(s, Clock::today(), expected) + 1);
    // Stored, the next one follows it.
    store("purM", "单据编号", expected);
    QCOMPARE(numbering::take(s),
             numbering::format(s, Clock::today(), numbering::sequenceOf(s, Clock::today(), expected) + 1));
}

// The day's highest number comes from the index on (length, number) by a
// range of it, on either engine: no reading of the whole table or of every
// number of the day.
void TestNumbering::highestOfTheDayIsAnIndexLookup()
{
    // Stores purchase numbers 1 to 300 over 1 to 15 March. i % 15 == 14 puts 14, 29, …, 299 on the
    // 15th, so today's highest is 299 and the next is 300.
    for (int i = 1; i <= 300; ++i)
        store("purM", "单据编号", numbering::format(numbering::purchase(), QDate(2026, 3, 1 + i % 15), i));
    // Builds the day's-highest query: equal length, the number range, the same bounds as a
    // (length, number) row comparison, highest first, at most sixteen rows.
    const auto lookup = [](const QString &table, const QString &n, const QString &len, const QString &lo,
                           const QString &hi) {
        return QStringLiteral("select %1 from %2 where length(%1) = %3 and %1 >= %4 and %1 <= %5 "
                              "and (length(%1), %1) >= (%3, %4) and (length(%1), %1) <= (%3, %5) "
                              "order by %1 desc limit 16")
            .arg(n, table, len, lo, hi);
    };
    // A plan passes when it names the number_digits index and shows no full scan or sort, whether
    // PostgreSQL (Seq Scan, Sort) or SQLite (SCAN, TEMP B-TREE).
    const auto served = [](const QString &plan) {
        return plan.contains(QStringLiteral("number_digits"), Qt::CaseInsensitive)
            && !plan.contains(QStringLiteral("Seq Scan")) && !plan.contains(QStringLiteral("SCAN "))
            && !plan.contains(QStringLiteral("Sort")) && !plan.contains(QStringLiteral("TEMP B-TREE"));
    };
    // Purchase numbers are 15 characters long: JH, eight date digits and five sequence digits.
    const QString plan =
        test::queryPlan(lookup("purM", "单据编号", "15", "'JH2026031500000'", "'JH2026031599999'"));
    QVERIFY2(served(plan), qPrintable(plan));
    // Work-order numbers have no prefix, so they are 13 characters long.
    const QString workOrders = test::queryPlan(lookup("ywdM", "业务单号", "13", "'2026031500000'", "'2026031599999'"));
    QVERIFY2(served(workOrders), qPrintable(workOrders));
    if (test::onPostgres()) {
        // The plan the server keeps for the prepared statement, made
        // without the values: the unique index on the number would serve
        // the range too, reading every number of the day that has fewer
        // digits.
        Db::run("set plan_cache_mode = force_generic_plan");
        // Parameters $1 to $3 are the length and the two bounds.
        Db::run("prepare lookup(integer, citext, citext) as "
                + lookup("purM", "单据编号", "$1", "$2", "$3"));
        // Probes the six-digit range of the day with length 16.
        const QString generic = test::queryPlan("execute lookup(16, 'JH20260315100000', 'JH20260315999999')");
        // The settings are restored before the check, because a failing QVERIFY2 returns from the
        // test at once.
        Db::run("deallocate lookup");
        Db::run("reset plan_cache_mode");
        QVERIFY2(served(generic), qPrintable(generic));
    }
    // Among 300 numbers spread over the days, assign still finds 299 as today's highest.
    QCOMPARE(numbering::assign(numbering::purchase()), "JH2026031500300");
}

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
