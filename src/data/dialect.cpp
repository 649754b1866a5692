#include "data/dialect.h"

#include <sqlite3.h>

namespace mz {

namespace {

class SqliteDialect final : public Dialect {
public:
    QString name() const override { return QStringLiteral("sqlite"); }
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
    QString beginWrite() const override { return QStringLiteral("begin immediate"); }
    QString like() const override { return QStringLiteral("like"); }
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
    QString columnType(ColumnType type) const override
    {
        switch (type) {
        case ColumnType::Text:
        case ColumnType::Date:
        case ColumnType::DateTime:
        case ColumnType::Time:
            return QStringLiteral("citext");
        case ColumnType::Double:
        case ColumnType::Number:
            return QStringLiteral("double precision");
        case ColumnType::Currency:
            return QStringLiteral("numeric(19,4)");
        case ColumnType::Decimal:
            return QStringLiteral("numeric(18,2)");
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
    QString beginWrite() const override { return QStringLiteral("begin"); }
    QString like() const override { return QStringLiteral("ilike"); }
    QString boolLiteral(bool value) const override
    {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }
    // pg_trgm indexes serve LIKE and ILIKE directly, so no condition is added.
    QStringList createSubstringIndex(const QString &table,
                                     const QStringList &columns) const override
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
        // lock_not_available, deadlock_detected, serialization_failure
        if (sqlState == QLatin1String("55P03") || sqlState == QLatin1String("40P01")
            || sqlState == QLatin1String("40001"))
            return DbFault::Busy;
        return DbFault::Other;
    }
};

} // namespace

DbFault sqliteFault(int resultCode)
{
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
