#include "data/database.h"

#include "data/error.h"
#include "data/integrity.h"
#include "data/postgres.h"
#include "data/server.h"
#include "data/statement.h"

#include <QDir>
#include <QFileInfo>
#include <unordered_map>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace mz {

namespace {

const QString kConnection = QStringLiteral("mz");
constexpr std::size_t kMaxCachedPerText = 4;
constexpr qsizetype kMaxCachedTexts = 256;

struct State {
    const Dialect *dialect = &Dialect::sqlite();
    QString path;
    QString description;
    bool writing = false; // prepared for writing: known to be ours
    int transactionDepth = 0;
    using Shelf = std::vector<std::unique_ptr<Statement>>; // idle statements of one text
    std::unordered_map<QString, Shelf> statements;
    // Statements in use by live Sql objects, with the shelf they go back to
    // (so the text is not looked up twice). A handful at a time: a vector
    // beats a hash set that allocates on every lending.
    struct Lent {
        Statement *statement;
        Shelf *shelf; // null once the cache was emptied
    };
    std::vector<Lent> lent;
    std::vector<std::function<void()>> reconnectWork;
};

State &state()
{
    static State s;
    return s;
}

QString errorText(const QSqlError &error) { return databaseText(error); }

bool sqliteReadOnly(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    return h && sqlite3_db_readonly(h, "main") == 1;
}

} // namespace

namespace {

QString sqliteOpenFailure(const QString &file, const QString &folder, int code, const QString &text)
{
    const QString what = QStringLiteral("无法打开数据库文件 %1：").arg(QDir::toNativeSeparators(file));
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return what + QStringLiteral("它不是数据库文件。");
    case SQLITE_CORRUPT:
        return what + QStringLiteral("文件已损坏。") + integrity::restoreAdvice(file);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return what + QStringLiteral("另一个程序锁住了它，请关闭那个程序后再试。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return what + QStringLiteral("文件是只读的，程序不能写入。");
    case SQLITE_CANTOPEN:
        if (!QFileInfo(folder).isWritable())
            return what + QStringLiteral("文件夹 %1 不能写入。").arg(QDir::toNativeSeparators(folder));
        break;
    case SQLITE_FULL:
        return what + QStringLiteral("磁盘已满。");
    default:
        break;
    }
    return what + text;
}

} // namespace

void Db::openSqlite(const QString &path, const Options &options)
{
    close();
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    const auto refuse = [&](const QString &reason) {
        throw DbError(QStringLiteral("无法打开数据库文件 %1：%2")
                          .arg(QDir::toNativeSeparators(file), reason));
    };
    // SQLite keeps its journal beside the file, so even reading a database
    // needs a folder it may write in; say so rather than fail later.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        refuse(QStringLiteral("文件夹 %1 不存在，也无法建立。").arg(QDir::toNativeSeparators(folder)));
    if (info.exists()) {
        if (!info.isFile())
            refuse(QStringLiteral("它不是数据库文件。"));
        if (!info.isReadable())
            refuse(QStringLiteral("没有读取它的权限。"));
        if (!info.isWritable())
            refuse(QStringLiteral("文件是只读的，程序不能写入。"));
    }
    if (!QFileInfo(folder).isWritable())
        refuse(QStringLiteral("文件夹 %1 不能写入。").arg(QDir::toNativeSeparators(folder)));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
            throw DbError(sqliteOpenFailure(file, folder, error.nativeErrorCode().toInt(),
                                            errorText(error)));
        }
    }
    state().dialect = &Dialect::sqlite();
    state().path = file;
    state().description = QStringLiteral("数据库文件 %1").arg(QDir::toNativeSeparators(file));
    // The first read of the file: a file that is not a database, a damaged
    // one or one another program holds locked fails here. Nothing is
    // written yet; the journal mode changes only once the file is known to
    // be ours (see prepareForWriting).
    QString failure;
    {
        QSqlQuery probe(connection());
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            const QSqlError error = probe.lastError();
            failure = sqliteOpenFailure(file, folder, error.nativeErrorCode().toInt(), errorText(error));
        } else if (sqliteReadOnly(connection())) {
            failure = sqliteOpenFailure(file, folder, SQLITE_READONLY, {});
        }
    }
    if (!failure.isEmpty()) {
        close();
        throw DbError(failure);
    }
}

