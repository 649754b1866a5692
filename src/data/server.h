#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

namespace mz {

// A PostgreSQL database named as postgresql://USER@HOST:PORT/DBNAME
// (libpq's own form; `postgres://` too). The password is never part of
// it: libpq takes it from PGPASSWORD or ~/.pgpass. Extra libpq settings
// may follow as ?key=value&... (sslmode, connect_timeout, host for a
// socket folder).
struct ServerAddress {
    QString user;     // empty: libpq's default (PGUSER, else the login name)
    QString host;     // empty: libpq's default (PGHOST, else the local socket)
    int port = -1;    // -1: libpq's default (PGPORT, else 5432)
    QString database;
    QList<QPair<QString, QString>> options;

    // Parses `text`; on failure returns false with the reason in Chinese.
    static bool parse(const QString &text, ServerAddress *address, QString *error);
    // True for text that names a server rather than a file.
    static bool isServerAddress(const QString &text);

    // The same address again, without any password.
    QString url() const;
    // How messages name it: "数据库服务器 localhost:5432 上的数据库 shop".
    QString description() const;
    // host:port as a message shows it.
    QString server() const;
    // libpq's keyword/value pairs for this address, `database` replacing
    // the database's name when given.
    QList<QPair<QByteArray, QByteArray>> keywords(const QString &database = {}) const;
    // Points a QPSQL connection at this address (host, port, user,
    // database and the extra libpq settings), ready to open.
    void applyTo(QSqlDatabase &db) const;
};

} // namespace mz
