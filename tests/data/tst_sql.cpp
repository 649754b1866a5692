/*
 * Exercises the Sql statement builder, DbError, Transaction and atomically(), and how Db opens
 * SQLite files. A statement is built from a first line plus add() lines and takes named parameters
 * through bind(). bind() returns the statement, so calls chain before exec() with next()/value(),
 * or before scalar(). Each test function runs on a fresh test::TestDatabase. The last two drop it
 * and open files in temporary directories themselves. Some tests branch on
 * Db::dialect().isPostgres() or test::onPostgres(), since the suite runs against either engine.
 */
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "support/testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace mz;

namespace {

// Builds one insert from two lines with three named parameters. Stock is 0 unless given.
void addMaterial(const QString &code, const QString &name, double stock = 0)
{
    Sql q(QStringLiteral("insert into goods (编号, 名称, 仓库数量)"));
    q.add(QStringLiteral("values (:bh, :mc, :sl)"));
    q.bind("bh", code).bind("mc", name).bind("sl", stock).exec();
}

// The condition is added as a further line, e.g. "where 编号 = 'AB-001'". An empty condition counts
// every material.
int countMaterials(const QString &condition = {})
{
    Sql q(QStringLiteral("select count(*) from goods"));
    if (!condition.isEmpty())
        q.add(condition);
    return q.scalar().toInt();
}

} // namespace

class TestSql : public QObject {
    Q_OBJECT
private slots:
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void linesAndParameters();
    void quoteInValueIsData();
    void errorCarriesDatabaseText();
    void nonAsciiParameterNameRefused();
    void statementReusedWithNewValues();
    void transactionRollsBackOnError();
    void nestedTransactionUndoesOnlyItsPart();
    void codesCompareWithoutCase();
    void walModeOn();
    void collisionRunsAgainUnseen_data();
    void collisionRunsAgainUnseen();

