// Several workstations post purchases and confirm work orders while the
// counter row is deleted and doubled by hand under them: two of them then
// work out the same number, the second one's insert meets the unique
// index, and the posting takes the next number instead of failing.
#include "data/clock.h"
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "docfixture.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "session/workstation.h"
#include "support/testdb.h"
#include "workorders/workorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace mz;
using namespace mz::documents;

namespace {

// kCopies child processes run at the same time, each posting kEach purchases and kEach work
// orders, so the checks expect 4 × 40 = 160 rows in each header table.
constexpr int kCopies = 4;
constexpr int kEach = 40;

// One workstation: kEach purchases of two lines, each marked with its tag,
// and kEach work orders, one after the other.
int runCopy(const QString &path, const QString &tag)
{
    // Any Error becomes exit code 1 with the message on stderr, which the parent shows through
    // QVERIFY2.
    try {
        Db::open(path);
        // The parent expects every purchase number to start with JH20260315, which relies on this
        // fixed clock.
        Clock::set(test::TestDatabase::defaultMoment());
        // The tag serves as the workstation id and as the remark on each line, so the parent can
        // check that every document's lines came from a single workstation.
        workstation::setIdForTest(tag);
        for (int i = 0; i < kEach; ++i) {
            // Lines and header share this number; the parent requires every purD number to have a
            // matching purM row with exactly two lines.
            const QString shown = numbering::assign(numbering::purchase());
            for (const char *code : {"A", "B"}) {
                // A and B exist because the parent adds them before starting any copy.
                Material m = *materialForLine(QString::fromLatin1(code), true);
                m.remark = tag;
                LineInput in;
                in.number = shown;
                in.warehouse = QStringLiteral("一号库");
                in.partner = QStringLiteral("甲");
                // Quantities cycle 1, 2, 3 over i.
                in.quantity = 1 + i % 3;
                in.price = 2;
                addLine(Kind::Purchase, m, in, tag);
            }
            HeaderInput h;
            h.number = shown;
            h.date = QStringLiteral("2026-03-15");
            h.partner = QStringLiteral("甲");
            h.warehouse = QStringLiteral("一号库");
            post(Kind::Purchase, h, tag);

            // Work orders are posted alongside purchases; their 业务单号 values are checked for
            // uniqueness in ywdM.
            const qint64 order = workorder::startOrder(QDate(2026, 3, 15));
            workorder::saveOrder(order, {{QStringLiteral("客户名称"), tag}, {QStringLiteral("制作金额"), 10.0}});
            workorder::confirm(order);
        }
        Db::close();
    } catch (const Error &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(tag), qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

class TestNumberCollisions : public QObject {
    Q_OBJECT
private slots:
    void counterRowLostWhileWorkstationsPost();
};

void TestNumberCollisions::counterRowLostWhileWorkstationsPost()
{
    test::TestDatabase db;
    test::addMaterial("A", "铝板", 1000, 2, 5);
    test::addMaterial("B", "灯管", 500, 3, 8);
    // The copies start with no counter row at all.
    Sql("delete from djno").exec();
    QList<QProcess *> copies;
    for (int c = 0; c < kCopies; ++c) {
        // Each copy is this same binary started with --copy, the database path and its own tag,
        // pc0#1 to pc3#1.
        auto *p = new QProcess(this);
        // Only standard output is forwarded, so standard error stays readable for the failure
        // message below.
        p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--copy"), db.path(), QStringLiteral("pc%1#1").arg(c)});
        copies << p;
    }
    // The counter row goes, or gets a stale twin, again and again while
    // they post.
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    int round = 0;
    const auto running = [&] {
        for (QProcess *p : copies)
            if (p->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    // Rounds 1, 2, 4, 5, … delete the counter row and every third round inserts one with both
    // counters at 1, every 3 ms, until all copies exit or five minutes pass.
    while (running() && !deadline.hasExpired()) {
        try {
            if (++round % 3 == 0)
                Sql("insert into djno (进货日期, 进货编号, 业务单日期, 业务单号) values ('20260315', 1, '20260315', 1)")
                    .exec();
            else
                Sql("delete from djno").exec();
        } catch (const DbError &) {
            // Locked out (a deadlock with a posting): next round.
        }
        QThread::msleep(3);
        // Lets each QProcess update its state so running() can see the copies finish.
        QCoreApplication::processEvents();
    }
    for (QProcess *p : copies) {
        if (p->state() != QProcess::NotRunning)
            QVERIFY(p->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1))));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    // Confirms the counter row was disturbed at least once.
    QVERIFY(round > 0);

    // 160 headers with 160 distinct numbers means no posting was lost or shared a number.
    QCOMPARE(test::countOf("select count(*) from purM"), kCopies * kEach);
    QCOMPARE(test::countOf("select count(distinct 单据编号) from purM"), kCopies * kEach);
    QCOMPARE(test::countOf("select count(*) from purM where 单据编号 not like 'JH20260315%'"), 0);
    // Each document holds its own two lines, from the workstation that posted it.
    QCOMPARE(test::countOf("select count(*) from (select 单据编号 from purD group by 单据编号 "
                           "having count(*) <> 2 or count(distinct 备注) <> 1) x"),
             0);
    QCOMPARE(test::countOf("select count(*) from purD d where not exists "
                           "(select 1 from purM h where h.单据编号 = d.单据编号)"),
             0);
    // No rows may remain in pur or ywd once every document is posted or confirmed.
    QCOMPARE(test::countOf("select count(*) from pur"), 0);
    QCOMPARE(test::countOf("select count(*) from ywdM"), kCopies * kEach);
    QCOMPARE(test::countOf("select count(distinct 业务单号) from ywdM"), kCopies * kEach);
    QCOMPARE(test::countOf("select count(*) from ywd"), 0);
    // Stock must equal the start (1000 for A, 500 for B) plus the logged changes, and those must
    // equal the purD quantities.
    for (const char *code : {"A", "B"}) {
        const double start = QByteArray(code) == "A" ? 1000 : 500;
        const double logged = Sql("select sum(变动数量) from stocklog where 编号 = :c")
                                  .bind("c", QString::fromLatin1(code))
                                  .scalar()
                                  .toDouble();
        QCOMPARE(test::stockOf(QString::fromLatin1(code)), start + logged);
        QCOMPARE(logged, Sql("select sum(数量) from purD where 编号 = :c").bind("c", QString::fromLatin1(code)).scalar().toDouble());
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // argc 4 means the program name, --copy, path and tag; any other command line runs the test.
    if (argc == 4 && QByteArray(argv[1]) == "--copy")
        return runCopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestNumberCollisions t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_numbercollisions.moc"
