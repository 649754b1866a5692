#pragma once

#include "data/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace mz {

class Statement;

// The program's one database connection. Every statement of the process
// runs on it, through Sql (statements) and Transaction (atomic changes).
class Db {
public:
    struct Options {
        int busyTimeoutMs = 10000; // how long a writer waits for another copy
    };

    // Opens an SQLite database file, creating it (and its folder) when it
    // does not exist, without writing to it. Throws DbError saying in the
    // user's words what is wrong with the file (not a database, damaged,
    // read-only, locked by another program, folder missing or not
    // writable). migrate() checks that the database is ours and makes it
    // ready for use.
    static void openSqlite(const QString &path, const Options &options);
    static void openSqlite(const QString &path) { openSqlite(path, Options{}); }
    // Opens a PostgreSQL database named by a postgresql:// address (see
    // ServerAddress). Throws DbError naming the server and saying why it
    // cannot be used (no answer, password wanted or wrong, no such
    // database, no driver).
    static void openPostgres(const QString &address, const Options &options);
    // A postgresql:// address opens that server's database; anything else
    // is an SQLite file.
    static void open(const QString &target, const Options &options);
    static void open(const QString &target) { open(target, Options{}); }
    static void close();

    static bool isOpen();
    // True while a Transaction is open on the connection.
    static bool inTransaction();
    static QSqlDatabase connection();
    static const Dialect &dialect();
    // The file, or the server's address (without a password).
    static QString path();
    // The database as a message names it ("数据库文件 /path/mzdb.mdb").
    static QString description();

    // Makes an open database ready for writing (SQLite's write-ahead
    // journal, so other copies read while one writes). Changes the file:
    // only for a database known to be ours.
    static void prepareForWriting();

    // The tables of the open database, and the columns of one, as the
    // engine names them (PostgreSQL folds unquoted names to lower case).
    static QStringList tableNames();
    static QStringList columnNames(const QString &table);

    // Runs a statement that has no parameters and no result (pragmas,
    // transaction control, schema changes). Throws DbError.
    static void run(const QString &statement);

    // What a connection that was lost and opened again needs before the
    // program goes on with it, beyond the connection's own settings (this
    // workstation's hold on the database, say). Kept for the life of the
    // process; run in the order added, by reconnected().
    static void onReconnect(std::function<void()> work);
    static void reconnected();

private:
    friend class Sql;
    friend class Transaction;
    // Prepared statements are kept and reused by their text.
    // Prepared statements are kept by their text and lent out one user at
    // a time; closing the connection lets go of all of them, lent or not.
    static Statement *takeStatement(const QString &text);
    static void returnStatement(const QString &text, Statement *statement);
    static int &transactionDepth();
};

} // namespace mz
