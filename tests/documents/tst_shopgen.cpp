// The generated shop keeps every rule posting keeps, is the same for the
// same seed on either engine, and the program goes on posting into it.
#include "data/clock.h"
#include "data/database.h"
#include "data/format.h"
#include "data/migrations.h"
#include "data/sql.h"
#include "docfixture.h"
#include "session/passwords.h"
#include "documents/kinds.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "support/shopgen.h"
#include "support/testdb.h"
#include "workorders/workorder.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace mz;
using namespace mz::documents;

namespace {

// Fixed seed, so every test in this file sees the same generated shop;
// sameSeedSameShopOnEitherEngine generates again with it, and with kSeed + 1 for a shop that must
// differ.
constexpr quint64 kSeed = 20260315;
// Workstation owner the generator gives its open-screen lines to; the per-owner counts below all
// filter on it.
const QString kOwner = QStringLiteral("tester#1");

shopgen::Size screensSize()
{
    // Takes the generator's screens preset and only changes its workstation, so the working lines
    // land under kOwner rather than whatever owner the preset carries.
    shopgen::Size s = shopgen::Size::screens();
    s.workstation = kOwner;
    return s;
}

// Lets the tests call countOf unqualified, as test::countOf.
int countOf(const QString &statement) { return test::countOf(statement); }

// Every row of every table of the shop (ids aside) in one canonical text a
// table, hashed: numbers by value, whatever type the engine gives them.
QMap<QString, QByteArray> digest()
{
    QMap<QString, QByteArray> tables;
    // Tables are keyed below by lowercased name, so two engines that report a table's name in
    // different letter case still line up in the comparison.
    for (const QString &table : Db::tableNames()) {
        const QString name = table.toLower();
        // Tables whose names start with goods_fts, and schema_version, are left out of the digest
        // on every database.
        if (name.startsWith(QLatin1String("goods_fts")) || name == QLatin1String("schema_version"))
            continue;
        QStringList columns = Db::columnNames(table);
        // The id column is only used to order rows (order by id below) and is never hashed, so two
        // shops with the same rows but different id values give the same digest.
        columns.removeIf([](const QString &c) { return c.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0; });
        // A password hash carries a salt of its own each time.
        if (name == QLatin1String("usertable"))
            columns.removeIf([](const QString &c) { return c == QStringLiteral("密码"); });
        // Sorting case-insensitively makes the hashed column order independent of the order and
        // letter case in which the engine lists columns.
        std::sort(columns.begin(), columns.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // The select gives the rows a fixed order, which the hash depends on.
        Sql q(QStringLiteral("select %1 from %2 order by id").arg(columns.join(QStringLiteral(", ")), table));
        q.exec();
        QCryptographicHash h(QCryptographicHash::Sha1);
        while (q.next()) {
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant value = q.value(c);
                QString text;
                if (value.isNull())
                    text = QStringLiteral("<null>");
                else if (value.typeId() == QMetaType::Bool)
                    text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
                else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
                         || value.typeId() == QMetaType::Int)
                    text = QString::number(value.toDouble(), 'g', 17);
                else
                    text = value.toString();
                // The 0x1f separator after each value keeps ("ab", "c") and ("a", "bc") from
                // hashing alike; the newline below does the same for row boundaries.
                h.addData(text.toUtf8() + '\x1f');
            }
            h.addData("\n");
        }
        tables.insert(name, h.result());
    }
    return tables;
}

// Every index of the database with its definition, as the engine keeps it.
QStringList indexes()
{
    // PostgreSQL reads pg_indexes for the current schema; SQLite reads sqlite_master for indexes
    // and triggers, where coalesce turns the null sql of automatic indexes into an empty string.
    Sql q(Db::dialect().isPostgres()
              ? QStringLiteral("select indexname || ' ' || indexdef from pg_indexes where schemaname = current_schema()")
              : QStringLiteral("select name || ' ' || coalesce(sql, '') from sqlite_master where type in ('index', 'trigger')"));
    q.exec();
    QStringList all;
    while (q.next())
        all << q.value(0).toString();
    // Sorted, so that the comparison in everyListHasPagesOfRows does not depend on the order in
    // which the catalog returns its rows.
    all.sort();
    return all;
}

