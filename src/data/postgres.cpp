/*
 * Explains a failed PostgreSQL connection by asking the server again through libpq, narrowing the
 * reason in stages: a ping that needs no login, then a login to the named database, then logins to
 * the maintenance databases postgres and template1. Each probe builds its libpq keyword arrays
 * with Params from ServerAddress::keywords and holds its connection in a Conn, which finishes it
 * when the scope ends, so no probe leaves a connection open.
 */
#include "data/postgres.h"

#include <libpq-fe.h>

#include <QByteArrayList>

#include <memory>
#include <vector>

namespace mz {

namespace {

// libpq requires PQfinish even for a connection that failed, so every Conn returned by connect is
// released this way whatever its status.
struct ConnDeleter {
    void operator()(PGconn *c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// libpq's keyword and value arrays for `address`, kept alive by `store`.
struct Params {
    QList<QPair<QByteArray, QByteArray>> store;
    std::vector<const char *> keys, values;
    // The pointers are taken from this object's own copy in `store`, so they stay valid as long as
    // the Params lives; the trailing nullptr in both arrays is the terminator libpq expects.
    explicit Params(const QList<QPair<QByteArray, QByteArray>> &pairs) : store(pairs)
    {
        for (const auto &[k, v] : store) {
            keys.push_back(k.constData());
            values.push_back(v.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
    }
};

// An empty `database` keeps the address's own database; expand_dbname 0 makes libpq take the
// dbname value as a plain name, never as a connection string.
Conn connect(const ServerAddress &address, const QString &database = {})
{
    const Params p(address.keywords(database));
    return Conn(PQconnectdbParams(p.keys.data(), p.values.data(), 0));
}

} // namespace

QString postgresConnectFailure(const ServerAddress &address, const QString &driverText)
{
    const QString what = QStringLiteral("无法连接%1：").arg(address.description());
    {
        const Params p(address.keywords());
        // The ping tells apart no answer, a server refusing connections for now, and settings
        // libpq cannot use, all without credentials; only PQPING_OK goes on to the login probes.
        switch (PQpingParams(p.keys.data(), p.values.data(), 0)) {
        case PQPING_NO_RESPONSE:
            return what + QStringLiteral("服务器 %1 没有响应。请检查服务器的地址和端口，以及服务器是否已经启动。")
                              .arg(address.server());
        case PQPING_REJECT:
            return what + QStringLiteral("服务器正在启动或关闭，暂时不接受连接，请稍后再试。");
        case PQPING_NO_ATTEMPT:
            return what + QStringLiteral("连接设置不对。") + driverText;
        case PQPING_OK:
            break;
        }
    }
    const Conn named = connect(address);
    if (PQstatus(named.get()) == CONNECTION_OK)
        return what + driverText; // it works now: say what the driver saw
    // With no user in the address, the name shown is the one libpq chose for the attempt.
    if (PQconnectionNeedsPassword(named.get())) {
        return what + QStringLiteral("服务器要求密码。请在环境变量 PGPASSWORD 或文件 ~/.pgpass 中提供用户 %1 的密码。")
                          .arg(address.user.isEmpty() ? QString::fromUtf8(PQuser(named.get())) : address.user);
    }
    // The user and the password are right when the server's own database
    // lets them in: then the named database is what is wrong.
    for (const char *maintenance : {"postgres", "template1"}) {
        const Conn other = connect(address, QString::fromLatin1(maintenance));
        if (PQstatus(other.get()) != CONNECTION_OK)
            continue;
        const QByteArray name = address.database.toUtf8();
        const char *values[] = {name.constData()};
        // The name goes in as parameter $1, so it is never spliced into the SQL text; a failed
        // query counts as "no such database".
        PGresult *r = PQexecParams(other.get(), "select 1 from pg_database where datname = $1", 1,
                                   nullptr, values, nullptr, nullptr, 0);
        const bool exists = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
        PQclear(r);
        if (!exists)
            return what + QStringLiteral("服务器上没有数据库 %1。").arg(address.database);
        return what + QStringLiteral("用户 %1 没有使用数据库 %2 的权限。")
                          .arg(QString::fromUtf8(PQuser(other.get())), address.database);
    }
    // Reached when neither maintenance database admits the user: if a password was sent it is the
    // wrong one, otherwise the server refuses this user.
    if (PQconnectionUsedPassword(named.get()))
        return what + QStringLiteral("用户名或密码不对。");
    return what + QStringLiteral("服务器不接受这个用户的连接。") + driverText;
}

} // namespace mz
