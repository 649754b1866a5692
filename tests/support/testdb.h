#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace mz::test {

// The tests run on SQLite files, or on PostgreSQL when the environment
// variable MZ_TEST_POSTGRESQL names a server: postgresql://USER@HOST:PORT/DB,
// a database there that USER may create databases from (the password from
// PGPASSWORD or ~/.pgpass). `./mz test` runs the suite both ways.
QString testServer();
inline bool onPostgres() { return !testServer().isEmpty(); }

// The engine's plan for `statement` (a select with literal values) on the
// open database, in the engine's words; on PostgreSQL with sequential
// scans discouraged, so that a small table shows whether an index serves.
QString queryPlan(const QString &statement);

// Makes the open database refuse every `operation` ("insert", "update",
// "delete") on `table` with `message`, as a full disk or a broken
// constraint would, until allowChanges(table).
void refuseChanges(const QString &table, const QString &operation, const QString &message);
void allowChanges(const QString &table);

// A database of its own on the test server, created empty and dropped
// (with whatever is connected to it) when this goes out of scope.
class ServerDatabase {
public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QString name() const { return m_name; }
    // Its postgresql:// address, for Db::open or the program's --database.
    QString url() const { return m_url; }

    // Runs a statement on the test server's own database (create or drop
    // a database, a role ...); false (with a warning) on an error.
    static bool administer(const QString &statement);

private:
    QString m_name;
    QString m_url;
};

// An empty database on the engine under test, without the program's
// schema: a file name in a temporary folder, or a database of its own on
// the test server. Nothing is opened.
class EmptyDatabase {
public:
    EmptyDatabase();
    ~EmptyDatabase();
    EmptyDatabase(const EmptyDatabase &) = delete;
    EmptyDatabase &operator=(const EmptyDatabase &) = delete;
    // What Db::open and the program's --database take.
    QString target() const { return m_target; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServerDatabase> m_server;
    QString m_target;
};

// A fresh database with the program's schema, the clock pinned to a known
// moment; all undone when it goes out of scope. On SQLite a file in a
// temporary folder; on PostgreSQL a database of its own on the test server.
class TestDatabase {
public:
    static QDateTime defaultMoment() { return QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0)); }

    explicit TestDatabase(const QDateTime &moment = defaultMoment());
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // What Db::open and the program's --database take: the file, or the
    // server database's address.
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    // A second connection to the same database, as another copy of the
    // program would hold (QSqlDatabase::removeDatabase(name) when done).
    QSqlDatabase connectAgain(const QString &name) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServerDatabase> m_server;
    QString m_path;
};

} // namespace mz::test
