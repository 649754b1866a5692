#pragma once

#include "data/error.h"

#include <QString>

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
    // The kind of a failure from the engine's own error code (SQLite's
    // result code, PostgreSQL's SQLSTATE).
    virtual DbFault fault(const QString &nativeCode) const = 0;

    static const Dialect &sqlite();
    static const Dialect &postgres();
};

// The kind of failure an SQLite result code stands for.
DbFault sqliteFault(int resultCode);

} // namespace mz
