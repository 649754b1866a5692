#include "data/copy.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/error.h"
#include "data/migrations.h"
#include "data/server.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace mz {

namespace {

const QString kSourceConnection = QStringLiteral("mz-copy-source");

// PostgreSQL takes at most 65 535 parameters a statement; rows go in by
// the hundred, and a batch of pictures is sent before it grows large.
constexpr int kMaxParameters = 20000;
constexpr int kMaxRowsPerBatch = 500;
constexpr qsizetype kMaxBatchBytes = 8 * 1024 * 1024;

int latestVersion()
{
    int latest = 0;
    for (const Migration &m : schemaMigrations())
        latest = std::max(latest, m.version);
    return latest;
}

// The shop's file, opened read-only and read in one snapshot, so a copy
// of the program still writing to it cannot make the copy half of one
// moment and half of another.
class SourceFile {
public:
    explicit SourceFile(const QString &path)
    {
        const QFileInfo info(path);
        m_file = info.absoluteFilePath();
        m_description = QStringLiteral("数据库文件 %1").arg(QDir::toNativeSeparators(m_file));
        if (!info.exists())
            throw Error(QStringLiteral("%1 不存在。").arg(m_description));
        if (!info.isFile())
            throw Error(QStringLiteral("%1 不是数据库文件。").arg(m_description));
        if (!info.isReadable())
            throw Error(QStringLiteral("没有读取%1的权限。").arg(m_description));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSourceConnection);
            db.setDatabaseName(m_file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open())
                fail(databaseText(db.lastError()));
        }
        run(QStringLiteral("begin"));
        m_reading = true;
        // The first read takes the snapshot, and fails for a file that is
        // not a database or is damaged.
        query(QStringLiteral("select count(*) from sqlite_master"));
    }

    ~SourceFile()
    {
        if (QSqlDatabase::contains(kSourceConnection)) {
            {
                QSqlDatabase db = QSqlDatabase::database(kSourceConnection, false);
                if (m_reading && db.isOpen())
                    QSqlQuery(db).exec(QStringLiteral("rollback"));
                db.close();
            }
            QSqlDatabase::removeDatabase(kSourceConnection);
        }
    }

    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    const QString &description() const { return m_description; }

    // A statement on the file; the caller reads it with next()/value().
    std::unique_ptr<Statement> query(const QString &text, const QString &table = {})
    {
        try {
            std::unique_ptr<Statement> s = Statement::prepare(connection(), text);
            s->exec();
            return s;
        } catch (const DbError &e) {
            fail(table.isEmpty() ? e.message() : QStringLiteral("表 %1：%2").arg(table, e.message()));
        }
    }

    QVariant scalar(const QString &text)
    {
        const std::unique_ptr<Statement> s = query(text);
        return s->next() ? s->value(0) : QVariant();
    }

    // The tables of the program's schema in the file: SQLite's own tables
    // and the material lookup index (a virtual table and its shadow
    // tables, which the server builds its own way) are not data.
    QStringList tables()
    {
        QStringList names;
        const std::unique_ptr<Statement> s =
            query(QStringLiteral("select name from pragma_table_list where schema = 'main' "
                                 "and type = 'table' and name not like 'sqlite%' order by name"));
        while (s->next())
            names << s->value(0).toString();
        return names;
    }

    QStringList columns(const QString &table)
    {
        QStringList names;
        const std::unique_ptr<Statement> s =
            query(QStringLiteral("select name from pragma_table_info('%1') order by cid").arg(table));
        while (s->next())
            names << s->value(0).toString();
        return names;
    }

private:
    QSqlDatabase connection() const { return QSqlDatabase::database(kSourceConnection, false); }

    void run(const QString &statement)
    {
        QSqlQuery q(connection());
        if (!q.exec(statement))
            fail(databaseText(q.lastError()));
    }

    [[noreturn]] void fail(const QString &reason) const
    {
        throw Error(QStringLiteral("无法读取%1：%2").arg(m_description, reason));
    }

    QString m_file;
    QString m_description;
    bool m_reading = false;
};