const numbering::Series *seriesOf(Kind kind)
{
    // Rework returns are numbered from the issue series, since each one carries the number of the
    // issue it reworks (see reworkReturnsReworkRealIssues); every other kind uses its own series.
    return kind == Kind::ReworkReturn ? &numbering::issue() : info(kind).series;
}

} // namespace

// Each test runs against a freshly generated shop: init builds it and cleanup drops it, so no test
// sees another's postings.
class TestShopgen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The index list is read after the empty database is made but before generate runs. That
        // lets everyListHasPagesOfRows check that generation leaves the indexes exactly as it
        // found them.
        m_db = std::make_unique<test::TestDatabase>();
        m_indexes = indexes();
        m_summary = shopgen::generate(screensSize(), kSeed);
    }
    // Dropping the database here closes it before the next init opens a new one.
    void cleanup() { m_db.reset(); }

    void everyListHasPagesOfRows();
    void stockIsTheSumOfItsMovements();
    void numbersFollowTheNumberingRule();
    void headersHoldTheirLines();
    void reworkReturnsReworkRealIssues();
    void workOrdersOweWhatTheirReceiptsLeave();
    void postingGoesOnFromTheCounter();
    void sameSeedSameShopOnEitherEngine();
    void linesForAScreenAlreadyOpen();

private:
    // Owned through a pointer so sameSeedSameShopOnEitherEngine can close it early and open SQLite
    // files of its own.
    std::unique_ptr<test::TestDatabase> m_db;
    // What generate reports about the shop it made: row and document counts, and the sample
    // material, customer, supplier and work order the tests post against.
    shopgen::Summary m_summary;
    QStringList m_indexes;
};

void TestShopgen::everyListHasPagesOfRows()
{
    // The indexes set aside for the load are all back, as they were.
    QCOMPARE(indexes(), m_indexes);
    // Without this floor, two empty index lists would compare equal and the check above would pass
    // without testing anything.
    QVERIFY(m_indexes.size() > 50);
    for (const char *list : {"goods", "cust", "gys", "staff", "goodslb", "goodsdw", "whouse", "member", "usertable"})
        QVERIFY2(countOf(QStringLiteral("select count(*) from %1").arg(QLatin1String(list))) >= 300, list);
    int headers = 0;
    // Every kind must have exactly 200 open-screen lines for kOwner, while its header count adds
    // up to the summary's document total.
    for (Kind kind : kAllKinds) {
        headers += countOf("select count(*) from " + info(kind).header);
        QCOMPARE(countOf(QStringLiteral("select count(*) from %1 where owner = '%2'").arg(info(kind).lines, kOwner)),
                 200);
    }
    QCOMPARE(qint64(headers), m_summary.documents);
    QVERIFY(headers >= 1000);
    QCOMPARE(countOf("select count(*) from zcdj where owner = '" + kOwner + "'"), 200);
    for (const char *history : {"ywdM", "ywsk", "zcdjM", "logintime"})
        QVERIFY2(countOf(QStringLiteral("select count(*) from %1").arg(QLatin1String(history))) >= 1000, history);
    QCOMPARE(m_summary.rows.value("goods"), qint64(countOf("select count(*) from goods")));
    QVERIFY(!m_summary.material.isEmpty() && !m_summary.customer.isEmpty() && !m_summary.workOrder.isEmpty());
    QCOMPARE(countOf("select count(*) from goods where 编号 = '" + m_summary.material + "'"), 1);
    // The password is salted each time it is hashed, so it is checked through passwords::verify
    // instead of being compared as text.
    QVERIFY(passwords::verify(QStringLiteral("shopgen"),
                              Sql("select 密码 from usertable where 工号 = '001'").scalar().toString()));
    // The summary's work order must be one that still owes money.
    QVERIFY(countOf("select count(*) from ywdM where 欠款 > 0 and 业务单号 = '" + m_summary.workOrder + "'") == 1);
}

