#pragma once

#include "data/error.h"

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
// in SQL is written once, portably.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual QString name() const = 0;
    // Declaration of a column of the given type (text compares without
    // regard to letter case on every engine).
    virtual QString columnType(ColumnType type) const = 0;
    // Declaration of the surrogate key column `id`.
    virtual QString surrogateKey() const = 0;
    // Starts a transaction that takes the write lock at once, so two
    // writers wait for each other instead of failing half-way.
    virtual QString beginWrite() const = 0;
    // The case-insensitive LIKE operator.
    virtual QString like() const = 0;
    // True and false as literals.
    virtual QString boolLiteral(bool value) const = 0;
    // The statements that build an index serving substring searches
    // ("like '%x%'") over `columns` of `table` and keep it in step with the
    // table's rows.
    virtual QStringList createSubstringIndex(const QString &table,
                                             const QStringList &columns) const = 0;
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

} // namespace mz