void Db::openPostgres(const QString &text, const Options &options)
{
    close();
    ServerAddress address;
    QString invalid;
    if (!ServerAddress::parse(text, &address, &invalid))
        throw DbError(invalid);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kConnection);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
            throw DbError(QStringLiteral("无法连接%1：本机缺少 Qt 的 PostgreSQL 驱动（libqt6sql6-psql）。")
                              .arg(address.description()));
        }
        address.applyTo(db);
        if (!db.open()) {
            const QString driverText = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
            throw DbError(postgresConnectFailure(address, driverText));
        }
    }
    state().dialect = &Dialect::postgres();
    state().path = address.url();
    state().description = address.description();
    try {
        // A writer waits for another workstation's row lock as long as an
        // SQLite writer waits for the file, then says the database is busy.
        run(QStringLiteral("set lock_timeout = %1").arg(options.busyTimeoutMs));
        run(QStringLiteral("set client_min_messages = warning"));
    } catch (const DbError &e) {
        close();
        throw DbError(QStringLiteral("无法使用%1：%2").arg(address.description(), e.message()));
    }
}

void Db::open(const QString &target, const Options &options)
{
    if (ServerAddress::isServerAddress(target))
        openPostgres(target, options);
    else
        openSqlite(target, options);
}

QStringList Db::tableNames()
{
    QSqlQuery q(connection());
    if (!q.exec(dialect().tables()))
        throw DbError(errorText(q.lastError()), dialect().tables());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList Db::columnNames(const QString &table)
{
    QSqlQuery q(connection());
    q.prepare(dialect().columns());
    q.bindValue(QStringLiteral(":t"), table);
    if (!q.exec())
        throw DbError(errorText(q.lastError()), dialect().columns());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void Db::prepareForWriting()
{
    if (dialect().isPostgres())
        return;
    // Several copies of the program on one machine read while one writes.
    QSqlQuery query(connection());
    if (!query.exec(QStringLiteral("pragma journal_mode=wal"))) {
        const QSqlError error = query.lastError();
        throw DbError(sqliteOpenFailure(state().path, QFileInfo(state().path).absolutePath(),
                                        error.nativeErrorCode().toInt(), errorText(error)));
    }
    state().writing = true;
}

void Db::close()
{
    for (const State::Lent &l : state().lent)
        l.statement->detach();
    state().lent.clear(); // their users delete them when done
    state().statements.clear();
    state().transactionDepth = 0;
    state().path.clear();
    state().description.clear();
    const bool writing = std::exchange(state().writing, false);
    if (QSqlDatabase::contains(kConnection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            // Everything goes from the journal into the file itself, so the
            // file alone is the whole database (shops back up by copying
            // it). Closing the last connection does the same; this also
            // holds while another copy of the program still has it open.
            if (db.isOpen() && writing && db.driverName() == QLatin1String("QSQLITE")) {
                QSqlQuery checkpoint(db);
                checkpoint.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
}

bool Db::isOpen()
{
    return QSqlDatabase::contains(kConnection)
        && QSqlDatabase::database(kConnection, false).isOpen();
}

QSqlDatabase Db::connection()
{
    if (!QSqlDatabase::contains(kConnection))
        throw DbError(QStringLiteral("数据库未打开"));
    return QSqlDatabase::database(kConnection, false);
}

const Dialect &Db::dialect() { return *state().dialect; }

QString Db::path() { return state().path; }

QString Db::description() { return state().description; }

void Db::run(const QString &statement)
{
    QSqlQuery query(connection());
    if (!query.exec(statement)) {
        const QSqlError error = query.lastError();
        throw DbError(errorText(error), statement, dialect().fault(error.nativeErrorCode()));
    }
}

Statement *Db::takeStatement(const QString &text)
{
    auto &all = state().statements;
    if (all.size() > std::size_t(kMaxCachedTexts)) {
        all.clear();
        for (State::Lent &l : state().lent)
            l.shelf = nullptr;
    }
    State::Shelf &shelf = all[text];
    std::unique_ptr<Statement> statement;
    if (!shelf.empty()) {
        statement = std::move(shelf.back());
        shelf.pop_back();
    } else {
        statement = Statement::prepare(connection(), text);
    }
    state().lent.push_back({statement.get(), &shelf});
    return statement.release();
}

void Db::returnStatement(const QString &text, Statement *statement)
{
    std::unique_ptr<Statement> owned(statement);
    // Closing the connection forgets what it lent: such a statement is
    // only deleted here.
    auto &lent = state().lent;
    const auto it = std::find_if(lent.rbegin(), lent.rend(),
                                 [statement](const State::Lent &l) { return l.statement == statement; });
    if (it == lent.rend())
        return;
    State::Shelf *shelf = it->shelf;
    *it = lent.back();
    lent.pop_back();
    owned->reset();
    if (!shelf)
        shelf = &state().statements[text];
    if (shelf->size() < kMaxCachedPerText)
        shelf->push_back(std::move(owned));
}

int &Db::transactionDepth() { return state().transactionDepth; }

void Db::onReconnect(std::function<void()> work) { state().reconnectWork.push_back(std::move(work)); }

void Db::reconnected()
{
    for (const auto &work : state().reconnectWork)
        work();
}

bool Db::inTransaction() { return state().transactionDepth > 0; }

} // namespace mz
