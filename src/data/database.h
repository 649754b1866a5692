#pragma once

#include "data/dialect.h"

#include <QSqlDatabase>
#include <QString>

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
    static void close();

    static bool isOpen();
    static QSqlDatabase connection();
    static const Dialect &dialect();
    static QString path();
    // The database as a message names it ("数据库文件 /path/mzdb.mdb").
    static QString description();

    // Makes an open database ready for writing (SQLite's write-ahead
    // journal, so other copies read while one writes). Changes the file:
    // only for a database known to be ours.
    static void prepareForWriting();

    // Runs a statement that has no parameters and no result (pragmas,
    // transaction control, schema changes). Throws DbError.
    static void run(const QString &statement);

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
