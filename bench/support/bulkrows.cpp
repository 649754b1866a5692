/*
 * Gathers rows of values for one table and writes them in batches on the program's open
 * connection. add() buffers each row and flushes once a batch is full, and flush() picks the
 * engine by the connection's dialect. On SQLite one insert with numbered parameters is prepared at
 * the first flush, reused for every later batch and finalized by the destructor. On PostgreSQL
 * each batch goes as one COPY from stdin in text format. The destructor writes nothing, so rows
 * short of a full batch reach the table only through an explicit flush().
 */
#include "support/bulkrows.h"

#include "data/database.h"
#include "data/error.h"

#include <QLocale>
#include <QSqlDriver>

#include <initializer_list>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace mz::shopgen {

namespace {

// Rows held before add() flushes them; the buffer is reserved to this size once, in the
// constructor.
constexpr std::size_t kBatchRows = 20000;

// The engine's own handle of the program's connection. Qt names the type
// as it was declared or as the compiler spells it ("PGconn*", "pg_conn*").
template <typename Handle>
Handle *driverHandle(std::initializer_list<const char *> typeNames)
{
    // The driver hands out its native pointer wrapped in a QVariant, which is invalid when there
    // is no driver connection.
    const QVariant handle = Db::connection().driver()->handle();
    if (!handle.isValid())
        return nullptr;
    for (const char *name : typeNames) {
        // The variant holds a Handle pointer, so constData() points at that pointer and is
        // dereferenced once.
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<Handle *const *>(handle.constData());
    }
    // Another driver's handle type gives null, which both flush paths turn into a DbError.
    return nullptr;
}

// The shortest text that reads back as the same double, on both engines.
QByteArray doubleText(double value)
{
    // 85.5 gives "85.5" and 0.1 gives "0.1", not a seventeen-digit expansion.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// A value in COPY's text format: NULL as \N, backslash and the row and
// column separators escaped.
void appendCopyValue(QByteArray &out, const Value &value)
{
    if (std::holds_alternative<Null>(value)) {
        out += "\\N";
    } else if (const auto *i = std::get_if<qint64>(&value)) {
        out += QByteArray::number(*i);
    } else if (const auto *d = std::get_if<double>(&value)) {
        out += doubleText(*d);
    } else if (const auto *b = std::get_if<bool>(&value)) {
        // 't' and 'f' are PostgreSQL's text form of a boolean.
        out += *b ? 't' : 'f';
    } else {
        // The escaping runs over UTF-8 bytes; the bytes of a multibyte character are all 0x80 or
        // above and never match these cases. For example, "a<tab>b" is sent as a, backslash, t, b.
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        for (const char c : utf8) {
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
            }
        }
    }
}

} // namespace

BulkRows::BulkRows(const QString &table, const QStringList &columns) : m_table(table), m_columns(columns)
{
    m_rows.reserve(kBatchRows);
}

BulkRows::~BulkRows()
{
    if (m_sqliteStatement)
        sqlite3_finalize(static_cast<sqlite3_stmt *>(m_sqliteStatement));
}

void BulkRows::add(std::vector<Value> row)
{
    // One value per column, in the order of m_columns; the check runs only in debug builds.
    Q_ASSERT(row.size() == std::size_t(m_columns.size()));
    m_rows.push_back(std::move(row));
    // Counts every row ever added; flush() does not reset it.
    ++m_added;
    if (m_rows.size() >= kBatchRows)
        flush();
}

void BulkRows::flush()
{
    // An empty buffer makes flush() a no-op, so calling it twice in a row is harmless.
    if (m_rows.empty())
        return;
    if (Db::dialect().isPostgres())
        flushPostgres();
    else
        flushSqlite();
    // Reached only when the flush did not throw, so after a failure the batch stays in the buffer.
    m_rows.clear();
}

