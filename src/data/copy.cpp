#include "data/copy.h"

#include "data/applog.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/error.h"
#include "data/integrity.h"
#include "data/migrations.h"
#include "data/server.h"
#include "data/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

#include <sqlite3.h>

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

// Why the file cannot be read, from SQLite's result code; the driver's
// own text goes to the log.
QString fileReason(const QString &file, int code, const QString &original)
{
    applog::write(QStringLiteral("copy: reading %1: %2 (%3)").arg(file, original).arg(code));
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("它不是数据库文件。");
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已损坏。") + integrity::restoreAdvice(file);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("另一个程序锁住了它，请关闭那个程序后再试。");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("打不开它（没有权限，或文件夹不能访问）。");
    case SQLITE_IOERR:
        return QStringLiteral("读取时出错（磁盘或网络故障）。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。");
    default:
        return QStringLiteral("读取时出错（详细情况已记入日志文件 %1）。")
            .arg(QDir::toNativeSeparators(applog::path()));
    }
}

int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : SQLITE_ERROR;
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
                fail(db.lastError());
        }
        run(QStringLiteral("begin"));
        m_reading = true;
        // The first read takes the snapshot, and fails for a file that is
        // not a database or is damaged.
        scalar(QStringLiteral("select count(*) from sqlite_master"));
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

    const QString &file() const { return m_file; }
    const QString &description() const { return m_description; }

    QVariant scalar(const QString &text)
    {
        QSqlQuery q(connection());
        if (!q.exec(text))
            fail(q.lastError());
        return q.next() ? q.value(0) : QVariant();
    }

    // The tables of the program's schema in the file: SQLite's own tables
    // and the material lookup index (a virtual table and its shadow
    // tables, which the server builds its own way) are not data.
    QStringList tables()
    {
        return names(QStringLiteral("select name from pragma_table_list where schema = 'main' "
                                    "and type = 'table' and name not like 'sqlite%' order by name"));
    }

    QStringList columns(const QString &table)
    {
        return names(QStringLiteral("select name from pragma_table_info('%1') order by cid").arg(table));
    }

    // SQLite itself, for reading rows as they are stored.
    sqlite3 *handle() const
    {
        const QVariant h = connection().driver()->handle();
        return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(h.constData())
                                                                     : nullptr;
    }

    [[noreturn]] void fail(int code, const QString &original, const QString &table = {}) const
    {
        const QString where = table.isEmpty() ? QString() : QStringLiteral("表 %1：").arg(table);
        throw Error(QStringLiteral("无法读取%1：%2%3").arg(m_description, where, fileReason(m_file, code, original)));
    }

private:
    QSqlDatabase connection() const { return QSqlDatabase::database(kSourceConnection, false); }

    QStringList names(const QString &text)
    {
        QSqlQuery q(connection());
        if (!q.exec(text))
            fail(q.lastError());
        QStringList n;
        while (q.next())
            n << q.value(0).toString();
        return n;
    }

    void run(const QString &statement)
    {
        QSqlQuery q(connection());
        if (!q.exec(statement))
            fail(q.lastError());
    }

    [[noreturn]] void fail(const QSqlError &error) const { fail(sqliteCode(error), databaseText(error)); }

    QString m_file;
    QString m_description;
    bool m_reading = false;
};