void TestShopgen::stockIsTheSumOfItsMovements()
{
    // A goods row's stored quantity (null counts as 0) must equal the sum of its stocklog changes,
    // within 0.0001.
    QCOMPARE(countOf("select count(*) from goods g where abs(coalesce(g.仓库数量, 0) - "
                     "(select coalesce(sum(s.变动数量), 0) from stocklog s where s.编号 = g.编号)) > 0.0001"),
             0);
    // Each logged figure is the one before it plus the change.
    Sql q("select 编号, 变动数量, 结存数量 from stocklog order by 编号, id");
    q.exec();
    // Rows come ordered by code, then id; the running figure restarts at 0 whenever the code
    // changes. For example, changes of +5 and then -2 must log balances of 5 and then 3.
    QString code;
    double figure = 0;
    int rows = 0;
    while (q.next()) {
        if (q.value(0).toString() != code) {
            code = q.value(0).toString();
            figure = 0;
        }
        figure += q.value(1).toDouble();
        QVERIFY2(std::fabs(figure - q.value(2).toDouble()) < 1e-6, qPrintable(code));
        ++rows;
    }
    QVERIFY(rows > 1000);
    // One movement a line of each kind that moves stock, none for transfers.
    for (Kind kind : kAllKinds) {
        const KindInfo &k = info(kind);
        // Sums the stocklog changes whose source is this kind's line title.
        const double logged = Sql("select coalesce(sum(变动数量), 0) from stocklog where 来源 = :ly")
                                  .bind("ly", k.lineTitle)
                                  .scalar()
                                  .toDouble();
        const double lines = Sql("select coalesce(sum(数量), 0) from " + k.detail).scalar().toDouble();
        // The logged total must equal stockSign times the quantity on the kind's detail lines.
        // With a sign of -1 and lines of 3 and 4, the log must hold -7.
        QVERIFY2(std::fabs(logged - k.stockSign * lines) < 1e-6, qPrintable(k.lineTitle));
        // Kinds that move stock log one movement per detail line; kinds with stockSign 0 log none
        // at all.
        QCOMPARE(countOf("select count(*) from stocklog where 来源 = '" + k.lineTitle + "'"),
                 k.stockSign == 0 ? 0 : countOf("select count(*) from " + k.detail));
    }
}

void TestShopgen::numbersFollowTheNumberingRule()
{
    // A number column, its table and the series that formats it.
    struct Numbered {
        QString table, field;
        const numbering::Series *series;
    };
    QList<Numbered> all;
    for (Kind kind : kAllKinds) {
        // Rework returns are left out, because they reuse their issue's number instead of drawing
        // from a series of their own.
        if (kind != Kind::ReworkReturn)
            all << Numbered{info(kind).header, QStringLiteral("单据编号"), seriesOf(kind)};
    }
    // Work-order numbers in ywdM follow the same rule, through the work-order series.
    all << Numbered{"ywdM", "业务单号", &numbering::workOrder()};
    for (const Numbered &n : all) {
        // Sequences seen per day, keyed by the date text in the row; a repeat within one day fails
        // the check below.
        QHash<QString, QSet<qint64>> perDay;
        QDate last;
        Sql q(QStringLiteral("select %1, 日期 from %2").arg(n.field, n.table));
        q.exec();
        while (q.next()) {
            const QDate day = QDate::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd"));
            const qint64 seq = numbering::sequenceOf(*n.series, day, q.value(0).toString());
            QVERIFY2(seq >= 1, qPrintable(q.value(0).toString()));
            // Parsing the number and formatting it again must give back the exact stored text.
            QCOMPARE(numbering::format(*n.series, day, seq), q.value(0).toString());
            QVERIFY(!perDay[q.value(1).toString()].contains(seq));
            perDay[q.value(1).toString()].insert(seq);
            // Tracks the latest day in the table; the counter check below compares against it.
            if (!last.isValid() || day > last)
                last = day;
        }
        QVERIFY2(!perDay.isEmpty(), qPrintable(n.table));
        // 1, 2, 3 ... each day, nothing skipped.
        for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
            QCOMPARE(*std::max_element(it->cbegin(), it->cend()), qint64(it->size()));
        // The counter stands where posting would have left it.
        Sql c(QStringLiteral("select %1, %2 from djno").arg(n.series->dateColumn, n.series->numberColumn));
        c.exec();
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toString(), numbering::dateText(last));
        QCOMPARE(c.value(1).toLongLong(), qint64(perDay.value(fmt::dateText(last)).size()) + 1);
    }
}

