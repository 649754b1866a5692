#pragma once

#include "data/error.h"

#include <QSqlError>
#include <QString>
#include <QStringList>

namespace mz {

enum class ColumnType {
    Text,       // text(n) or text
    Double,
    Long,
    Currency,
    Decimal,
    Number,
    AutoNumber,
    Date,       // stored as "yyyy-MM-dd"
    DateTime,   // stored as "yyyy-MM-dd HH:mm:ss"
    Time,       // stored as "HH:mm:ss"
    Bool,
    Picture,
};

// Where SQLite and PostgreSQL differ. Everything else the program says
// in SQL is written once, portably; no screen or logic file asks which
// engine it runs on.
//
// Placeholders are the same on both: statements name them `:bh`, and Qt
// numbers them for PostgreSQL ($1, $2 ...) as it prepares the statement.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual QString name() const = 0;
    virtual bool isPostgres() const = 0;

    // Declaration of a column of the given type (text compares without
    // regard to ASCII letter case on every engine, as the shop expects).
    virtual QString columnType(ColumnType type) const = 0;
    // Declaration of the surrogate key column `id`.
    virtual QString surrogateKey() const = 0;
    // What the schema needs before its first table (PostgreSQL's
    // extension for case-insensitive text).
    virtual QStringList schemaPreamble() const = 0;

    // Starts a write transaction that behaves as if it ran alone, so a
    // check and the write that depends on it (points left, the last
    // administrator, a code already there) cannot be split by another
    // workstation's change. SQLite takes the write lock at once: writers
    // wait for each other. PostgreSQL runs it serializable: the engine ends
    // one of two transactions that would not give the result of some
    // order of running them one at a time (DbFault::Conflict), and
    // atomically() runs that one again.
    virtual QString beginWrite() const = 0;
    // The statement that, run right after beginWrite() and before the
    // transaction reads anything, gives it its turn among the write
    // transactions of the program: beside the others (`alone` false), or
    // after those running now and before any that start later (`alone`
    // true), so that a unit of work run again after a collision cannot
    // collide again. It waits at most the busy timeout. Empty where every
    // write transaction runs alone anyway (SQLite).
    virtual QString writeTurn(bool alone) const = 0;
    // Added to a select of a row inside a write transaction: the row
    // stays locked until the transaction ends, so a second writer reading
    // it waits for the first. (SQLite's write transaction already holds
    // the whole database.)
    virtual QString lockRows() const = 0;
    // The case-insensitive LIKE operator.
    virtual QString like() const = 0;
    // The condition "`column` holds the text bound to `parameter`
    // anywhere", the parameter being bound as "%" + text + "%", written so
    // that the substring index (createSubstringIndex) serves it where the
    // engine uses it for LIKE by itself.
    virtual QString contains(const QString &column, const QString &parameter) const = 0;
    // Inserts a row, or updates the row whose `keys` match (they need a
    // unique index). Parameters are named after the columns' positions:
    // :v0, :v1 ... in the order of `columns`, keys first.
    virtual QString upsert(const QString &table, const QStringList &keys,
                           const QStringList &columns) const = 0;
    // The statement reading the id the last insert of this connection
    // assigned; empty where the driver reports it by itself.
    virtual QString lastInsertId() const = 0;
    // After rows were copied in with their ids, lets the table's key go
    // on above the highest one; empty where the engine does so itself.
    virtual QString resetKey(const QString &table) const = 0;
    // The tables of the database (the program's schema), one name a row.
    virtual QString tables() const = 0;
    // The columns of table :t, one name a row, in their order.
    virtual QString columns() const = 0;
    // The indexes of table :t, one name a row.
    virtual QString indexes() const = 0;
    // Every table's columns in one statement: the table's name and the
    // column's name a row.
    virtual QString everyColumn() const = 0;

    // True and false as literals.
    virtual QString boolLiteral(bool value) const = 0;
    // The statements that build an index serving substring searches
    // ("like '%x%'") over `columns` of `table` and keep it in step with the
    // table's rows.
    virtual QStringList createSubstringIndex(const QString &table,
                                             const QStringList &columns) const = 0;
    // The statements that build indexes serving the substring condition
    // (contains()) on each of `columns` of `table`, so that a search where
    // any one of them may match is served as a whole; none where that
    // condition reads every row on any index (SQLite's LIKE with a leading
    // wildcard).
    virtual QStringList createSearchIndex(const QString &table, const QStringList &columns) const = 0;
    // A condition narrowing `table` to the rows that may hold `text` in one
    // of the indexed columns, through the index, to be added to the plain
    // LIKE conditions (which keep the result exactly theirs); its parameter
    // is `param`, to be bound to *value. Empty when the LIKE conditions are
    // best left alone (the index cannot serve the text, or the engine uses
    // it for LIKE by itself).
    virtual QString substringCandidates(const QString &table, const QString &text,
                                        const QString &param, QString *value) const = 0;
    // The kind of a failure from the engine's own error code (SQLite's
    // result code, PostgreSQL's SQLSTATE).
    virtual DbFault fault(const QString &nativeCode) const = 0;

    static const Dialect &sqlite();
    static const Dialect &postgres();
};

// The kind of failure an SQLite result code stands for.
DbFault sqliteFault(int resultCode);

// The database's own words for a failure, as a message shows them: the
// primary message alone (PostgreSQL adds its severity, the statement's
// text with a pointer and the SQLSTATE).
QString databaseText(const QSqlError &error);

} // namespace mz
