#include "data/dialect.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace mz {

namespace {

QString upsertStatement(const QString &table, const QStringList &keys, const QStringList &columns)
{
    QStringList values, sets;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        values << QStringLiteral(":v%1").arg(i);
        if (!keys.contains(columns[i]))
            sets << QStringLiteral("%1 = excluded.%1").arg(columns[i]);
    }
    QString s = QStringLiteral("insert into %1 (%2) values (%3) on conflict (%4) do ")
                    .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                         keys.join(QStringLiteral(", ")));
    return s + (sets.isEmpty() ? QStringLiteral("nothing")
                               : QStringLiteral("update set ") + sets.join(QStringLiteral(", ")));
}

class SqliteDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("sqlite"); }
    bool isPostgres() const override { return false; }
    QString columnType(ColumnType type) const override
    {
        switch (type) {
        case ColumnType::Text:
        case ColumnType::Date:
        case ColumnType::DateTime:
        case ColumnType::Time:
            return QStringLiteral("text collate nocase");
        case ColumnType::Double:
        case ColumnType::Currency:
        case ColumnType::Decimal:
        case ColumnType::Number:
            return QStringLiteral("real");
        case ColumnType::Long:
        case ColumnType::AutoNumber:
            return QStringLiteral("integer");
        case ColumnType::Bool:
            return QStringLiteral("integer");
        case ColumnType::Picture:
            return QStringLiteral("blob");
        }
        return QStringLiteral("text");
    }
    QString surrogateKey() const override
    {
        return QStringLiteral("id integer primary key autoincrement");
    }
    QStringList schemaPreamble() const override { return {}; }
    QString beginWrite() const override { return QStringLiteral("begin immediate"); }
    QString writeTurn(bool) const override { return {}; }
    QString lockRows() const override { return {}; }
    QString like() const override { return QStringLiteral("like"); }
    QString contains(const QString &column, const QString &parameter) const override
    {
        return QStringLiteral("((%1) like :%2)").arg(column, parameter);
    }
    QString upsert(const QString &table, const QStringList &keys, const QStringList &columns) const override
    {
        return upsertStatement(table, keys, columns);
    }
    QString lastInsertId() const override { return {}; }
    QString resetKey(const QString &) const override { return {}; }
    QString tables() const override
    {
        return QStringLiteral("select name from sqlite_master where type = 'table' "
                              "and name not like 'sqlite%' order by name");
    }
    QString columns() const override
    {
        return QStringLiteral("select name from pragma_table_info(:t) order by cid");
    }
    QString indexes() const override
    {
        return QStringLiteral("select name from sqlite_master where type = 'index' "
                              "and tbl_name = :t collate nocase");
    }
    QString everyColumn() const override
    {
        return QStringLiteral("select m.name, c.name from sqlite_master m join pragma_table_info(m.name) c "
                              "where m.type = 'table' and m.name not like 'sqlite%' order by m.name, c.cid");
    }
    QString boolLiteral(bool value) const override
    {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    }
    // A full-text table with the trigram tokenizer over the table's own
    // rows (no copy of the texts), kept by triggers. The update trigger
    // names its columns, so a stock change does not touch the index.
    QStringList createSubstringIndex(const QString &table,
                                     const QStringList &columns) const override
    {
        const QString fts = table + QStringLiteral("_fts");
        const QString cols = columns.join(QStringLiteral(", "));
        QStringList newValues, oldValues;
        for (const QString &c : columns) {
            newValues << QStringLiteral("new.") + c;
            oldValues << QStringLiteral("old.") + c;
        }
        const QString insertNew = QStringLiteral("insert into %1 (rowid, %2) values (new.id, %3);")
                                      .arg(fts, cols, newValues.join(QStringLiteral(", ")));
        const QString deleteOld =
            QStringLiteral("insert into %1 (%1, rowid, %2) values ('delete', old.id, %3);")
                .arg(fts, cols, oldValues.join(QStringLiteral(", ")));
        return {
            QStringLiteral("create virtual table %1 using fts5(%2, content='%3', "
                           "content_rowid='id', tokenize='trigram')")
                .arg(fts, cols, table),
            QStringLiteral("create trigger %1_ai after insert on %2 begin %3 end")
                .arg(fts, table, insertNew),
            QStringLiteral("create trigger %1_ad after delete on %2 begin %3 end")
                .arg(fts, table, deleteOld),
            QStringLiteral("create trigger %1_au after update of %2 on %3 begin %4 %5 end")
                .arg(fts, cols, table, deleteOld, insertNew),
            QStringLiteral("insert into %1 (%1) values ('rebuild')").arg(fts),
        };
    }
    QStringList createSearchIndex(const QString &, const QStringList &) const override { return {}; }
    // Trigrams find nothing for texts under three characters, and a text
    // with LIKE's own wildcards means more than its characters: those go
    // to the plain scan.
    QString substringCandidates(const QString &table, const QString &text, const QString &param,
                                QString *value) const override
    {
        if (text.toUcs4().size() < 3 || text.contains(QLatin1Char('%'))
            || text.contains(QLatin1Char('_')))
            return {};
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        *value = QLatin1Char('"') + phrase + QLatin1Char('"');
        return QStringLiteral("id in (select rowid from %1_fts where %1_fts match :%2)")
            .arg(table, param);
    }
    DbFault fault(const QString &nativeCode) const override
    {
        bool ok = false;
        const int code = nativeCode.toInt(&ok);
        return ok ? sqliteFault(code) : DbFault::Other;
    }
};

class PostgresDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("postgres"); }
    bool isPostgres() const override { return true; }
    QString columnType(ColumnType type) const override
    {
        switch (type) {
        case ColumnType::Text:
        case ColumnType::Date:
        case ColumnType::DateTime:
        case ColumnType::Time:
            // citext folds case by the column's collation: "C" folds ASCII
            // letters only and sorts by code point, as SQLite's NOCASE.
            return QStringLiteral("citext collate \"C\"");
        case ColumnType::Double:
        case ColumnType::Number:
        case ColumnType::Currency:
        case ColumnType::Decimal:
            // Money and quantities are doubles on both engines, so sums
            // and roundings agree to the last digit.
            return QStringLiteral("double precision");
        case ColumnType::Long:
        case ColumnType::AutoNumber:
            return QStringLiteral("integer");
        case ColumnType::Bool:
            return QStringLiteral("boolean");
        case ColumnType::Picture:
            return QStringLiteral("bytea");
        }
        return QStringLiteral("text");
    }
    QString surrogateKey() const override
    {
        return QStringLiteral("id bigint generated by default as identity primary key");
    }
    QStringList schemaPreamble() const override
    {
        return {QStringLiteral("create extension if not exists citext")};
    }
    QString beginWrite() const override { return QStringLiteral("begin isolation level serializable"); }
    // A table lock, which (unlike a select) is taken before the
    // transaction's snapshot: the one alone sees everything committed
    // before it. On schema_version, which every database of ours has and
    // nothing else locks: writers share their row-share locks, and one
    // exclusive lock waits for them and holds off new ones; plain reads
    // are never held up.
    QString writeTurn(bool alone) const override
    {
        return alone ? QStringLiteral("lock table schema_version in exclusive mode")
                     : QStringLiteral("lock table schema_version in row share mode");
    }
    QString lockRows() const override { return QStringLiteral(" for update"); }
    QString like() const override { return QStringLiteral("ilike"); }
    QString contains(const QString &column, const QString &parameter) const override
    {
        // The trigram index is on the column as plain text; ilike under the
        // column's "C" collation folds ASCII letters only, as citext does.
        return QStringLiteral("((%1)::text ilike :%2)").arg(column, parameter);
    }
    QString upsert(const QString &table, const QStringList &keys, const QStringList &columns) const override
    {
        return upsertStatement(table, keys, columns);
    }
    QString lastInsertId() const override { return QStringLiteral("select lastval()"); }
    QString resetKey(const QString &table) const override
    {
        return QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), "
                              "coalesce((select max(id) from %1), 0) + 1, false)")
            .arg(table.toLower());
    }
    QString tables() const override
    {
        return QStringLiteral("select table_name from information_schema.tables "
                              "where table_schema = current_schema() order by table_name");
    }
    QString columns() const override
    {
        return QStringLiteral("select column_name from information_schema.columns "
                              "where table_schema = current_schema() and table_name = lower(:t) "
                              "order by ordinal_position");
    }
    QString indexes() const override
    {
        return QStringLiteral("select indexname from pg_indexes "
                              "where schemaname = current_schema() and tablename = lower(:t)");
    }
    QString everyColumn() const override
    {
        return QStringLiteral("select table_name, column_name from information_schema.columns "
                              "where table_schema = current_schema() order by table_name, ordinal_position");
    }
    QString boolLiteral(bool value) const override
    {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }
    // pg_trgm indexes serve LIKE and ILIKE directly, so no condition is added.
    QStringList createSubstringIndex(const QString &table,
                                     const QStringList &columns) const override
    {
        return createSearchIndex(table, columns);
    }
    // One index a column: a condition over several columns, any one
    // matching, is served by all of them together (a bitmap "or"), and by
    // nothing as soon as one of them has none.
    QStringList createSearchIndex(const QString &table, const QStringList &columns) const override
    {
        QStringList s = {QStringLiteral("create extension if not exists pg_trgm")};
        for (const QString &c : columns) {
            s << QStringLiteral("create index ix_%1_%2_trgm on %1 using gin ((%2::text) gin_trgm_ops)")
                     .arg(table, c);
        }
        return s;
    }
    QString substringCandidates(const QString &, const QString &, const QString &,
                                QString *) const override
    {
        return {};
    }
    DbFault fault(const QString &sqlState) const override
    {
        if (sqlState == QLatin1String("53100")) // disk_full
            return DbFault::Full;
        // serialization_failure, deadlock_detected: the transaction may
        // simply run again.
        if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01"))
            return DbFault::Conflict;
        // lock_not_available (lock_timeout passed), query_canceled by it
        if (sqlState == QLatin1String("55P03"))
            return DbFault::Busy;
        if (sqlState == QLatin1String("42501")) // insufficient_privilege
            return DbFault::Denied;
        if (sqlState == QLatin1String("23505")) // unique_violation
            return DbFault::Duplicate;
        return DbFault::Other;
    }
};

} // namespace

DbFault sqliteFault(int resultCode)
{
    if (resultCode == SQLITE_CONSTRAINT_UNIQUE || resultCode == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DbFault::Duplicate;
    switch (resultCode & 0xff) { // extended codes carry the primary one in the low byte
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFault::Busy;
    case SQLITE_FULL:
        return DbFault::Full;
    default:
        return DbFault::Other;
    }
}

QString databaseText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        return error.text().trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    // "ERROR:  relation ... (42P01)": severity (in the server's language)
    // and code off.
    static const QRegularExpression severity(QStringLiteral("^[^\\s:]{1,20}:  "));
    static const QRegularExpression code(QStringLiteral("\\([0-9A-Z]{5}\\)$"));
    text.remove(severity);
    text.remove(code);
    return text.trimmed();
}

const Dialect &Dialect::sqlite()
{
    static const SqliteDialect d;
    return d;
}

const Dialect &Dialect::postgres()
{
    static const PostgresDialect d;
    return d;
}

} // namespace mz
