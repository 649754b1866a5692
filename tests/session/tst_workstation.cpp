#include "app/startup.h"
#include "data/database.h"
#include "data/sql.h"
#include "kit/messages.h"
#include "session/workstation.h"
#include "session/workstationids.h"
#include "support/testdb.h"
#include "support/workstationcopy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mz;

class TestWorkstation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void anIdIsMadeOnceAndKept();
    void aHeldIdIsTakenByNoOtherCopy();
    void theStartHoldsTheId();
    void aReopenedConnectionTakesTheIdAgain();
    void anIdTakenWhileDisconnectedIsGivenUp();
    void hostNameRowsGoToTheIdOfTheirSlot();

private:
    QString settings() const { return m_settings->path(); }
    QString log() const;
    // Ends this process's connection from the server's side, as a server
    // restart or a dropped network would; an SQLite file has no such loss.
    void loseConnection(const test::TestDatabase &db);
    static void reconnect(const test::TestDatabase &db);

    QTemporaryDir m_logFolder;
    QTemporaryDir m_temp;
    std::unique_ptr<QTemporaryDir> m_settings;
};

void TestWorkstation::initTestCase()
{
    qputenv("MZ_LOG", m_logFolder.filePath(QStringLiteral("mozhou.log")).toLocal8Bit());
}

// Every test starts as a user who never ran the program.
void TestWorkstation::init()
{
    m_settings = std::make_unique<QTemporaryDir>();
    // For the copies this starts; this process has read the variable once
    // already.
    qputenv("XDG_CONFIG_HOME", settings().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings());
}

void TestWorkstation::cleanup() { workstation::release(); }