void TestShopgen::headersHoldTheirLines()
{
    for (Kind kind : kAllKinds) {
        const KindInfo &k = info(kind);
        // No header may exist without lines, and no line without a header.
        QCOMPARE(countOf(QStringLiteral("select count(*) from %1 h where not exists "
                                        "(select 1 from %2 d where d.单据编号 = h.单据编号)")
                             .arg(k.header, k.detail)),
                 0);
        QCOMPARE(countOf(QStringLiteral("select count(*) from %2 d where not exists "
                                        "(select 1 from %1 h where h.单据编号 = d.单据编号)")
                             .arg(k.header, k.detail)),
                 0);
        // A header's total quantity must match the sum of its lines, within 0.0001.
        QCOMPARE(countOf(QStringLiteral("select count(*) from %1 h where abs(h.合计数量 - "
                                        "(select sum(数量) from %2 d where d.单据编号 = h.单据编号)) > 0.0001")
                             .arg(k.header, k.detail)),
                 0);
        // Transfer and Scrap headers are compared on the 折后金额 column; every other kind uses 单据金额.
        // Either must match the line amounts within 0.006.
        const QString amount = kind == Kind::Transfer || kind == Kind::Scrap ? QStringLiteral("折后金额")
                                                                            : QStringLiteral("单据金额");
        QCOMPARE(countOf(QStringLiteral("select count(*) from %1 h where abs(h.%3 - "
                                        "(select sum(金额) from %2 d where d.单据编号 = h.单据编号)) > 0.006")
                             .arg(k.header, k.detail, amount)),
                 0);
    }
    // A transfer never moves stock into the same warehouse it takes it from.
    QCOMPARE(countOf("select count(*) from moveM where 调入仓库 = 调出仓库"), 0);
}

void TestShopgen::reworkReturnsReworkRealIssues()
{
    const int reworks = countOf("select count(*) from salethM");
    // At least one rework return must exist, or the checks that follow would pass on an empty
    // table.
    QVERIFY(reworks > 0);
    // Each rework return shares its number with an issue that is marked 返工, is dated no later than
    // the return, and whose 客户编号 matches the return's 业务单号.
    QCOMPARE(countOf("select count(*) from salethM r where not exists (select 1 from saleM s "
                     "where s.单据编号 = r.单据编号 and s.是否返工 = '返工' and s.日期 <= r.日期 "
                     "and s.客户编号 = r.业务单号)"),
             0);
    // Equal counts make the pairing one-to-one: every issue marked 返工 has exactly one return.
    QCOMPARE(countOf("select count(*) from saleM where 是否返工 = '返工'"), reworks);
    // A return must carry the same number of lines and the same total quantity as its issue.
    QCOMPARE(countOf("select count(*) from salethM r where "
                     "(select count(*) from salethD d where d.单据编号 = r.单据编号) <> "
                     "(select count(*) from saleD d where d.单据编号 = r.单据编号) or "
                     "abs((select sum(数量) from salethD d where d.单据编号 = r.单据编号) - "
                     "(select sum(数量) from saleD d where d.单据编号 = r.单据编号)) > 0.0001"),
             0);
    // Every issue names a work order, which is then marked made.
    QCOMPARE(countOf("select count(*) from saleM s where not exists (select 1 from ywdM w where w.业务单号 = s.客户编号)"),
             0);
    // A work order is marked 已制作 exactly when some issue names it; null is treated as not made.
    QCOMPARE(countOf("select count(*) from ywdM w where (coalesce(是否制作, '') = '已制作') <> "
                     "exists (select 1 from saleM s where s.客户编号 = w.业务单号)"),
             0);
}