// The rows of one table of the file, read through SQLite itself: a text
// is taken as the bytes stored, so one that is not UTF-8 (written by an
// old program in GBK) is seen as such instead of arriving with its
// characters replaced by U+FFFD.
class SourceRows {
public:
    SourceRows(const SourceFile &file, const QString &table, const QString &text) : m_file(file), m_table(table)
    {
        sqlite3 *db = file.handle();
        if (!db)
            file.fail(SQLITE_MISUSE, QStringLiteral("no SQLite handle"), table);
        const QByteArray utf8 = text.toUtf8();
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            file.fail(rc, message, table);
        }
    }
    ~SourceRows() { sqlite3_finalize(m_stmt); }
    SourceRows(const SourceRows &) = delete;
    SourceRows &operator=(const SourceRows &) = delete;

    bool next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_file.fail(rc, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))), m_table);
        return false;
    }

    // The value of a column; for a text that is not UTF-8, a null value
    // and *notUtf8 set, with its bytes in *bytes.
    QVariant value(int column, bool *notUtf8, QByteArray *bytes)
    {
        *notUtf8 = false;
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_TEXT: {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            const QByteArrayView stored(data, sqlite3_column_bytes(m_stmt, column));
            m_utf8.resetState();
            QString text = m_utf8.decode(stored);
            if (m_utf8.hasError()) {
                *notUtf8 = true;
                *bytes = stored.toByteArray();
                return {};
            }
            return QVariant(text);
        }
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                       sqlite3_column_bytes(m_stmt, column)));
        default:
            return {};
        }
    }

private:
    const SourceFile &m_file;
    QString m_table;
    sqlite3_stmt *m_stmt = nullptr;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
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
        if (emptyText)
            return QVariant(QMetaType(type));
        qlonglong n = 0;
        if (isInteger) {
            n = value.toLongLong();
        } else {
            double d = 0;
            bool ok = false;
            if (isReal) {
                d = value.toDouble();
                ok = true;
            } else if (isText) {
                d = value.toString().trimmed().toDouble(&ok);
            }
            if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.0e18) {
                *why = QStringLiteral("不是整数");
                return {};
            }
            n = qlonglong(d);
        }
        // The server's integer column holds 32 bits; said here, the
        // message can name the row.
        if (type != QMetaType::LongLong
            && (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())) {
            *why = QStringLiteral("超出了服务器上这一列的范围（整数，-2147483648 到 2147483647）");
            return {};
        }
        return QVariant(n);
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

// Why the server refused a step of the copy, in our words; the server's
// own text goes to the log.
QString serverReason(const QString &state, DbFault fault)
{
    if (state == QLatin1String("22003"))
        return QStringLiteral("数值超出了服务器上这一列的范围");
    if (state == QLatin1String("22001"))
        return QStringLiteral("文字太长，服务器上这一列存不下");
    if (state == QLatin1String("22021") || state == QLatin1String("22P05"))
        return QStringLiteral("含有服务器存不下的字符");
    if (state.startsWith(QLatin1String("22")))
        return QStringLiteral("服务器不接受其中的值");
    if (state == QLatin1String("23505"))
        return QStringLiteral("与另一行重复，服务器上这一列不能有重复的值");
    if (state == QLatin1String("23502"))
        return QStringLiteral("有一列是空的，服务器上这一列不能为空");
    if (state.startsWith(QLatin1String("23")))
        return QStringLiteral("不符合服务器上这个表的规则");
    if (state == QLatin1String("42P07") || state == QLatin1String("42710"))
        return QStringLiteral("服务器上的数据库里已经有同名的表或对象（可能另一个程序正在往里写）");
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return QStringLiteral("与数据库服务器的连接断开了（服务器重启、网络中断或连接被结束）");
    if (state == QLatin1String("53100") || fault == DbFault::Full)
        return QStringLiteral("服务器的磁盘已满");
    if (state == QLatin1String("42501") || fault == DbFault::Denied)
        return QStringLiteral("数据库用户没有所需的权限");
    if (fault == DbFault::Busy)
        return QStringLiteral("数据库被另一个程序锁住，等候超时");
    if (fault == DbFault::Conflict)
        return QStringLiteral("与另一个程序同时写入冲突");
    return QStringLiteral("服务器报告了错误（详细情况已记入日志文件 %1）").arg(QDir::toNativeSeparators(applog::path()));
}

QString serverReason(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    applog::write(QStringLiteral("copy: server: %1 (%2)").arg(databaseText(error), state));
    return serverReason(state, Dialect::postgres().fault(state));
}

