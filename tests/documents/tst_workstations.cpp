/*
 * Tests that several running copies of the program share one database without mixing their work.
 * With --copy path tag, main runs as one such copy instead of as the test: runCopy opens the
 * database, prints its workstation id, and posts kDocuments documents across four kinds.
 * eightCopiesPostAtOnce starts kCopies of these children at once, then checks that numbers are
 * unique, lines stay with their document and stock matches its log. The other tests drive
 * test::WorkstationCopy processes through ask commands, sharing or cloning settings and temporary
 * folders. They check that ids differ and that a copy started after one was killed takes over its
 * id and lines.
 */
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "docfixture.h"
#include "session/workstation.h"
#include "support/testdb.h"
#include "support/workstationcopy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace mz;
using namespace mz::documents;

namespace {

constexpr int kCopies = 8;
constexpr int kDocuments = 100;
// Document i uses kind i % 4, so each copy's 100 documents split into 25 of each kind.
const Kind kKinds[] = {Kind::Purchase, Kind::Scrap, Kind::PurchaseReturn, Kind::Transfer};

// One copy of the program: posts its documents, each with two lines on
// materials every copy uses, marked with the copy's tag.
int runCopy(const QString &path, const QString &tag)
{
    // Any Error ends the copy with exit code 1 and its message on stderr, which the parent shows
    // when the exit-code check fails.
    try {
        Db::open(path);
        const QString owner = workstation::id();
        // The parent reads this id from stdout after the copy finishes, to check that every copy
        // got a distinct id.
        std::printf("%s\n", qPrintable(owner));
        std::fflush(stdout);
        for (int i = 0; i < kDocuments; ++i) {
            const Kind kind = kKinds[i % 4];
            // The number is assigned before the lines are entered, the same order a screen
            // follows.
            const QString shown = numbering::assign(*info(kind).series);
            for (const char *code : {"A", "B"}) {
                // Materials A and B must already exist in the database; the parent test adds them
                // before starting the copies.
                Material m = *materialForLine(QString::fromLatin1(code), true);
                // The tag goes into each line's remark (备注), so the parent can tell which copy
                // entered a line.
                m.remark = tag;
                LineInput in;
                in.number = shown;
                in.warehouse = QStringLiteral("一号库");
                // A transfer's partner is the second warehouse; every other kind uses the partner
                // 甲.
                in.partner = kind == Kind::Transfer ? QStringLiteral("二号库") : QStringLiteral("甲");
                // Quantities cycle through 1, 2 and 3.
                in.quantity = 1 + i % 3;
                in.price = 2;
                addLine(kind, m, in, owner);
            }
            HeaderInput h;
            h.number = shown;
            h.date = QStringLiteral("2026-03-15");
            h.partner = kind == Kind::Transfer ? QStringLiteral("二号库") : QStringLiteral("甲");
            h.warehouse = QStringLiteral("一号库");
            post(kind, h, owner);
        }
        Db::close();
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void eightCopiesPostAtOnce();
    void copiesOfOneNameKeepTheirLinesApart_data();
    void copiesOfOneNameKeepTheirLinesApart();
    void aCopyStartedAfterOneWasKilledFindsItsLines();
};

void TestWorkstations::eightCopiesPostAtOnce()
{
    test::TestDatabase db;
    // The starting stocks of 1000 and 500 are the start values the stock check below adds the log
    // to.
    test::addMaterial("A", "铝板", 1000, 2, 5);
    test::addMaterial("B", "灯管", 500, 3, 8);
    QList<QProcess *> copies;
    for (int c = 0; c < kCopies; ++c) {
        auto *p = new QProcess(this);
        // Each child is this same executable run with --copy, the database path and its own tag,
        // so main sends it to runCopy.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--copy"), db.path(), QStringLiteral("copy%1").arg(c)});
        copies << p;
    }
    QSet<QString> owners;
    for (QProcess *p : copies) {
        // Each copy gets up to 600000 ms to finish.
        QVERIFY(p->waitForFinished(600000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        owners.insert(QString::fromUtf8(p->readAllStandardOutput()).trimmed());
    }
    QCOMPARE(owners.size(), kCopies); // every copy its own name

    int headers = 0;
    for (Kind kind : kKinds) {
        const KindInfo &k = info(kind);
        headers += test::countOf("select count(*) from " + k.header);
        // A document number appears only once within each kind, across all copies.
        QCOMPARE(test::countOf("select count(distinct 单据编号) from " + k.header),
                 test::countOf("select count(*) from " + k.header));
        // Every document has its two lines, both from the copy that posted it.
        QCOMPARE(test::countOf("select count(*) from (select 单据编号 from " + k.detail
                               + " group by 单据编号 having count(*) <> 2 or count(distinct 备注) <> 1) x"),
                 0);
        QCOMPARE(test::countOf("select count(*) from " + k.detail + " d where not exists (select 1 from "
                               + k.header + " h where h.单据编号 = d.单据编号)"),
                 0);
        // Posting took every working line, so no copy leaves lines on its screens.
        QCOMPARE(test::countOf("select count(*) from " + k.lines), 0);
    }
    QCOMPARE(headers, kCopies * kDocuments);
    for (const char *code : {"A", "B"}) {
        const double start = QString::fromLatin1(code) == QLatin1String("A") ? 1000 : 500;
        const double logged = Sql("select sum(变动数量) from stocklog where 编号 = :c")
                                  .bind("c", QString::fromLatin1(code))
                                  .scalar()
                                  .toDouble();
        QCOMPARE(test::stockOf(QString::fromLatin1(code)), start + logged);
        // Purchases add stock, while purchase returns and scrap take it away; transfers are left
        // out, since the stocklog checks in tst_shopgen show they log no movement.
        const double posted =
            Sql("select coalesce((select sum(数量) from purD where 编号 = :c), 0)"
                " - coalesce((select sum(数量) from purthD where 编号 = :c), 0)"
                " - coalesce((select sum(数量) from badD where 编号 = :c), 0)")
                .bind("c", QString::fromLatin1(code))
                .scalar()
                .toDouble();
        QCOMPARE(logged, posted);
    }
}

namespace {

// The settings file of a settings folder, as a cloned installation copies it.
void copySettings(const QString &from, const QString &to)
{
    // Only mozhou/mozhou.conf is copied into the new folder.
    QVERIFY(QDir().mkpath(to + QStringLiteral("/mozhou")));
    QVERIFY(QFile::copy(from + QStringLiteral("/mozhou/mozhou.conf"), to + QStringLiteral("/mozhou/mozhou.conf")));
}

// A server notices a killed program's connection a moment later; until
// then its workstation id is still held there.
void waitForServerHolds(int count)
{
    // On SQLite the hold is a lock file beside the database, so there is no server to wait for.
    if (!test::onPostgres())
        return;
    QDeadlineTimer deadline(30000);
    // Polls every 50 ms for up to 30 s until the advisory locks drop to count. If the deadline
    // passes it simply returns, and the caller's id check then shows the result.
    while (test::countOf("select count(*) from pg_locks where locktype = 'advisory'") > count
           && !deadline.hasExpired())
        QTest::qWait(50);
}

} // namespace

// Two copies that the computer's name and the temporary folder would not
// tell apart: a second copy after a cleaner emptied the temporary folder,
// and computers cloned with the same settings (and name). Each keeps its
// own document and expense lines and posts only them.
void TestWorkstations::copiesOfOneNameKeepTheirLinesApart_data()
{
    QTest::addColumn<bool>("clonedSettings");
    QTest::addColumn<bool>("ownTemp");
    QTest::newRow("second copy, temporary folder emptied") << false << false;
    QTest::newRow("cloned settings, temporary folder emptied") << true << false;
    QTest::newRow("cloned computer, its own temporary folder") << true << true;
}

void TestWorkstations::copiesOfOneNameKeepTheirLinesApart()
{
    QFETCH(bool, clonedSettings);
    QFETCH(bool, ownTemp);
    test::TestDatabase db;
    test::addMaterial("A", "铝板", 100, 2, 5);
    test::addMaterial("B", "灯管", 100, 3, 8);
    QTemporaryDir settingsA, settingsB, tempA, tempB;
    test::WorkstationCopy a(db.path(), QStringLiteral("A"), settingsA.path(), tempA.path());
    QVERIFY(!a.id().isEmpty());
    if (clonedSettings)
        copySettings(settingsA.path(), settingsB.path());
    // Emptying A's temporary folder stands in for a cleaner having run before B starts.
    if (!ownTemp)
        test::emptyFolder(tempA.path());
    // B takes either the cloned settings or A's own settings, and either its own temporary folder
    // or A's emptied one.
    test::WorkstationCopy b(db.path(), QStringLiteral("B"), (clonedSettings ? settingsB : settingsA).path(),
                            (ownTemp ? tempB : tempA).path());
    QVERIFY(!b.id().isEmpty());
    QVERIFY2(a.id() != b.id(), qPrintable(a.id()));

    for (const char *code : {"A", "B"}) {
        QCOMPARE(a.ask(QStringLiteral("line %1").arg(QLatin1String(code))), QStringLiteral("ok"));
        QCOMPARE(b.ask(QStringLiteral("line %1").arg(QLatin1String(code))), QStringLiteral("ok"));
    }
    QCOMPARE(a.ask(QStringLiteral("expense")), QStringLiteral("ok"));
    QCOMPARE(b.ask(QStringLiteral("expense")), QStringLiteral("ok"));
    // Going by the replies below, the first number counts the copy's document lines (it drops from
    // 2 to 0 after posting), the second counts its expense lines, and the last field is the copy's
    // tag.
    QCOMPARE(a.ask(QStringLiteral("mine")), QStringLiteral("mine 2 1 A"));
    QCOMPARE(b.ask(QStringLiteral("mine")), QStringLiteral("mine 2 1 B"));

    // The post reply is split on spaces: field 0 is "posted", field 1 the document number, field 2
    // the line count.
    const QStringList postedA = a.ask(QStringLiteral("post")).split(QLatin1Char(' '));
    const QStringList postedB = b.ask(QStringLiteral("post")).split(QLatin1Char(' '));
    QCOMPARE(postedA.value(0), QStringLiteral("posted"));
    QCOMPARE(postedB.value(0), QStringLiteral("posted"));
    QCOMPARE(postedA.value(2), QStringLiteral("2"));
    QCOMPARE(postedB.value(2), QStringLiteral("2"));
    // Each document holds the lines its copy entered, and nothing else.
    for (const QStringList &posted : {postedA, postedB}) {
        Sql q(QStringLiteral("select count(*), count(distinct 备注), min(备注) from purD where 单据编号 = :n"));
        q.bind(QStringLiteral("n"), posted.value(1)).exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toString(), posted == postedA ? QStringLiteral("A") : QStringLiteral("B"));
    }
    // Material A starts at 100 and gets one line from each copy, giving 102 after both post.
    QCOMPARE(test::stockOf(QStringLiteral("A")), 102.0);
    // The pur table holds no lines after both copies have posted.
    QCOMPARE(test::countOf(QStringLiteral("select count(*) from pur")), 0);
    // The expense lines stay, each with its copy.
    QCOMPARE(a.ask(QStringLiteral("mine")), QStringLiteral("mine 0 1 A"));
    QCOMPARE(b.ask(QStringLiteral("mine")), QStringLiteral("mine 0 1 B"));
}

// A copy killed with lines on its screen: the next copy started under the
// same settings takes its id (the first one nobody holds) and finds its
// lines, while another copy running all along keeps its own.
void TestWorkstations::aCopyStartedAfterOneWasKilledFindsItsLines()
{
    test::TestDatabase db;
    test::addMaterial("A", "铝板", 100, 2, 5);
    test::addMaterial("B", "灯管", 100, 3, 8);
    QTemporaryDir settings, temp;
    auto a = std::make_unique<test::WorkstationCopy>(db.path(), QStringLiteral("A"), settings.path(), temp.path());
    QCOMPARE(a->ask(QStringLiteral("line A")), QStringLiteral("ok"));
    QCOMPARE(a->ask(QStringLiteral("line B")), QStringLiteral("ok"));
    QCOMPARE(a->ask(QStringLiteral("expense")), QStringLiteral("ok"));
    // Emptied as a cleaner would, so nothing in the temporary folder can tell B that A's id is
    // taken.
    test::emptyFolder(temp.path());
    test::WorkstationCopy b(db.path(), QStringLiteral("B"), settings.path(), temp.path());
    QVERIFY(a->id() != b.id());
    if (!test::onPostgres()) {
        // The hold lives beside the database, not in the temporary folder.
        QVERIFY(QFile::exists(db.path() + QStringLiteral("-ws-") + a->id() + QStringLiteral(".lock")));
    }
    QCOMPARE(b.ask(QStringLiteral("line A")), QStringLiteral("ok"));
    QCOMPARE(b.ask(QStringLiteral("expense")), QStringLiteral("ok"));

    const QString killed = a->id();
    a->kill();
    a.reset();
    // Waits until only B's hold remains, so C can find A's id free.
    waitForServerHolds(1);
    test::WorkstationCopy c(db.path(), QStringLiteral("C"), settings.path(), temp.path());
    // C, started under the same settings, picks up the id A held, and with it A's two lines and
    // its expense line.
    QCOMPARE(c.id(), killed);
    QCOMPARE(c.ask(QStringLiteral("mine")), QStringLiteral("mine 2 1 A"));
    QCOMPARE(b.ask(QStringLiteral("mine")), QStringLiteral("mine 1 1 B"));
    // C posts A's two lines. B's line and expense line are untouched, as the repeated mine reply
    // shows.
    QVERIFY(c.ask(QStringLiteral("post")).endsWith(QLatin1String(" 2")));
    QCOMPARE(b.ask(QStringLiteral("mine")), QStringLiteral("mine 1 1 B"));
}

int main(int argc, char **argv)
{
    // A child copy is started with exactly three arguments: --copy, the database path and the tag.
    // Any other command line runs the tests.
    if (argc == 4 && QByteArray(argv[1]) == "--copy") {
        QCoreApplication app(argc, argv);
        return runCopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestWorkstations t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workstations.moc"
