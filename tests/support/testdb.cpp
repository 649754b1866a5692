/*
 * Creates and tears down the databases the tests run on: a file in a temporary folder on SQLite,
 * or a database of its own on the PostgreSQL server that MZ_TEST_POSTGRESQL names. One shared
 * administrative connection creates and drops those server databases. TestDatabase pins the clock,
 * opens the database as the program's Db and migrates it, and its destructor undoes these steps in
 * reverse order. The free helpers act on whatever Db has open and choose PostgreSQL or SQLite
 * syntax by its dialect.
 */
#include "support/testdb.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/migrations.h"
#include "data/server.h"
#include "session/workstation.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <atomic>

namespace mz::test {

namespace {

const QString kAdmin = QStringLiteral("mz-test-admin");

// Either failure, a bad address or an unreachable server, stops the whole test run through qFatal.
// Notices below warning, such as those "drop database if exists" gives, are silenced on the
// connection.
QSqlDatabase connectToServer(const QString &name, const QString &url)
{
    ServerAddress a;
    QString error;
    if (!ServerAddress::parse(url, &a, &error))
        qFatal("MZ_TEST_POSTGRESQL: %s", qPrintable(error));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    a.applyTo(db);
    if (!db.open())
        qFatal("cannot reach the test server %s: %s", qPrintable(url), qPrintable(db.lastError().text()));
    QSqlQuery(db).exec(QStringLiteral("set client_min_messages = warning"));
    return db;
}

QSqlDatabase adminConnection()
{
    // The administrative connection is opened on first use and looked up by name after that, so
    // every administer() call shares it.
    if (QSqlDatabase::contains(kAdmin))
        return QSqlDatabase::database(kAdmin);
    return connectToServer(kAdmin, testServer());
}

} // namespace

QString testServer() { return qEnvironmentVariable("MZ_TEST_POSTGRESQL"); }

void refuseChanges(const QString &table, const QString &operation, const QString &message)
{
    // Single quotes are doubled because the message lands inside an SQL string literal; for
    // example, it's becomes it''s.
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // PostgreSQL needs a trigger function that raises, while SQLite needs a trigger body that
    // calls raise(abort). Both are named after the table, so allowChanges can find and drop them,
    // and a table can carry only one refusal at a time.
    if (Db::dialect().isPostgres()) {
        Db::run(QStringLiteral("create function mz_refuse_%1() returns trigger language plpgsql as "
                               "$$ begin raise exception '%2'; end $$")
                    .arg(table, quoted));
        Db::run(QStringLiteral("create trigger mz_refuse_%1 before %2 on %1 for each row "
                               "execute function mz_refuse_%1()")
                    .arg(table, operation));
    } else {
        Db::run(QStringLiteral("create trigger mz_refuse_%1 before %2 on %1 begin "
                               "select raise(abort, '%3'); end")
                    .arg(table, operation, quoted));
    }
}

void allowChanges(const QString &table)
{
    if (Db::dialect().isPostgres()) {
        Db::run(QStringLiteral("drop trigger mz_refuse_%1 on %1").arg(table));
        Db::run(QStringLiteral("drop function mz_refuse_%1()").arg(table));
    } else {
        Db::run(QStringLiteral("drop trigger mz_refuse_%1").arg(table));
    }
}

QString queryPlan(const QString &statement)
{
    const bool postgres = Db::dialect().isPostgres();
    QSqlQuery q(Db::connection());
    // Sequential scans are switched off only for this explain and reset after it, on the same
    // connection.
    if (postgres)
        q.exec(QStringLiteral("set enable_seqscan = off"));
    QStringList lines;
    if (q.exec((postgres ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) + statement)) {
        while (q.next())
            lines << q.value(postgres ? 0 : 3).toString();
    } else {
        // A statement the engine refuses gives its error text in place of a plan.
        lines << q.lastError().text();
    }
    if (postgres)
        q.exec(QStringLiteral("reset enable_seqscan"));
    return lines.join(QLatin1Char('\n'));
}

bool ServerDatabase::administer(const QString &statement)
{
    QSqlQuery q(adminConnection());
    if (!q.exec(statement)) {
        qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

ServerDatabase::ServerDatabase()
{
    static std::atomic<int> serial{0};
    // The process id and a serial count keep names apart between test programs running at once and
    // between databases in one program; for example, the second one in process 4242 is mzt_4242_2.
    m_name = QStringLiteral("mzt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    // template0 is used because it allows choosing the encoding, here UTF8.
    if (!administer(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(m_name)))
        qFatal("cannot create the test database %s", qPrintable(m_name));
    ServerAddress a;
    ServerAddress::parse(testServer(), &a, nullptr);
    a.database = m_name;
    m_url = a.url();
}

ServerDatabase::~ServerDatabase()
{
    // "with (force)" ends any sessions still connected to the database, such as a leftover second
    // connection.
    administer(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
}

EmptyDatabase::EmptyDatabase()
{
    if (onPostgres()) {
        m_server = std::make_unique<ServerDatabase>();
        m_target = m_server->url();
    } else {
        m_target = m_dir.filePath(QStringLiteral("mzdb.mdb"));
    }
}

EmptyDatabase::~EmptyDatabase() = default;

TestDatabase::TestDatabase(const QDateTime &moment)
{
    // The clock is pinned first, so the moment is already in place when Db::open and migrate run.
    Clock::set(moment);
    if (onPostgres()) {
        m_server = std::make_unique<ServerDatabase>();
        m_path = m_server->url();
    } else {
        m_path = m_dir.filePath(QStringLiteral("mzdb.mdb"));
    }
    Db::open(m_path);
    migrate();
}

QSqlDatabase TestDatabase::connectAgain(const QString &name) const
{
    // A server database is present only on PostgreSQL, and there m_path holds its address.
    if (m_server)
        return connectToServer(name, m_path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_path);
    db.open();
    return db;
}

TestDatabase::~TestDatabase()
{
    // The workstation's hold goes with the connection, as at the program's end.
    workstation::release();
    // The program's connection closes before the server database is dropped, and the clock returns
    // to normal last. The temporary folder, with any SQLite file in it, is removed afterwards
    // along with the members.
    Db::close();
    m_server.reset();
    Clock::reset();
}

} // namespace mz::test