void BulkRows::flushSqlite()
{
    sqlite3 *db = driverHandle<sqlite3>({"sqlite3*"});
    if (!db)
        throw DbError(QStringLiteral("数据库未打开"));
    auto *statement = static_cast<sqlite3_stmt *>(m_sqliteStatement);
    const auto fail = [&](const QString &text) {
        throw DbError(QStringLiteral("%1：%2").arg(m_table, QString::fromUtf8(sqlite3_errmsg(db))), text);
    };
    if (!statement) {
        // Parameters ?1 to ?N, bound by position as c + 1 below.
        QStringList marks;
        for (int i = 1; i <= m_columns.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        const QString text = QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(m_table, m_columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK)
            fail(text);
        m_sqliteStatement = statement;
    }
    for (const std::vector<Value> &row : m_rows) {
        for (int c = 0; c < int(row.size()); ++c) {
            const Value &v = row[std::size_t(c)];
            if (std::holds_alternative<Null>(v)) {
                sqlite3_bind_null(statement, c + 1);
            } else if (const auto *i = std::get_if<qint64>(&v)) {
                sqlite3_bind_int64(statement, c + 1, *i);
            } else if (const auto *d = std::get_if<double>(&v)) {
                sqlite3_bind_double(statement, c + 1, *d);
            } else if (const auto *b = std::get_if<bool>(&v)) {
                sqlite3_bind_int64(statement, c + 1, *b ? 1 : 0);
            } else {
                const QString &s = std::get<QString>(v);
                // SQLITE_STATIC means SQLite keeps only a pointer to the text. The QString stays
                // in m_rows until the step and reset below are done.
                sqlite3_bind_text16(statement, c + 1, s.utf16(), int(s.size() * 2), SQLITE_STATIC);
            }
        }
        const int rc = sqlite3_step(statement);
        // The reset and clear come before the result check, so the statement is ready for reuse
        // even when fail() throws.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE)
            fail(m_table);
    }
}

void BulkRows::flushPostgres()
{
    PGconn *conn = driverHandle<PGconn>({"PGconn*", "pg_conn*"});
    if (!conn)
        throw DbError(QStringLiteral("数据库未打开"));
    const QByteArray command =
        QStringLiteral("copy %1 (%2) from stdin").arg(m_table, m_columns.join(QStringLiteral(", "))).toUtf8();
    const auto fail = [&]() {
        throw DbError(QStringLiteral("%1：%2").arg(m_table, QString::fromUtf8(PQerrorMessage(conn)).trimmed()),
                      QString::fromUtf8(command));
    };
    PGresult *start = PQexec(conn, command.constData());
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!copying)
        fail();
    QByteArray data;
    // 1 << 22 is 4 MiB. The text goes to the server in chunks of at least that size, and the rest
    // is sent after the loop.
    data.reserve(1 << 22);
    bool sent = true;
    for (const std::vector<Value> &row : m_rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c)
                data += '\t';
            appendCopyValue(data, row[c]);
        }
        data += '\n';
        if (data.size() >= (1 << 22)) {
            sent = PQputCopyData(conn, data.constData(), int(data.size())) == 1;
            data.clear();
            if (!sent)
                break;
        }
    }
    if (sent && !data.isEmpty())
        sent = PQputCopyData(conn, data.constData(), int(data.size())) == 1;
    // A non-null message makes the server abort the COPY, so a half-sent batch is not committed.
    PQputCopyEnd(conn, sent ? nullptr : "the client gave up");
    bool ok = sent;
    QString refused;
    // All results are read until null, so the connection can take its next command. The server's
    // own message about a refused batch is kept for the error.
    while (PGresult *result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            ok = false;
            refused = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        }
        PQclear(result);
    }
    if (!ok && !refused.isEmpty())
        throw DbError(QStringLiteral("%1：%2").arg(m_table, refused), QString::fromUtf8(command));
    // A failure the server gave no message for falls back to the connection's error text.
    if (!ok)
        fail();
}

} // namespace mz::shopgen
