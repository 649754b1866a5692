#include "data/database.h"

#include "data/error.h"

#include <QDir>
#include <QFileInfo>
#include <unordered_map>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace mz {

namespace {

const QString kConnection = QStringLiteral("mz");
constexpr std::size_t kMaxCachedPerText = 4;
constexpr qsizetype kMaxCachedTexts = 256;

struct State {
    const Dialect *dialect = &Dialect::sqlite();
    QString path;
    int transactionDepth = 0;
    quint64 generation = 0;
    std::unordered_map<QString, std::vector<std::unique_ptr<QSqlQuery>>> statements;
};

State &state()
{
    static State s;
    return s;
}

QString errorText(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.text().trimmed() : db;
}

} // namespace

void Db::openSqlite(const QString &path, const Options &options)
{
    close();
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
        if (!db.open()) {
            const QString text = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
            throw DbError(text);
        }
    }
    state().dialect = &Dialect::sqlite();
    state().path = info.absoluteFilePath();
    try {
        // The first statement reads the file: a file that is not a database,
        // or one another program holds locked, fails here.
        run(QStringLiteral("pragma journal_mode=wal"));
        run(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &) {
        close();
        throw;
    }
}

void Db::close()
{
    ++state().generation;
    state().statements.clear();
    state().transactionDepth = 0;
    state().path.clear();
    if (QSqlDatabase::contains(kConnection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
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

void Db::run(const QString &statement)
{
    QSqlQuery query(connection());
    if (!query.exec(statement))
        throw DbError(errorText(query.lastError()), statement);
}

QSqlQuery *Db::takeStatement(const QString &text, quint64 *generation)
{
    *generation = state().generation;
    if (state().statements.size() > std::size_t(kMaxCachedTexts))
        state().statements.clear();
    auto &cached = state().statements[text];
    if (!cached.empty()) {
        QSqlQuery *query = cached.back().release();
        cached.pop_back();
        return query;
    }
    auto query = std::make_unique<QSqlQuery>(connection());
    query->setForwardOnly(true);
    if (!query->prepare(text))
        throw DbError(errorText(query->lastError()), text);
    return query.release();
}

void Db::returnStatement(const QString &text, QSqlQuery *query, quint64 generation)
{
    std::unique_ptr<QSqlQuery> owned(query);
    if (generation != state().generation || !isOpen())
        return;
    owned->finish();
    auto &cached = state().statements[text];
    if (cached.size() < kMaxCachedPerText)
        cached.push_back(std::move(owned));
}

int &Db::transactionDepth() { return state().transactionDepth; }

} // namespace mz