// A statement of the copy's own on the server.
void runOnServer(const QString &statement)
{
    QSqlQuery q(Db::connection());
    if (!q.exec(statement))
        throw Error(serverReason(q.lastError()));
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
        SourceRows rows(m_source, m_table,
                        QStringLiteral("select %1 from %2 order by id")
                            .arg(m_sourceColumns.join(QStringLiteral(", ")), m_table));
        const int idColumn = int(m_sourceColumns.indexOf(QStringLiteral("id")));
        qint64 copied = 0;
        std::vector<QVariant> row(std::size_t(m_sourceColumns.size()));
        while (rows.next()) {
            for (int c = 0; c < int(m_sourceColumns.size()); ++c) {
                bool notUtf8 = false;
                QByteArray bytes;
                row[std::size_t(c)] = rows.value(c, &notUtf8, &bytes);
                if (notUtf8) {
                    bool idNotUtf8 = false;
                    QByteArray idBytes;
                    const QString id = rows.value(idColumn, &idNotUtf8, &idBytes).toString();
                    throw Error(QStringLiteral("表 %1 中 id 为 %2 的行，列 %3 的文字不是 UTF-8 编码%4，服务器存不下。"
                                               "请在本程序中找到这一行，把这一列的文字重新输入一遍，再复制")
                                    .arg(m_table, id, m_sourceColumns[c], olderEncoding(bytes)));
                }
            }
            m_firstId = m_pendingRows == 0 ? row[std::size_t(idColumn)].toLongLong() : m_firstId;
            m_lastId = row[std::size_t(idColumn)].toLongLong();
            for (int c = 0; c < int(m_sourceColumns.size()); ++c) {
                const QVariant &stored = row[std::size_t(c)];
                QString why;
                const QVariant v = converted(stored, m_types[std::size_t(c)], &why);
                if (!why.isEmpty()) {
                    QString shown = stored.toString();
                    if (shown.size() > 40)
                        shown = shown.left(40) + QStringLiteral("…");
                    shown.replace(QChar(0), QStringLiteral("\\0"));
                    throw Error(QStringLiteral("表 %1 中 id 为 %2 的行，列 %3 的值“%4”%5")
                                    .arg(m_table, row[std::size_t(idColumn)].toString(), m_sourceColumns[c],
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
    // "（多半是旧程序按 GBK 写入的，按 GBK 读作“深圳市”）", when the bytes read
    // as GBK's successor GB18030 without a fault.
    static QString olderEncoding(const QByteArray &bytes)
    {
        QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
        if (!gbk.isValid())
            return QStringLiteral("（多半是旧程序按 GBK 写入的）");
        QString text = gbk.decode(bytes);
        if (gbk.hasError() || text.contains(QChar(0)))
            return {};
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("…");
        return QStringLiteral("（多半是旧程序按 GBK 写入的，按 GBK 读作“%1”）").arg(text);
    }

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
                throw Error(serverReason(insert.query.lastError()));
            insert.rows = m_pendingRows;
        }
        for (const QVariant &v : m_pending)
            insert.query.addBindValue(v);
        if (!insert.query.exec()) {
            // The server names the value, not the row: the batch's rows are
            // named instead.
            const QString reason = serverReason(insert.query.lastError());
            if (m_pendingRows == 1)
                throw Error(QStringLiteral("表 %1 中 id 为 %2 的行：%3").arg(m_table).arg(m_firstId).arg(reason));
            throw Error(QStringLiteral("表 %1 中 id 为 %2 到 %3 的 %4 行里有一行：%5")
                            .arg(m_table)
                            .arg(m_firstId)
                            .arg(m_lastId)
                            .arg(m_pendingRows)
                            .arg(reason));
        }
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
    qint64 m_firstId = 0; // of the rows pending
    qint64 m_lastId = 0;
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
    if (!q.exec(QStringLiteral("select count(*) from %1").arg(table)))
        throw Error(serverReason(q.lastError()));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The names in the server's database that the schema's tables would take:
// tables and views, but also a sequence or an index left behind.
QStringList targetRelations()
{
    QSqlQuery q(Db::connection());
    if (!q.exec(QStringLiteral("select relname from pg_class where relnamespace = current_schema()::regnamespace "
                               "and relkind in ('r', 'p', 'v', 'm', 'S', 'f', 'i', 'I') order by relname")))
        throw Error(serverReason(q.lastError()));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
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
    const QStringList others = targetRelations();
    if (!others.isEmpty()) {
        throw Error(QStringLiteral("%1 不是空的数据库（其中已有 %2 个序列、索引或视图，如 %3），复制只能复制到空数据库。"
                                   "请在服务器上新建一个空数据库再复制。")
                        .arg(Db::description())
                        .arg(others.size())
                        .arg(others.first()));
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
    try {
        migrate();
    } catch (const DbError &e) {
        applog::write(QStringLiteral("copy: creating the schema: %1 (%2)").arg(e.message(), e.statement()));
        throw Error(QStringLiteral("建立本程序的数据表时出错：%1").arg(serverReason({}, e.fault())));
    }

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
            runOnServer(QStringLiteral("delete from %1").arg(p.targetTable));
            copies.push_back(
                std::make_unique<TableCopy>(source, p.table, p.sourceColumns, p.targetTable, p.targetColumns));
            const qint64 copied = copies.back()->run();
            const QString reset = Db::dialect().resetKey(p.targetTable);
            if (!reset.isEmpty())
                runOnServer(reset);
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
            applog::write(QStringLiteral("copy: table %1: %2").arg(p.table, e.message()));
            throw Error(QStringLiteral("表 %1：%2").arg(p.table, serverReason({}, e.fault())));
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

namespace {

enum class Target { Empty, WrittenByOthers, Gone };

// After a copy failed and its transaction was rolled back: is the server
// still there, and is its database still without tables of anyone's?
Target targetAfterFailure()
{
    {
        QSqlQuery probe(Db::connection());
        if (!probe.exec(QStringLiteral("select 1")))
            return Target::Gone;
    }
    try {
        return targetRelations().isEmpty() ? Target::Empty : Target::WrittenByOthers;
    } catch (const Error &) {
        return Target::Gone;
    }
}

} // namespace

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
    // A damaged file is not spread onto the server: some of its damage
    // would only show when a row is read, much later.
    const QStringList problems = integrity::FileCheck(file.file()).run();
    if (!problems.isEmpty()) {
        throw Error(QStringLiteral("%1 已损坏，%2，不能复制。%3")
                        .arg(file.description(), integrity::problemsFound(problems),
                             integrity::restoreAdvice(file.file(), QStringLiteral("然后再复制"))));
    }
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
        // is as it was before, unless someone else wrote to it meanwhile.
        QString reason = e.message();
        if (const auto *failure = dynamic_cast<const DbError *>(&e)) {
            applog::write(QStringLiteral("copy: %1 (%2)").arg(failure->message(), failure->statement()));
            reason = serverReason({}, failure->fault());
        }
        const Target after = targetAfterFailure();
        Db::close();
        if (after == Target::Gone) {
            throw Error(QStringLiteral("复制到%1 没有完成：与数据库服务器的连接断开了（服务器重启、网络中断或连接被结束）。"
                                       "服务器已撤销这次复制写入的全部数据；请等服务器恢复后再复制。")
                            .arg(where));
        }
        if (e.message().startsWith(where))
            throw Error(e.message() + QStringLiteral("没有复制任何数据。"));
        if (reason.endsWith(QStringLiteral("。")))
            reason.chop(1);
        if (after == Target::WrittenByOthers) {
            throw Error(QStringLiteral("复制到%1 没有完成：%2。复制时另一个程序在这个数据库里建立了数据表，复制只能复制到"
                                       "空数据库。这次复制没有写入任何数据：请确认没有别的程序在用它，或新建一个空数据库再复制。")
                            .arg(where, reason));
        }
        throw Error(QStringLiteral("复制到%1 没有完成：%2。%1 仍是空的，没有复制任何数据。").arg(where, reason));
    }
}

} // namespace mz
