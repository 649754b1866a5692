#include "support/benchdb.h"

#include "data/database.h"
#include "data/materialcodes.h"
#include "data/migrations.h"
#include "data/server.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace mz::bench {

namespace {

const QString kAdmin = QStringLiteral("mz-bench-admin");

// Runs a statement on the bench server's own database (create or drop a
// database there).
bool administer(const QString &statement)
{
    if (!QSqlDatabase::contains(kAdmin)) {
        ServerAddress a;
        QString error;
        if (!ServerAddress::parse(benchServer(), &a, &error))
            qFatal("MZ_BENCH_POSTGRESQL: %s", qPrintable(error));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdmin);
        a.applyTo(db);
        if (!db.open())
            qFatal("cannot reach the bench server %s: %s", qPrintable(benchServer()),
                   qPrintable(db.lastError().text()));
        QSqlQuery(db).exec(QStringLiteral("set client_min_messages = warning"));
    }
    QSqlQuery q(QSqlDatabase::database(kAdmin));
    if (!q.exec(statement)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

} // namespace

QString benchServer() { return qEnvironmentVariable("MZ_BENCH_POSTGRESQL"); }

QList<Engine> engines()
{
    if (benchServer().isEmpty())
        return {Engine::Sqlite};
    return {Engine::Sqlite, Engine::Postgres};
}

const char *engineName(Engine engine) { return engine == Engine::Postgres ? "postgresql" : "sqlite"; }

struct Shops::Private {
    std::function<void()> fill;
    QTemporaryDir dir;
    QString sqlite;       // the file, once built
    QString serverName;   // the server's database, once created
    QString server;       // its address
    bool serverBuilt = false;
    Engine open = Engine::Sqlite;
    bool isOpen = false;
};

Shops::Shops(std::function<void()> fill) : d(std::make_unique<Private>())
{
    d->fill = std::move(fill);
}

// The database's own state may be gone by now (static objects end in
// any order): main() calls finish().
Shops::~Shops() = default;

void Shops::finish()
{
    Db::close();
    d->isOpen = false;
    if (!d->serverName.isEmpty())
        administer(QStringLiteral("drop database if exists %1 with (force)").arg(d->serverName));
    d->serverName.clear();
    d->server.clear();
    if (QSqlDatabase::contains(kAdmin)) {
        QSqlDatabase::database(kAdmin).close();
        QSqlDatabase::removeDatabase(kAdmin);
    }
}

QString Shops::use(Engine engine)
{
    QString &target = engine == Engine::Postgres ? d->server : d->sqlite;
    if (d->isOpen && d->open == engine)
        return target;
    bool build = false;
    if (target.isEmpty()) {
        build = true;
        if (engine == Engine::Postgres) {
            d->serverName = QStringLiteral("mzbench_%1").arg(QCoreApplication::applicationPid());
            administer(QStringLiteral("drop database if exists %1").arg(d->serverName));
            if (!administer(QStringLiteral("create database %1 template template0 encoding 'UTF8'")
                                .arg(d->serverName)))
                qFatal("cannot create the bench database %s", qPrintable(d->serverName));
            ServerAddress a;
            ServerAddress::parse(benchServer(), &a, nullptr);
            a.database = d->serverName;
            target = a.url();
        } else {
            target = d->dir.filePath(QStringLiteral("mzdb.mdb"));
        }
    }
    Db::open(target);
    migrate();
    materialcodes::makeUnique();
    d->open = engine;
    d->isOpen = true;
    if (build) {
        d->fill();
        // Fresh statistics, as the server has them once autovacuum has
        // been by (SQLite plans without any, as the shop's file does).
        if (engine == Engine::Postgres)
            Db::run(QStringLiteral("vacuum analyze"));
    }
    return target;
}

} // namespace mz::bench
