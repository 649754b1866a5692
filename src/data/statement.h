#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>

namespace mz {

// One prepared statement of the program's connection; Sql runs its text
// through one of these. On SQLite it talks to the engine directly, since
// the generic driver layer costs more than the lookups themselves; on
// other engines it goes through QSqlQuery.
class Statement {
public:
    virtual ~Statement() = default;

    // Binds a value to a placeholder named with its colon (":bh").
    virtual void bind(const QString &placeholder, const QVariant &value) = 0;
    virtual void exec() = 0;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
    virtual int indexOf(const QString &field) const = 0; // -1 when absent
    virtual QSqlRecord record() const = 0;
    virtual int rowsAffected() const = 0;
    virtual QVariant lastInsertId() const = 0;
    // Ends the current run and forgets the bound values, ready for reuse.
    virtual void reset() = 0;
    // The connection is closing: let go of the engine's resources.
    virtual void detach() = 0;

    // Throws DbError when the text cannot be prepared.
    static std::unique_ptr<Statement> prepare(const QSqlDatabase &db, const QString &text);
};

} // namespace mz