// A source value as the target column takes it. SQLite keeps whatever a
// column was given; the server's columns have types, and a value that
// does not fit is refused by name rather than changed silently.
QVariant converted(const QVariant &value, QMetaType::Type type, QString *why)
{
    if (value.isNull())
        return QVariant(QMetaType(type));
    const int from = value.typeId();
    const bool isText = from == QMetaType::QString;
    const bool isBlob = from == QMetaType::QByteArray;
    const bool isInteger = from == QMetaType::LongLong || from == QMetaType::Int;
    const bool isReal = from == QMetaType::Double;
    // An empty text in a number column is what an empty box left: no value.
    const bool emptyText = isText && value.toString().trimmed().isEmpty();
    switch (type) {
    case QMetaType::Bool: {
        if (isInteger || isReal)
            return QVariant(value.toDouble() != 0);
        if (emptyText)
            return QVariant(QMetaType(type));
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true"))
            return QVariant(true);
        if (t == QLatin1String("0") || t == QLatin1String("false"))
            return QVariant(false);
        *why = QStringLiteral("不是“是/否”");
        return {};
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        if (isInteger || isReal)
            return QVariant(value.toDouble());
        if (emptyText)
            return QVariant(QMetaType(type));
        bool ok = false;
        const double d = isText ? value.toString().trimmed().toDouble(&ok) : 0;
        if (ok && std::isfinite(d))
            return QVariant(d);
        *why = QStringLiteral("不是数字");
        return {};
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
        // Range is the server's to check: its message says so.
        if (isInteger)
            return QVariant(value.toLongLong());
        if (emptyText)
            return QVariant(QMetaType(type));
        double d = 0;
        bool ok = false;
        if (isReal) {
            d = value.toDouble();
            ok = true;
        } else if (isText) {
            d = value.toString().trimmed().toDouble(&ok);
        }
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return QVariant(qlonglong(d));
        *why = QStringLiteral("不是整数");
        return {};
    }
    case QMetaType::QByteArray:
        if (isBlob)
            return value;
        if (isText)
            return QVariant(value.toString().toUtf8());
        *why = QStringLiteral("不是图片数据");
        return {};
    default: {
        if (isBlob) {
            *why = QStringLiteral("是二进制数据，不是文字");
            return {};
        }
        // A number in a text column: the shortest form that reads back as it.
        const QString text = isReal ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                                    : value.toString();
        // The server's text holds no NUL character; the driver would cut
        // the text there without a word.
        if (text.contains(QChar(0))) {
            *why = QStringLiteral("含有空字符（\\0）");
            return {};
        }
        return QVariant(text);
    }
    }
}

qsizetype sizeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().size() * 2;
    case QMetaType::QByteArray:
        return value.toByteArray().size() * 2; // sent as hex
    default:
        return 16;
    }
}

// One table's rows, read from the file and written to the server in
// batches of many rows a statement.
class TableCopy {
public:
    TableCopy(SourceFile &source, const QString &table, const QStringList &sourceColumns,
              const QString &targetTable, const QStringList &targetColumns)
        : m_source(source), m_table(table), m_sourceColumns(sourceColumns),
          m_targetTable(targetTable), m_targetColumns(targetColumns)
    {
        const QSqlRecord targetRecord = Db::connection().record(targetTable);
        for (const QString &c : targetColumns)
            m_types.push_back(QMetaType::Type(targetRecord.field(c).metaType().id()));
        m_rowsPerBatch = std::max(1, std::min(kMaxRowsPerBatch, kMaxParameters / int(targetColumns.size())));
    }

    qint64 run()
    {
        const std::unique_ptr<Statement> rows = m_source.query(
            QStringLiteral("select %1 from %2 order by id").arg(m_sourceColumns.join(QStringLiteral(", ")), m_table),
            m_table);
        const int idColumn = int(m_sourceColumns.indexOf(QStringLiteral("id")));
        qint64 copied = 0;
        while (rows->next()) {
            for (int c = 0; c < int(m_sourceColumns.size()); ++c) {
                QString why;
                const QVariant v = converted(rows->value(c), m_types[std::size_t(c)], &why);
                if (!why.isEmpty()) {
                    QString shown = rows->value(c).toString();
                    if (shown.size() > 40)
                        shown = shown.left(40) + QStringLiteral("…");
                    shown.replace(QChar(0), QStringLiteral("\\0"));
                    throw Error(QStringLiteral("表 %1 中 id 为 %2 的行，列 %3 的值“%4”%5")
                                    .arg(m_table, rows->value(idColumn).toString(), m_sourceColumns[c],
                                         shown, why));
                }
                m_bytes += sizeOf(v);
                m_pending.push_back(v);
            }
            ++m_pendingRows;
            ++copied;
            if (m_pendingRows == m_rowsPerBatch || m_bytes >= kMaxBatchBytes)
                flush();
        }
        flush();
        return copied;
    }

private:
    void flush()
    {
        if (m_pendingRows == 0)
            return;
        // Full batches share one prepared statement; the last, shorter
        // batch gets its own.
        Insert &insert = m_pendingRows == m_rowsPerBatch ? m_full : m_tail;
        if (insert.rows != m_pendingRows) {
            insert.query = QSqlQuery(Db::connection());
            if (!insert.query.prepare(insertText(m_pendingRows)))
                throw DbError(databaseText(insert.query.lastError()));
            insert.rows = m_pendingRows;
        }
        for (const QVariant &v : m_pending)
            insert.query.addBindValue(v);
        if (!insert.query.exec())
            throw DbError(databaseText(insert.query.lastError()));
        m_pending.clear();
        m_pendingRows = 0;
        m_bytes = 0;
    }

