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
    // does not exist. Throws DbError with the database's text when the file
    // cannot be used (not a database, locked, unreadable).
    static void openSqlite(const QString &path, const Options &options);
    static void openSqlite(const QString &path) { openSqlite(path, Options{}); }
    static void close();

    static bool isOpen();
    static QSqlDatabase connection();
    static const Dialect &dialect();
    static QString path();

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
