/*
 * Statement::prepare gives a SqliteStatement when the connection is QSQLITE and exposes its raw
 * sqlite3* handle; otherwise it gives a QtStatement over QSqlQuery. Both turn every failure into
 * DbError carrying the engine's message, the statement text and a fault kind, taken from
 * Dialect::fault or sqliteFault. Dates and times are bound as text through the fmt helpers on both
 * paths. A caller binds, runs exec, reads with next and value, calls reset before running again,
 * and calls detach when the connection closes.
 */
#include "data/statement.h"

#include "data/dialect.h"
#include "data/error.h"
#include "data/format.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTime>

#include <sqlite3.h>

#include <vector>

namespace mz {

namespace {

QString errorText(const QSqlError &error) { return databaseText(error); }

// A PostgreSQL driver selects the postgres dialect; any other driver, or none, selects SQLite's.
const Dialect &dialectOf(const QSqlDriver *driver)
{
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL ? Dialect::postgres() : Dialect::sqlite();
}

DbError queryError(const QSqlQuery &query, const QString &text)
{
    const QSqlError error = query.lastError();
    // The fault kind comes from the engine's native error code, read through the dialect matching
    // the query's driver.
    return DbError(errorText(error), text, dialectOf(query.driver()).fault(error.nativeErrorCode()));
}

// Dates and times go in as the text every table holds, as on SQLite
// (the driver would write its own ISO forms).
QVariant storedForm(const QVariant &value)
{
    // A null value stays null, so the column receives NULL rather than empty text.
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return fmt::dateText(value.toDate());
    case QMetaType::QTime:
        return fmt::timeText(value.toTime());
    case QMetaType::QDateTime:
        return fmt::dateTimeText(value.toDateTime());
    default:
        return value;
    }
}

// True when `text` names a parameter (":bh") outside quotes; "::" is a
// cast, not a parameter.
bool hasPlaceholder(const QString &text)
{
    // Holds the quote character currently open, or null outside quotes. A doubled quote such as
    // 'it''s' closes and reopens, so it still reads as quoted.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(':') && i + 1 < text.size()
                   && (i == 0 || text[i - 1] != QLatin1Char(':'))) {
            const QChar n = text[i + 1];
            if ((n.isLetter() && n.unicode() < 128) || n == QLatin1Char('_'))
                return true;
        }
    }
    return false;
}

class QtStatement final : public Statement {
public:
    // m_prepared is decided once from the text; unprepared statements keep their text so exec can
    // run it each time.
    QtStatement(const QSqlDatabase &db, const QString &text)
        : m_db(db), m_query(db), m_text(text), m_prepared(hasPlaceholder(text))
    {
        // Not forward-only: Qt reads a forward-only PostgreSQL result row
        // by row off the connection, and then no second statement may run
        // until it is read to the end, while the program keeps a list's
        // statement open as it looks up other things.
        m_query.setForwardOnly(false);
        // PostgreSQL prepares only queries and changes of rows: a statement
        // without parameters (a schema change, a lock, a setting) runs as
        // it is.
        if (m_prepared && !m_query.prepare(text))
            throw queryError(m_query, text);
    }
    void bind(const QString &placeholder, const QVariant &value) override
    {
        m_query.bindValue(placeholder, storedForm(value));
    }
    void exec() override
    {
        // Prepared statements run with their bound values; the others run their stored text
        // directly.
        if (!(m_prepared ? m_query.exec() : m_query.exec(m_text)))
            throw queryError(m_query, m_text);
    }
    bool next() override
    {
        if (m_query.next())
            return true;
        // A false from QSqlQuery::next means either the end of the rows or a failure; only a
        // recorded error turns it into a throw.
        if (m_query.lastError().isValid())
            throw queryError(m_query, m_text);
        return false;
    }
    QVariant value(int column) const override { return m_query.value(column); }
    int indexOf(const QString &field) const override { return m_query.record().indexOf(field); }
    QSqlRecord record() const override { return m_query.record(); }
    int rowsAffected() const override { return m_query.numRowsAffected(); }
    // When the dialect names a statement for this, it runs on a separate query of the same
    // connection and its first value is returned as a long long; an empty statement falls back to
    // the driver's own id.
    QVariant lastInsertId() const override
    {
        const QString statement = dialectOf(m_db.driver()).lastInsertId();
        if (statement.isEmpty())
            return m_query.lastInsertId();
        QSqlQuery q(m_db);
        if (!q.exec(statement))
            throw queryError(q, statement);
        return q.next() ? QVariant(q.value(0).toLongLong()) : QVariant();
    }
    // Ends the current result so the same query can be bound and run again.
    void reset() override { m_query.finish(); }
    void detach() override
    {
        // Both are replaced with empty objects, so this statement holds no query and no connection
        // afterwards.
        m_query = QSqlQuery();
        m_db = QSqlDatabase();
    }

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QString m_text;
    bool m_prepared;
};

