/*
 * Starts two confirmer processes on one shared test database, then reads the register back to
 * check the row count, that every number is unique, and each workstation's share.
 */
#include "data/database.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <QProcess>
#include <QSet>
#include <QTest>

using namespace mz;

// Two copies of the program confirming work orders into one database at
// the same moment: every order gets a number of its own.
class TestTwoWorkstations : public QObject {
    Q_OBJECT

private slots:
    void confirmingAtOnceGivesDistinctNumbers()
    {
        test::TestDatabase db;
        const QString path = db.path();
        Db::close(); // the two processes are the only writers
        constexpr int kEach = 200;
        QList<QProcess *> workers;
        for (const char *name : {"pc-a#1", "pc-b#1"}) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Each process gets the database path, its workstation id and the number of orders to
            // confirm.
            p->start(QStringLiteral(MZ_CONFIRMER), {path, QString::fromLatin1(name), QString::number(kEach)});
            workers << p;
        }
        for (QProcess *p : workers) {
            // Each process has up to five minutes to finish; an abnormal end or a nonzero exit
            // code fails the test.
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        // Reopened only after both processes have exited.
        Db::open(path);
        Sql q(QStringLiteral("select 业务单号, 客户名称 from ywdM"));
        q.exec();
        QSet<QString> numbers;
        QHash<QString, int> perWorkstation;
        int rows = 0;
        while (q.next()) {
            ++rows;
            numbers.insert(q.value(0).toString());
            // Counted by 客户名称, which holds the id of the workstation that confirmed the row, so
            // each id should count 200.
            ++perWorkstation[q.value(1).toString()];
        }
        QCOMPARE(rows, 2 * kEach);
        QCOMPARE(numbers.size(), 2 * kEach);
        QCOMPARE(perWorkstation.value(QStringLiteral("pc-a#1")), kEach);
        QCOMPARE(perWorkstation.value(QStringLiteral("pc-b#1")), kEach);
        // No working rows are left in ywd once everything is confirmed.
        QCOMPARE(Sql(QStringLiteral("select count(*) from ywd")).scalar().toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTwoWorkstations)
#include "tst_twoworkstations.moc"