QString TestWorkstation::log() const
{
    QFile f(m_logFolder.filePath(QStringLiteral("mozhou.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestWorkstation::loseConnection(const test::TestDatabase &db)
{
    if (!test::onPostgres())
        return;
    const qint64 backend = Sql(QStringLiteral("select pg_backend_pid()")).scalar().toLongLong();
    {
        QSqlDatabase admin = db.connectAgain(QStringLiteral("admin"));
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(backend)));
        QDeadlineTimer deadline(30000);
        int left = 1;
        while (left > 0 && !deadline.hasExpired()) {
            QVERIFY(q.exec(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(backend)));
            QVERIFY(q.next());
            left = q.value(0).toInt();
            if (left > 0)
                QTest::qWait(20);
        }
        QCOMPARE(left, 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
}

// What the program does once the connection is found lost: open it again,
// then what a reopened connection needs.
void TestWorkstation::reconnect(const test::TestDatabase &db)
{
    Db::close();
    Db::open(db.path());
    Db::reconnected();
}

void TestWorkstation::anIdIsMadeOnceAndKept()
{
    test::TestDatabase db;
    const QString id = workstation::claim();
    QVERIFY2(workstation::isId(id), qPrintable(id));
    QVERIFY(!id.contains(QSysInfo::machineHostName(), Qt::CaseInsensitive));
    QCOMPARE(workstation::savedIds(), QStringList{id});
    QVERIFY(QFile(settings() + QStringLiteral("/mozhou/mozhou.conf")).size() > 0);
    QCOMPARE(workstation::id(), id);
    // The next start takes it again.
    workstation::release();
    QCOMPARE(workstation::claim(), id);
    QCOMPARE(workstation::savedIds(), QStringList{id});
    // A test's stand-in name, and back.
    workstation::setIdForTest(QStringLiteral("pc-a#1"));
    QCOMPARE(workstation::id(), QStringLiteral("pc-a#1"));
    workstation::setIdForTest({});
    QCOMPARE(workstation::id(), id);
    // Made from the system's random bits: never the same twice.
    QVERIFY(workstation::makeId() != workstation::makeId());
}

// A second copy under the same settings (on a server: a second
// connection) cannot take the id the first holds; it makes its own, and
// gets the first one only once the first copy has let go of it.
void TestWorkstation::aHeldIdIsTakenByNoOtherCopy()
{
    test::TestDatabase db;
    const QString mine = workstation::claim();
    test::WorkstationCopy other(db.path(), QStringLiteral("B"), settings(), m_temp.path());
    QVERIFY(!other.id().isEmpty());
    QVERIFY(other.id() != mine);
    QCOMPARE(other.ask(QStringLiteral("hold ") + mine), QStringLiteral("busy"));
    QCOMPARE(workstation::savedIds(), QStringList({mine, other.id()}));

    workstation::release();
    QCOMPARE(other.ask(QStringLiteral("hold ") + mine), QStringLiteral("held"));
    // Every saved id held by the other copy: this one makes a third.
    const QString third = workstation::claim();
    QVERIFY(third != mine && third != other.id());
    QCOMPARE(workstation::savedIds().size(), 3);
    QVERIFY(log().contains(QStringLiteral("已被另一个正在运行的程序占用")));
}

void TestWorkstation::theStartHoldsTheId()
{
    test::TestDatabase db;
    Db::close();
    MessageRecorder messages;
    QVERIFY(openProgramDatabase(db.path()).opened);
    QCOMPARE(messages.messages().size(), 0);
    const QStringList saved = workstation::savedIds();
    QCOMPARE(saved.size(), 1);
    test::WorkstationCopy other(db.path(), QStringLiteral("B"), settings(), m_temp.path());
    QCOMPARE(other.ask(QStringLiteral("hold ") + saved.first()), QStringLiteral("busy"));
    QVERIFY(log().contains(QStringLiteral("本工作站的标识是 %1（%2）。").arg(saved.first(), Db::description())));
}

// A lost connection opened again holds the id again: a copy started
// afterwards cannot have it.
void TestWorkstation::aReopenedConnectionTakesTheIdAgain()
{
    test::TestDatabase db;
    const QString mine = workstation::claim();
    loseConnection(db);
    if (QTest::currentTestFailed())
        return;
    reconnect(db);
    QCOMPARE(workstation::id(), mine);
    test::WorkstationCopy other(db.path(), QStringLiteral("B"), settings(), m_temp.path());
    QVERIFY(other.id() != mine);
    QCOMPARE(other.ask(QStringLiteral("hold ") + mine), QStringLiteral("busy"));
}

// A copy started while this one's server connection was down took its id
// (the first one free): once reconnected this copy goes on under another
// id, so the two never share one, and the log says so. An SQLite file's
// lock is held by the process throughout, so there the copy never gets it.
void TestWorkstation::anIdTakenWhileDisconnectedIsGivenUp()
{
    test::TestDatabase db;
    const QString mine = workstation::claim();
    loseConnection(db);
    if (QTest::currentTestFailed())
        return;
    test::WorkstationCopy other(db.path(), QStringLiteral("B"), settings(), m_temp.path());
    QVERIFY(!other.id().isEmpty());
    reconnect(db);
    const QString now = workstation::id();
    QVERIFY(now != other.id());
    QCOMPARE(other.ask(QStringLiteral("hold ") + now), QStringLiteral("busy"));
    if (test::onPostgres()) {
        QCOMPARE(other.id(), mine);
        QVERIFY(now != mine);
        QVERIFY2(log().contains(QStringLiteral("本工作站改用标识 %1").arg(now)), qPrintable(log()));
    } else {
        QCOMPARE(now, mine);
    }
}

// Rows entered before the ids were random carry the computer's name and
// the slot of the copy ("shop-pc#1"): the copy taking the first saved id
// takes over slot 1's rows; other slots and other computers keep theirs.
void TestWorkstation::hostNameRowsGoToTheIdOfTheirSlot()
{
    test::TestDatabase db;
    const QString host =
        QSysInfo::machineHostName().isEmpty() ? QStringLiteral("pc") : QSysInfo::machineHostName();
    const QList<std::pair<QString, QString>> rows = {
        {host + QStringLiteral("#1"), QStringLiteral("one")},
        {host + QStringLiteral("#2"), QStringLiteral("two")},
        {QStringLiteral("elsewhere#1"), QStringLiteral("three")}};
    for (const auto &[owner, remark] : rows) {
        Sql(QStringLiteral("insert into zcdj (owner, 备注) values (:o, :r)")).bind("o", owner).bind("r", remark).exec();
        Sql(QStringLiteral("insert into pur (owner, 编号, 备注) values (:o, 'A', :r)"))
            .bind("o", owner)
            .bind("r", remark)
            .exec();
    }
    const QString id = workstation::claim();
    for (const char *table : {"zcdj", "pur"}) {
        const auto ownerOf = [&](const QString &remark) {
            return Sql(QStringLiteral("select owner from %1 where 备注 = :r").arg(QLatin1String(table)))
                .bind("r", remark)
                .scalar()
                .toString();
        };
        QCOMPARE(ownerOf(QStringLiteral("one")), id);
        QCOMPARE(ownerOf(QStringLiteral("two")), host + QStringLiteral("#2"));
        QCOMPARE(ownerOf(QStringLiteral("three")), QStringLiteral("elsewhere#1"));
    }
}

QTEST_MAIN(TestWorkstation)
#include "tst_workstation.moc"