class SqliteStatement final : public Statement {
public:
    // The text is handed over as UTF-8 with its byte length. When prepare fails, the message is
    // read first, before finalize, which accepts a null statement.
    SqliteStatement(sqlite3 *db, const QString &text) : m_db(db), m_text(text)
    {
        const QByteArray utf8 = text.toUtf8();
        const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = errorMessage();
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw DbError(message, text, sqliteFault(rc));
        }
        // Preparing can succeed yet give no statement, for example when the text holds only
        // whitespace or comments.
        if (!m_stmt)
            throw DbError(QStringLiteral("空语句"), text);
        // Column names are read once here; indexOf and record use this list.
        const int columns = sqlite3_column_count(m_stmt);
        m_columns.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            m_columns.push_back(QString::fromUtf16(
                static_cast<const char16_t *>(sqlite3_column_name16(m_stmt, i))));
        }
    }
    ~SqliteStatement() override { detach(); }

    void bind(const QString &placeholder, const QVariant &value) override
    {
        alive();
        const int index = parameterIndex(placeholder);
        int rc = SQLITE_OK;
        // A null value binds NULL whatever its type.
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::Char:
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            // Unsigned 64-bit values may exceed the int64 range, so they go in as doubles together
            // with floating types.
            case QMetaType::ULongLong:
            case QMetaType::ULong:
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since `bytes` is gone when this
                // block ends.
                rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                rc = bindText(index, fmt::dateText(value.toDate()));
                break;
            case QMetaType::QTime:
                rc = bindText(index, fmt::timeText(value.toTime()));
                break;
            case QMetaType::QDateTime:
                rc = bindText(index, fmt::dateTimeText(value.toDateTime()));
                break;
            default:
                rc = bindText(index, value.toString());
                break;
            }
        }
        if (rc != SQLITE_OK)
            throw DbError(errorMessage(), m_text);
    }

    // Steps once. A change without rows completes here and its count is read at once. For a query,
    // the first row is fetched and marked pending so that next() hands it out without stepping.
    // m_pending is cleared first, so a throwing step leaves nothing pending.
    void exec() override
    {
        alive();
        m_pending = false;
        m_hasRow = step();
        m_pending = m_hasRow;
        m_changes = sqlite3_changes(m_db);
    }

    // With two rows: exec fetches row 1 as pending, and next returns it. The second next steps to
    // row 2. The third next steps to done and returns false. Any later next returns false without
    // stepping again.
    bool next() override
    {
        if (!m_stmt)
            return false;
        if (m_pending) {
            m_pending = false;
            return true;
        }
        if (!m_hasRow)
            return false;
        m_hasRow = step();
        return m_hasRow;
    }

    QVariant value(int column) const override
    {
        // No current row, or a column outside the prepared list, gives a null value; a NULL column
        // also reaches the default case.
        if (!m_stmt || !m_hasRow || column < 0 || column >= int(m_columns.size()))
            return {};
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf16(
                static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column)),
                sqlite3_column_bytes16(m_stmt, column) / 2));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                       sqlite3_column_bytes(m_stmt, column)));
        default:
            return {};
        }
    }

    int indexOf(const QString &field) const override
    {
        // Case-insensitive; when two columns share a name, the first one wins.
        for (int i = 0; i < int(m_columns.size()); ++i) {
            if (m_columns[std::size_t(i)].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    QSqlRecord record() const override
    {
        // Only names are filled in; the fields carry no types or values.
        QSqlRecord r;
        for (const QString &name : m_columns)
            r.append(QSqlField(name));
        return r;
    }

    int rowsAffected() const override { return m_changes; }

    QVariant lastInsertId() const override
    {
        // SQLite's last rowid belongs to the whole connection, not to this statement.
        return m_db ? QVariant(qlonglong(sqlite3_last_insert_rowid(m_db))) : QVariant();
    }

    void reset() override
    {
        if (!m_stmt)
            return;
        sqlite3_reset(m_stmt);
        // Bindings go back to NULL, so each run must bind every parameter again, which Sql::exec
        // does. The cached parameter indexes stay valid.
        sqlite3_clear_bindings(m_stmt);
        m_hasRow = m_pending = false;
    }

    void detach() override
    {
        // After this, m_stmt is null, so bind and exec throw "数据库已关闭", next returns false and
        // value returns null.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_db = nullptr;
        m_hasRow = m_pending = false;
    }

private:
    // A reused statement is bound with the same few names every time.
    int parameterIndex(const QString &placeholder)
    {
        // Looks in the short cache first, then asks SQLite. An index of 0 means the text has no
        // such name.
        for (const auto &[name, index] : m_parameters) {
            if (name == placeholder)
                return index;
        }
        const int index = sqlite3_bind_parameter_index(m_stmt, placeholder.toLatin1().constData());
        if (index == 0)
            throw DbError(QStringLiteral("语句中没有参数 %1").arg(placeholder), m_text);
        m_parameters.emplace_back(placeholder, index);
        return index;
    }

    void alive() const
    {
        if (!m_stmt)
            throw DbError(QStringLiteral("数据库已关闭"), m_text);
    }

    int bindText(int index, const QString &text)
    {
        // The size is in bytes: two per UTF-16 unit. SQLITE_TRANSIENT copies the text, since
        // callers pass temporaries.
        return sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }

    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The extended code tells a repeated unique value from other
        // constraints; reset() would replace it.
        const int code = sqlite3_extended_errcode(m_db);
        const QString message = errorMessage();
        // The statement is reset so it can run again after the throw.
        sqlite3_reset(m_stmt);
        throw DbError(message, m_text, sqliteFault(code));
    }

    QString errorMessage() const
    {
        return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(m_db)));
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_text;
    std::vector<QString> m_columns;
    std::vector<std::pair<QString, int>> m_parameters;
    bool m_hasRow = false;
    bool m_pending = false;
    int m_changes = 0;
};

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The handle is reinterpreted only when its variant holds the type "sqlite3*"; any other case
    // returns null and the Qt path is used.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

std::unique_ptr<Statement> Statement::prepare(const QSqlDatabase &db, const QString &text)
{
    // A null handle, meaning another driver or no usable handle, falls through to QSqlQuery.
    if (sqlite3 *handle = sqliteHandle(db))
        return std::make_unique<SqliteStatement>(handle, text);
    return std::make_unique<QtStatement>(db, text);
}

} // namespace mz