void TestShopgen::workOrdersOweWhatTheirReceiptsLeave()
{
    struct History {
        QList<QVariant> before, after, owed;
    };
    // Receipts grouped by work order, in id order, so each list holds that order's payment history
    // in sequence.
    QHash<QString, History> receipts;
    {
        Sql q("select 业务单号, 原收款金额, 收款金额, 欠款 from ywsk order by id");
        q.exec();
        while (q.next()) {
            History &h = receipts[q.value(0).toString()];
            h.before << q.value(1);
            h.after << q.value(2);
            h.owed << q.value(3);
        }
    }
    Sql q("select 业务单号, 制作金额, 收款金额, 定金, 欠款, 版本 from ywdM");
    q.exec();
    int orders = 0, deposits = 0, owing = 0;
    while (q.next()) {
        ++orders;
        const QString number = q.value(0).toString();
        // A null column becomes "no value", not 0, because workorder::owed receives the received
        // amount and the deposit as optionals.
        const auto optional = [](const QVariant &x) { return x.isNull() ? std::nullopt : std::optional(x.toDouble()); };
        const std::optional<double> received = optional(q.value(2)), deposit = optional(q.value(3));
        deposits += deposit.has_value();
        owing += q.value(4).toDouble() > 0;
        QCOMPARE(q.value(4).toDouble(), workorder::owed(q.value(1).toDouble(), received, deposit));
        const History h = receipts.value(number);
        // The work order's version equals its number of receipts; an order with no receipts is
        // version 0 and has no received amount.
        QCOMPARE(q.value(5).toLongLong(), qint64(h.after.size()));
        if (h.after.isEmpty()) {
            QVERIFY(!received);
            continue;
        }
        // The first receipt starts from no earlier amount. Each later one starts from the amount
        // the previous receipt left, for example after = 50 followed by before = 50.
        QVERIFY(h.before.first().isNull());
        for (int i = 1; i < h.after.size(); ++i)
            QCOMPARE(h.before[i].toDouble(), h.after[i - 1].toDouble());
        // The last receipt's amounts are the ones the work order holds now.
        QCOMPARE(h.after.last().toDouble(), *received);
        QCOMPARE(h.owed.last().toDouble(), q.value(4).toDouble());
    }
    QVERIFY(orders >= 1000);
    // The generated shop has to mix orders with and without a deposit, and orders that owe with
    // orders that are settled.
    QVERIFY(deposits > orders / 3);
    QVERIFY(owing > 0 && owing < orders);
}

