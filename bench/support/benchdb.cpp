#include "support/benchdb.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/migrations.h"
#include "data/server.h"
#include "data/sql.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace mz::bench {

namespace {

const QString kAdmin = QStringLiteral("mz-bench-admin");

QSqlDatabase adminConnection()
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
    return QSqlDatabase::database(kAdmin);
}

// Runs a statement on the bench server's own database (create or drop a
// database there).
bool administer(const QString &statement)
{
    QSqlQuery q(adminConnection());
    if (!q.exec(statement)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool serverHas(const QString &database)
{
    QSqlQuery q(adminConnection());
    q.prepare(QStringLiteral("select 1 from pg_database where datname = :n"));
    q.bindValue(QStringLiteral(":n"), database);
    return q.exec() && q.next();
}

QString serverAddress(const QString &database)
{
    ServerAddress a;
    ServerAddress::parse(benchServer(), &a, nullptr);
    a.database = database;
    return a.url();
}

QString cacheFolder()
{
    QString folder = qEnvironmentVariable("MZ_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../shop-cache");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// The schema a new database gets, in short: the text of every table, index
// and trigger of a freshly migrated SQLite file. (Opens and closes the
// program's connection: called before a shop is opened.)
const QString &schemaKey()
{
    static const QString key = [] {
        QTemporaryDir dir;
        Db::open(dir.filePath(QStringLiteral("schema.mdb")));
        migrate();
        QCryptographicHash h(QCryptographicHash::Sha1);
        Sql q(QStringLiteral("select type, name, coalesce(sql, '') from sqlite_master order by type, name"));
        q.exec();
        while (q.next())
            h.addData((q.value(0).toString() + q.value(1).toString() + q.value(2).toString()).toUtf8());
        h.addData(QByteArray::number(schemaVersion()));
        Db::close();
        return QString::fromLatin1(h.result().toHex().left(12));
    }();
    return key;
}

void say(const char *what, const QString &where, const QElapsedTimer &timer)
{
    std::fprintf(stderr, "bench: %s %s in %.1f s\n", what, qPrintable(where), double(timer.elapsed()) / 1000.0);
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
    std::optional<shopgen::Size> size;
    quint64 seed = 0;
    QTemporaryDir dir;
    QString sqlite;     // the file, once made
    QString serverName; // the server's database, once created
    QString server;     // its address
    Engine open = Engine::Sqlite;

    QString name() const { return QStringLiteral("%1_%2").arg(shopgen::fingerprint(*size, seed), schemaKey()); }

    // The generated shop's file in the cache, made first when missing.
    QString cachedFile() const
    {
        const QString path = QStringLiteral("%1/shop-%2.mdb").arg(cacheFolder(), name());
        if (QFile::exists(path))
            return path;
        const QString part = path + QStringLiteral(".part");
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
        QElapsedTimer timer;
        timer.start();
        Db::open(part);
        migrate();
        shopgen::generate(*size, seed);
        Db::close();
        if (!QFile::rename(part, path))
            qFatal("cannot keep the shop %s", qPrintable(path));
        say("made the shop", path, timer);
        return path;
    }

    // The generated shop's database on the server, made first when missing.
    QString cachedDatabase() const
    {
        const QString database = QStringLiteral("mzshop_%1").arg(name());
        if (serverHas(database))
            return database;
        const QString part = database + QStringLiteral("_part");
        administer(QStringLiteral("drop database if exists %1 with (force)").arg(part));
        if (!administer(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(part)))
            qFatal("cannot create the bench database %s", qPrintable(part));
        QElapsedTimer timer;
        timer.start();
        Db::open(serverAddress(part));
        migrate();
        shopgen::generate(*size, seed);
        Db::run(QStringLiteral("vacuum analyze"));
        Db::close();
        if (!administer(QStringLiteral("alter database %1 rename to %2").arg(part, database)))
            qFatal("cannot keep the shop %s", qPrintable(database));
        say("made the shop", database, timer);
        return database;
    }
};

namespace {
// The Shops whose database the program's connection holds.
const Shops *g_open = nullptr;
} // namespace

Shops::Shops(std::function<void()> fill) : d(std::make_unique<Private>())
{
    d->fill = std::move(fill);
}

Shops::Shops(const shopgen::Size &size, quint64 seed) : d(std::make_unique<Private>())
{
    d->size = size;
    d->seed = seed;
}

// The database's own state may be gone by now (static objects end in
// any order): main() calls finish().
Shops::~Shops() = default;

const shopgen::Size *Shops::size() const { return d->size ? &*d->size : nullptr; }

void Shops::finish()
{
    if (g_open == this) {
        Db::close();
        g_open = nullptr;
    }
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
    if (g_open == this && d->open == engine && Db::isOpen())
        return target;
    if (d->size)
        schemaKey(); // before any shop is open: it needs the connection
    bool fill = false;
    if (target.isEmpty()) {
        Db::close();
        g_open = nullptr;
        QElapsedTimer timer;
        timer.start();
        if (engine == Engine::Postgres) {
            static int serial = 0;
            d->serverName = QStringLiteral("mzbench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
            administer(QStringLiteral("drop database if exists %1").arg(d->serverName));
            const QString from = d->size ? d->cachedDatabase() : QStringLiteral("template0");
            if (!administer(QStringLiteral("create database %1 template %2 encoding 'UTF8'").arg(d->serverName, from)))
                qFatal("cannot create the bench database %s", qPrintable(d->serverName));
            // The copy went through the server's journal: written out now,
            // not while the first benchmark on it is timed. (A user without
            // the right to ask for it only gets a warning.)
            administer(QStringLiteral("checkpoint"));
            target = serverAddress(d->serverName);
        } else {
            target = d->dir.filePath(QStringLiteral("mzdb.mdb"));
            if (d->size && !QFile::copy(d->cachedFile(), target))
                qFatal("cannot copy the shop to %s", qPrintable(target));
        }
        if (d->size)
            say("opened the shop", target, timer);
        fill = !d->size;
    }
    Db::open(target);
    migrate();
    g_open = this;
    d->open = engine;
    if (d->size)
        Clock::set(QDateTime(d->size->lastDay, QTime(17, 0)));
    if (fill) {
        d->fill();
        // Fresh statistics, as the server has them once autovacuum has
        // been by (SQLite plans without any, as the shop's file does).
        if (engine == Engine::Postgres)
            Db::run(QStringLiteral("vacuum analyze"));
    }
    return target;
}

} // namespace mz::bench
