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

// A failure reported by the database; the message is the database's own text.
class DbError : public Error {
public:
    DbError(const QString &message, const QString &statement = {})
        : Error(message), m_statement(statement) {}
    const QString &statement() const noexcept { return m_statement; }

private:
    QString m_statement;
};

} // namespace mz
