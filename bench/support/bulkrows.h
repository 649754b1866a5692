#pragma once

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// Many rows into one table of the program's open database, fast: on SQLite
// one prepared insert bound by position; on PostgreSQL the COPY protocol
// on the program's own connection (so inside its transaction). Rows gather
// in memory and go in batches; flush() sends what is left. Ids come from
// the table's key, in the order rows were added.
namespace mz::shopgen {

struct Null {};
using Value = std::variant<Null, qint64, double, bool, QString>;

class BulkRows {
public:
    BulkRows(const QString &table, const QStringList &columns);
    ~BulkRows();
    BulkRows(const BulkRows &) = delete;
    BulkRows &operator=(const BulkRows &) = delete;

    // One row: a value for each column, in the columns' order.
    void add(std::vector<Value> row);
    // Sends the gathered rows; throws DbError when the database refuses.
    void flush();
    qint64 added() const { return m_added; }
    const QString &table() const { return m_table; }

private:
    void flushSqlite();
    void flushPostgres();

    QString m_table;
    QStringList m_columns;
    std::vector<std::vector<Value>> m_rows;
    qint64 m_added = 0;
    void *m_sqliteStatement = nullptr;
};

} // namespace mz::shopgen