    void notADatabaseIsRefused();
    void lockedDatabaseIsRefused();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestSql::linesAndParameters()
{
    // Of the three, only A-002 matches both filters below: A-001 has stock 5, which is not above
    // 6.
    addMaterial("A-001", "亚克力板", 5);
    addMaterial("A-002", "铝塑板", 7);
    addMaterial("B-001", "灯箱布", 0);

    // The screens' pattern: fixed line, (1=1), one line per filled box.
    Sql q(QStringLiteral("select 编号, 名称 from goods"));
    q.add(QStringLiteral("where (1=1)"));
    // Each line binds its own parameter as it is added, so filters can be added one by one.
    q.add(QStringLiteral("and 编号 like :bh")).bind("bh", "%A-%");
    q.add(QStringLiteral("and 仓库数量 > :sl")).bind("sl", 6);
    q.add(QStringLiteral("order by 编号"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value("编号").toString(), QStringLiteral("A-002"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("铝塑板"));
    // Exactly one row matched.
    QVERIFY(!q.next());
    // text() joins the lines with newlines, so a middle line appears between two newlines.
    QVERIFY(q.text().contains(QStringLiteral("\nwhere (1=1)\n")));
}

void TestSql::quoteInValueIsData()
{
    // Holds both quote kinds, a semicolon and a comment marker, all passed as a bound value.
    const QString tricky = QStringLiteral("O'Neil\"; delete from goods; --");
    addMaterial("Q-1", tricky);
    addMaterial("Q-2", "普通");
    Sql q(QStringLiteral("select count(*) from goods where 名称 = :mc"));
    // The stored name reads back unchanged and matches exactly one row.
    QCOMPARE(q.bind("mc", tricky).scalar().toInt(), 1);
    // Both rows remain, so the delete inside the string never ran.
    QCOMPARE(countMaterials(), 2);
    Sql like(QStringLiteral("select count(*) from goods where 名称 like :mc"));
    // Only the tricky name contains a single quote.
    QCOMPARE(like.bind("mc", QStringLiteral("%'%")).scalar().toInt(), 1);
}

void TestSql::errorCarriesDatabaseText()
{
    try {
        // Fails while preparing, since the table does not exist.
        Sql(QStringLiteral("select * from no_such_table")).exec();
        QFAIL("no error raised");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("no_such_table")), qPrintable(e.message()));
        // The message is a single line, while statement() carries the SQL separately.
        QVERIFY2(!e.message().contains(QLatin1Char('\n')), qPrintable(e.message())); // the message alone
        QVERIFY(e.statement().contains(QStringLiteral("no_such_table")));
    }
    // A failure at run time, not at prepare time.
    Db::run(QStringLiteral("create table t (v integer not null)"));
    try {
        // A null bound to a not-null column fails only when the statement runs.
        Sql(QStringLiteral("insert into t (v) values (:v)")).bind("v", QVariant()).exec();
        QFAIL("no error raised");
    } catch (const DbError &e) {
        // Matches either wording, "not null" or "not-null", since the two engines differ.
        QVERIFY2(e.message().contains(QRegularExpression(QStringLiteral("not[- ]null"),
                                                         QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(e.message()));
    }
}

void TestSql::nonAsciiParameterNameRefused()
{
    Sql q(QStringLiteral("select count(*) from goods where 编号 = :编号"));
    // Parameter names must be ASCII. A name outside ASCII is refused at bind().
    QVERIFY_THROWS_EXCEPTION(DbError, q.bind(QStringLiteral("编号"), "x"));
}

void TestSql::statementReusedWithNewValues()
{
    for (int i = 0; i < 5; ++i)
        addMaterial(QStringLiteral("C-%1").arg(i), QStringLiteral("材料%1").arg(i), i);
    Sql q(QStringLiteral("select 名称 from goods where 编号 = :bh"));
    for (int i = 4; i >= 0; --i) {
        // The same statement runs again with new values, in reverse order. The lower-case 'c-'
        // code relies on codes comparing without case.
        q.bind("bh", QStringLiteral("c-%1").arg(i)).exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("材料%1").arg(i));
    }
    // Two open statements of the same text at once do not share a cursor.
    Sql a(QStringLiteral("select 编号 from goods order by 编号"));
    Sql b(QStringLiteral("select 编号 from goods order by 编号"));
    a.exec();
    b.exec();
    // After two steps, a stands on C-1 while b, one step in, still stands on C-0.
    QVERIFY(a.next() && a.next());
    QVERIFY(b.next());
    QCOMPARE(a.value(0).toString(), QStringLiteral("C-1"));
    QCOMPARE(b.value(0).toString(), QStringLiteral("C-0"));
}

void TestSql::transactionRollsBackOnError()
{
    addMaterial("T-1", "保留");
    try {
        // No commit is reached. The exception unwinds t, which must undo both the insert and the
        // update.
        Transaction t;
        addMaterial("T-2", "撤销");
        Sql(QStringLiteral("update goods set 仓库数量 = 9 where 编号 = 'T-1'")).exec();
        Sql(QStringLiteral("insert into no_such_table values (1)")).exec();
        t.commit();
        QFAIL("no error raised");
    } catch (const DbError &) {
    }
    // Only T-1 remains, and its stock is back to 0.
    QCOMPARE(countMaterials(), 1);
    QCOMPARE(Sql(QStringLiteral("select 仓库数量 from goods")).scalar().toDouble(), 0.0);

    {
        Transaction t;
        // Committed, so T-3 stays.
        addMaterial("T-3", "提交");
        t.commit();
    }
    QCOMPARE(countMaterials(), 2);
    // A new transaction can start after both outcomes.
    Transaction again;
    again.commit();
}

void TestSql::nestedTransactionUndoesOnlyItsPart()
{
    Transaction outer;
    addMaterial("N-1", "外层");
    try {
        // Destroyed without commit by a plain Error, not a DbError. Only N-2 must be undone, while
        // the outer transaction stays open.
        Transaction inner;
        addMaterial("N-2", "内层");
        throw Error(QStringLiteral("中止"));
    } catch (const Error &) {
    }
    // Committing the outer transaction keeps N-1 alone.
    outer.commit();
    QCOMPARE(countMaterials(), 1);
    QCOMPARE(Sql(QStringLiteral("select 编号 from goods")).scalar().toString(), QStringLiteral("N-1"));
}

void TestSql::codesCompareWithoutCase()
{
    addMaterial("ab-001", "小写");
    // Stored in lower case, found with an upper-case literal, a mixed-case bound value and an
    // upper-case like pattern.
    QCOMPARE(countMaterials(QStringLiteral("where 编号 = 'AB-001'")), 1);
    Sql q(QStringLiteral("select 名称 from goods where 编号 = :bh"));
    QCOMPARE(q.bind("bh", "Ab-001").scalar().toString(), QStringLiteral("小写"));
    Sql like(QStringLiteral("select count(*) from goods where 编号 like :bh"));
    QCOMPARE(like.bind("bh", "%B-0%").scalar().toInt(), 1);
    // Comparisons on the code use its index (or the unique one), not a
    // scan of every material.
    const QString plan = test::queryPlan(QStringLiteral("select * from goods where 编号 = 'x'"));
    QVERIFY2(plan.contains(QStringLiteral("ix_goods_编号")) || plan.contains(QStringLiteral("ux_goods_编号")),
             qPrintable(plan));
}

// The engine ends a transaction that collided with another workstation's
// (PostgreSQL's serialization failure, raised here by the server itself):
// the action runs again and its result stands, once; a collision that
// persists is reported and leaves nothing; an action inside another
// transaction leaves the retry to the outer one.
void TestSql::collisionRunsAgainUnseen_data()
{
    // collisions is how many first runs collide, runs the number of times the action must run, and
    // rows how many materials remain.
    QTest::addColumn<int>("collisions");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("rows");
    QTest::newRow("no collision") << 0 << false << 1 << 1;
    QTest::newRow("two collisions") << 2 << false << 3 << 1;
    // 100 collisions but only 8 runs: atomically() gives up after eight attempts and reports the
    // failure, leaving no row.
    QTest::newRow("collides every time") << 100 << false << 8 << 0;
    // Inside an open transaction the first collision is not retried. It reaches the outer code,
    // and the outer transaction's rows are undone.
    QTest::newRow("inside another transaction") << 1 << true << 1 << 0;
}

void TestSql::collisionRunsAgainUnseen()
{
    QFETCH(int, collisions);
    QFETCH(bool, nested);
    QFETCH(int, runs);
    QFETCH(int, rows);
    int run = 0;
    // Each run inserts its own code, R-1, R-2 and so on, so a row left by an undone attempt would
    // show up in the count.
    const auto action = [&] {
        ++run;
        addMaterial(QStringLiteral("R-%1").arg(run), "重试");
        if (run <= collisions) {
            // On PostgreSQL the server raises SQLSTATE 40001 itself. On SQLite a DbError with
            // DbFault::Conflict stands in for it.
            if (Db::dialect().isPostgres())
                Db::run(QStringLiteral("do $$ begin raise exception 'collided' using errcode = '40001'; end $$"));
            else
                throw DbError(QStringLiteral("collided"), {}, DbFault::Conflict);
        }
        // The result of the last run is what atomically() returns.
        return run;
    };
    try {
        if (nested) {
            Transaction outer;
            atomically(action);
            outer.commit();
        } else {
            // With two collisions, the third run succeeds and 3 is returned.
            QCOMPARE(atomically(action), runs);
        }
        // Reached only when nothing was thrown, which the data allows only where one row is
        // expected.
        QVERIFY(rows == 1);
    } catch (const DbError &e) {
        QVERIFY2(rows == 0, qPrintable(e.message()));
        // The failure after the last retry says nothing was saved. The nested case is not held to
        // that text.
        if (!nested)
            QVERIFY2(e.message().contains(QStringLiteral("什么也没有保存")), qPrintable(e.message()));
    }
    QCOMPARE(run, runs);
    QCOMPARE(countMaterials(), rows);
    if (rows == 1)
        QCOMPARE(Sql(QStringLiteral("select 编号 from goods")).scalar().toString(), QStringLiteral("R-%1").arg(runs));
}

void TestSql::walModeOn()
{
    // Only SQLite has a journal mode.
    if (test::onPostgres())
        QSKIP("a journal mode is SQLite's");
    QCOMPARE(Sql(QStringLiteral("pragma journal_mode")).scalar().toString(), QStringLiteral("wal"));
}

void TestSql::notADatabaseIsRefused()
{
    m_db.reset();
    QTemporaryDir dir;
    // The per-test database has been dropped, so this file is the only one opened.
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x', which SQLite does not take as a database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        Db::openSqlite(path);
        QFAIL("opened a file that is not a database");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("不是数据库文件")), qPrintable(e.message()));
        // The refusal names the file's path.
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    // A refused open leaves no connection open.
    QVERIFY(!Db::isOpen());
}

void TestSql::lockedDatabaseIsRefused()
{
    m_db.reset();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    // Creates the file as a database and then closes it, so the second connection below opens an
    // existing database.
    Db::openSqlite(path);
    Db::close();
    {
        // A separate Qt connection, outside Db, that holds the file in an exclusive lock.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("pragma locking_mode=exclusive")));
        QVERIFY(q.exec(QStringLiteral("begin exclusive")));
        try {
            // Must refuse while the lock is held, with a message saying another program has locked
            // the database.
            Db::openSqlite(path, Db::Options{200});
            QFAIL("opened a database another program holds locked");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("另一个程序锁住了它")), qPrintable(e.message()));
        }
        // The lock is released and the query and connection closed inside the block. The
        // QSqlDatabase handle is gone before removeDatabase is called, which Qt requires.
        QVERIFY(q.exec(QStringLiteral("rollback")));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

QTEST_GUILESS_MAIN(TestSql)
#include "tst_sql.moc"