void TestShopgen::postingGoesOnFromTheCounter()
{
    // Today's purchase headers number 1..today (see numbersFollowTheNumberingRule), so the next
    // number to be assigned is today + 1.
    const int today = countOf("select count(*) from purM where 日期 = '2026-03-15'");
    QVERIFY(today > 0);
    const QString expected = numbering::format(numbering::purchase(), QDate(2026, 3, 15), today + 1);
    QCOMPARE(numbering::assign(numbering::purchase()), expected);
    // Starts the owner's purchase screen empty, so the generator's 200 working lines don't go into
    // this document.
    clearLines(Kind::Purchase, kOwner);
    const auto material = materialForLine(m_summary.material, true);
    QVERIFY(material);
    const double before = test::stockOf(m_summary.material);
    LineInput in;
    in.number = expected;
    in.warehouse = QStringLiteral("一号库");
    in.partner = m_summary.supplier;
    in.quantity = 3;
    in.price = 2;
    addLine(Kind::Purchase, *material, in, kOwner);
    HeaderInput h;
    h.number = expected;
    h.date = QStringLiteral("2026-03-15");
    h.partner = m_summary.supplier;
    h.warehouse = QStringLiteral("一号库");
    const Posted posted = post(Kind::Purchase, h, kOwner);
    QCOMPARE(posted.number, expected);
    // The number handed out was still free at posting time, so posting keeps it instead of
    // choosing another.
    QVERIFY(!posted.renumbered);
    // A purchase of 3 raises the stock by 3, and stock still equals the sum of its log after this
    // posting.
    QCOMPARE(test::stockOf(m_summary.material), before + 3);
    QCOMPARE(countOf("select count(*) from goods g where abs(coalesce(g.仓库数量, 0) - "
                     "(select coalesce(sum(s.变动数量), 0) from stocklog s where s.编号 = g.编号)) > 0.0001"),
             0);
}

void TestShopgen::sameSeedSameShopOnEitherEngine()
{
    const QMap<QString, QByteArray> here = digest();
    // Guards against two near-empty digests comparing equal.
    QVERIFY(here.size() > 40);
    // Closes the test database before Db::open switches to the SQLite files below.
    m_db.reset();
    // A second shop from the same seed, in an SQLite file: on SQLite the
    // same engine again, on PostgreSQL the other one.
    QTemporaryDir dir;
    // The clock is pinned to the test database's default moment, so this generation draws the same
    // dates as the first one did.
    Clock::set(test::TestDatabase::defaultMoment());
    Db::open(dir.filePath(QStringLiteral("again.mdb")));
    // Builds the schema in the new file before generating into it.
    migrate();
    shopgen::generate(screensSize(), kSeed);
    const QMap<QString, QByteArray> there = digest();
    // Both shops must have the same set of tables, and every table must hash the same.
    QCOMPARE(there.keys(), here.keys());
    for (const QString &table : here.keys())
        QVERIFY2(there.value(table) == here.value(table), qPrintable(table));
    Db::close();
    // Another seed, another shop.
    Db::open(dir.filePath(QStringLiteral("other.mdb")));
    migrate();
    shopgen::generate(screensSize(), kSeed + 1);
    // Only the purchase lines are compared here: a different seed must change them.
    QVERIFY(digest().value("purd") != here.value("purd"));
    Db::close();
    // Puts the clock back for the tests that run after this one.
    Clock::reset();
}

void TestShopgen::linesForAScreenAlreadyOpen()
{
    for (Kind kind : kAllKinds) {
        // Each kind's screen is emptied first, so exactly the 200 lines added here are counted.
        clearLines(kind, kOwner);
        shopgen::addWorkingLines(kind, kOwner, 200);
        const Totals t = totals(kind, kOwner);
        QCOMPARE(t.lines, 200);
        QVERIFY(t.amount > 0);
    }
    // The production issue's strip adds to the line of a material already
    // there: 200 lines need 200 materials, and the shop has them.
    QCOMPARE(countOf("select count(distinct 编号) from sale where owner = '" + kOwner + "'"), 200);
    HeaderInput h;
    // The purchase screen still holds its 200 lines, and posting it takes them all into one
    // document.
    h.number = numbering::assign(numbering::purchase());
    h.date = QStringLiteral("2026-03-15");
    h.partner = m_summary.supplier;
    h.warehouse = QStringLiteral("一号库");
    QCOMPARE(post(Kind::Purchase, h, kOwner).lines, 200);
}

// Gives the test executable its own main, running TestShopgen without a GUI.
QTEST_GUILESS_MAIN(TestShopgen)
#include "tst_shopgen.moc"
