#pragma once

#include <QString>
#include <stdexcept>

namespace mz {

// An error the user can be shown: the message is already in the words the
// screen should display.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// What kind of failure the database reported, where a screen says more
// than the database's own text: another program holds the lock (Busy),
// the disk or the database's size limit is reached (Full), the engine
// ended the transaction because it collided with another one and it may
// simply run again (Conflict: a serialization failure or a deadlock), the
// database's user lacks a right it needs (Denied), a row would repeat a
// value a unique index keeps single (Duplicate: a document number another
// workstation took a moment earlier, a material code already in use).
enum class DbFault { Other, Busy, Full, Conflict, Denied, Duplicate };

// A failure reported by the database; the message is the database's own text.
class DbError : public Error {
public:
    DbError(const QString &message, const QString &statement = {}, DbFault fault = DbFault::Other)
        : Error(message), m_statement(statement), m_fault(fault) {}
    const QString &statement() const noexcept { return m_statement; }
    DbFault fault() const noexcept { return m_fault; }

private:
    QString m_statement;
    DbFault m_fault;
};

} // namespace mz