    QString insertText(int rows) const
    {
        QStringList marks(m_targetColumns.size(), QStringLiteral("?"));
        const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        return QStringLiteral("insert into %1 (%2) values %3")
            .arg(m_targetTable, m_targetColumns.join(QStringLiteral(", ")),
                 QStringList(rows, row).join(QStringLiteral(", ")));
    }

    SourceFile &m_source;
    QString m_table;
    QStringList m_sourceColumns;
    QString m_targetTable;
    QStringList m_targetColumns;
    std::vector<QMetaType::Type> m_types;
    int m_rowsPerBatch = 1;
    std::vector<QVariant> m_pending;
    int m_pendingRows = 0;
    qsizetype m_bytes = 0;
    struct Insert {
        QSqlQuery query;
        int rows = 0;
    };
    Insert m_full, m_tail;
};

qint64 targetCount(const QString &table)
{
    QSqlQuery q(Db::connection());
    if (!q.exec(QStringLiteral("select count(*) from %1").arg(table)) || !q.next())
        throw DbError(databaseText(q.lastError()));
    return q.value(0).toLongLong();
}

// Checks the file before anything is sent: ours, and of this program's
// version, so both ends have the same tables and columns.
void checkSource(SourceFile &source)
{
    const QStringList tables = source.tables();
    if (!tables.contains(QStringLiteral("schema_version"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("%1 不是本程序的数据库。").arg(source.description()));
    const int version = source.scalar(QStringLiteral("select max(version) from schema_version")).toInt();
    const int latest = latestVersion();
    if (version > latest) {
        throw Error(QStringLiteral("%1 的版本 %2 高于本程序支持的版本 %3，请使用新版程序复制。")
                        .arg(source.description())
                        .arg(version)
                        .arg(latest));
    }
    if (version < latest) {
        throw Error(QStringLiteral("%1 的版本是 %2，本程序的版本是 %3。复制不会改动这个文件：请先用本程序"
                                   "打开它一次（mozhou --database 文件 --init），升级到版本 %3 后再复制。")
                        .arg(source.description())
                        .arg(version)
                        .arg(latest));
    }
}

void checkEmptyTarget()
{
    const QStringList tables = Db::tableNames();
    if (!tables.isEmpty()) {
        throw Error(QStringLiteral("%1 不是空的数据库（其中已有 %2 个表，如 %3），复制只能复制到空数据库。"
                                   "请在服务器上新建一个空数据库再复制。")
                        .arg(Db::description())
                        .arg(tables.size())
                        .arg(tables.first()));
    }
    // Chinese text needs a UTF-8 database; another encoding would refuse
    // or garble it.
    QSqlQuery q(Db::connection());
    if (q.exec(QStringLiteral("show server_encoding")) && q.next()) {
        const QString encoding = q.value(0).toString();
        if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0) {
            throw Error(QStringLiteral("%1 的编码是 %2，存不下中文。请用 UTF8 编码新建数据库"
                                       "（createdb --encoding UTF8 --template template0）再复制。")
                            .arg(Db::description(), encoding));
        }
    }
}

QString findName(const QStringList &names, const QString &name)
{
    for (const QString &n : names) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

CopySummary copyTables(SourceFile &source)
{
    CopySummary summary;
    summary.source = source.description();
    summary.target = Db::description();

    // Declared before the transaction, so that on a failure the rollback
    // comes first and the prepared inserts are let go of afterwards (the
    // server ignores everything but the rollback in a failed transaction).
    std::vector<std::unique_ptr<TableCopy>> copies;
    Transaction t;
    // The program's own schema, in this transaction: a copy that fails
    // leaves no table behind.
    migrate();

    const QStringList targetTables = Db::tableNames();
    const QStringList sourceTables = source.tables();
    for (const QString &s : sourceTables) {
        if (findName(targetTables, s).isEmpty())
            throw Error(QStringLiteral("%1 中的表 %2 不是本程序的表，没有复制。").arg(source.description(), s));
    }

    struct Plan {
        QString table; // as the file names it
        QStringList sourceColumns;
        QString targetTable;
        QStringList targetColumns;
    };
    std::vector<Plan> plans;
    for (const QString &table : targetTables) {
        const QString name = findName(sourceTables, table);
        if (name.isEmpty())
            throw Error(QStringLiteral("%1 缺少表 %2。").arg(source.description(), table));
        Plan p{name, source.columns(name), table, {}};
        const QStringList columns = Db::columnNames(table);
        for (const QString &c : p.sourceColumns) {
            const QString there = findName(columns, c);
            if (there.isEmpty())
                throw Error(QStringLiteral("%1 的表 %2 中的列 %3 在本程序的表中没有。")
                                .arg(source.description(), name, c));
            p.targetColumns << there;
        }
        if (columns.size() != p.sourceColumns.size()) {
            for (const QString &c : columns) {
                if (findName(p.sourceColumns, c).isEmpty())
                    throw Error(QStringLiteral("%1 的表 %2 缺少列 %3。").arg(source.description(), name, c));
            }
        }
        plans.push_back(std::move(p));
    }

    for (const Plan &p : plans) {
        try {
            // The schema's initial rows (counters, settings, the version)
            // give way to the shop's own.
            Db::run(QStringLiteral("delete from %1").arg(p.targetTable));
            copies.push_back(
                std::make_unique<TableCopy>(source, p.table, p.sourceColumns, p.targetTable, p.targetColumns));
            const qint64 copied = copies.back()->run();
            const QString reset = Db::dialect().resetKey(p.targetTable);
            if (!reset.isEmpty())
                Db::run(reset);
            const qint64 expected =
                source.scalar(QStringLiteral("select count(*) from %1").arg(p.table)).toLongLong();
            const qint64 arrived = targetCount(p.targetTable);
            if (copied != expected || arrived != expected) {
                throw Error(QStringLiteral("表 %1 在文件中有 %2 行，复制后服务器上有 %3 行")
                                .arg(p.table)
                                .arg(expected)
                                .arg(arrived));
            }
            summary.tables.append({p.table, copied});
        } catch (const DbError &e) {
            throw Error(QStringLiteral("表 %1：%2").arg(p.table, e.message()));
        }
    }
    t.commit();
    return summary;
}

} // namespace

qint64 CopySummary::rows() const
{
    qint64 n = 0;
    for (const auto &t : tables)
        n += t.second;
    return n;
}

QString CopySummary::text() const
{
    return QStringLiteral("已把%1 复制到%2：共 %3 个表，%4 行，每个表的行数都已核对。")
        .arg(source, target)
        .arg(tables.size())
        .arg(rows());
}

CopySummary copyToServer(const QString &source, const QString &target)
{
    if (!ServerAddress::isServerAddress(target)) {
        throw Error(QStringLiteral("复制的目标 %1 不是数据库服务器的地址，应写成 "
                                   "postgresql://用户@服务器:端口/数据库名称。")
                        .arg(target));
    }
    if (ServerAddress::isServerAddress(source)) {
        throw Error(QStringLiteral("复制的来源 %1 是服务器上的数据库，应是本机的数据库文件（--database 文件）。")
                        .arg(source));
    }
    SourceFile file(source);
    checkSource(file);
    try {
        Db::open(target);
    } catch (const DbError &e) {
        Db::close();
        throw Error(e.message() + QStringLiteral("没有复制任何数据。"));
    }
    const QString where = Db::description();
    try {
        checkEmptyTarget();
        CopySummary summary = copyTables(file);
        Db::close();
        return summary;
    } catch (const Error &e) {
        // The transaction went with the exception: the server's database
        // is as it was before.
        Db::close();
        if (e.message().startsWith(where))
            throw Error(e.message() + QStringLiteral("没有复制任何数据。"));
        QString reason = e.message();
        if (reason.endsWith(QStringLiteral("。")))
            reason.chop(1);
        throw Error(QStringLiteral("复制到%1 没有完成：%2。%1 仍是空的，没有复制任何数据。").arg(where, reason));
    }
}

} // namespace mz
