#include "data/database.h"

#include "data/error.h"
#include "data/statement.h"

#include <QDir>
#include <QFileInfo>
#include <unordered_map>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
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
    for (const State::Lent &l : state().lent)
        l.statement->detach();
    state().lent.clear(); // their users delete them when done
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

} // namespace mz
