// Cost of the statement helper against the same lookup done with the
// engine's own client library at its barest (a raw prepared SQLite
// statement, a libpq prepared statement) and with a bare QSqlQuery
// prepared once, in the same run, on the same database: a material looked
// up by its code among the 100 000 of the ten-year shop (support/shopgen.h),
// three columns read. Every benchmark runs
// on SQLite (…/sqlite) and, when MZ_BENCH_POSTGRESQL names a server, on
// PostgreSQL (…/postgresql), side by side.
#include "data/database.h"
#include "data/server.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "support/benchdb.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using mz::bench::Engine;

// The first 20 000 materials of the ten-year shop, in turn.
constexpr int kMaterials = 20000;

QString code(int i) { return QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')); }

mz::bench::Shops &shops()
{
    static mz::bench::Shops s(mz::shopgen::Size::tenYears());
    return s;
}

const QString kLookup = QStringLiteral("select 名称, 仓库数量, 进价 from goods where 编号 = :bh");

void BM_Helper(benchmark::State &state, Engine engine)
{
    shops().use(engine);
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        mz::Sql q(kLookup);
        q.bind("bh", code(i++ % kMaterials)).exec();
        if (q.next())
            sum += q.value(1).toDouble() + q.value(2).toDouble() + q.value(0).toString().size();
    }
    benchmark::DoNotOptimize(sum);
}

void BM_QSqlQueryPreparedOnce(benchmark::State &state, Engine engine)
{
    shops().use(engine);
    QSqlQuery q(mz::Db::connection());
    q.setForwardOnly(true);
    q.prepare(kLookup);
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        q.bindValue(QStringLiteral(":bh"), code(i++ % kMaterials));
        q.exec();
        if (q.next())
            sum += q.value(1).toDouble() + q.value(2).toDouble() + q.value(0).toString().size();
        q.finish();
    }
    benchmark::DoNotOptimize(sum);
}

void BM_RawSqlite(benchmark::State &state)
{
    const QString path = shops().use(Engine::Sqlite);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = kLookup.toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    const int param = sqlite3_bind_parameter_index(stmt, ":bh");
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        // The same work the helper does: text in as UTF-16, text out as a QString.
        const QString bh = code(i++ % kMaterials);
        sqlite3_bind_text16(stmt, param, bh.utf16(), int(bh.size() * 2), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf16(
                static_cast<const char16_t *>(sqlite3_column_text16(stmt, 0)),
                sqlite3_column_bytes16(stmt, 0) / 2);
            sum += sqlite3_column_double(stmt, 1) + sqlite3_column_double(stmt, 2) + name.size();
        }
        sqlite3_reset(stmt);
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// libpq on a connection of its own, prepared once, text in and out: the
// floor for one round trip to the server.
void BM_RawLibpq(benchmark::State &state)
{
    mz::ServerAddress address;
    mz::ServerAddress::parse(shops().use(Engine::Postgres), &address, nullptr);
    std::vector<const char *> keys, values;
    const auto pairs = address.keywords();
    for (const auto &[k, v] : pairs) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *db = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(db) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(db));
        PQfinish(db);
        return;
    }
    PQclear(PQprepare(db, "lookup", "select 名称, 仓库数量, 进价 from goods where 编号 = $1", 1, nullptr));
    int i = 0;
    double sum = 0;
    for (auto _ : state) {
        const QByteArray bh = code(i++ % kMaterials).toUtf8();
        const char *params[] = {bh.constData()};
        PGresult *r = PQexecPrepared(db, "lookup", 1, params, nullptr, nullptr, 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
            const QString name = QString::fromUtf8(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
            sum += std::atof(PQgetvalue(r, 0, 1)) + std::atof(PQgetvalue(r, 0, 2)) + name.size();
        }
        PQclear(r);
    }
    benchmark::DoNotOptimize(sum);
    PQfinish(db);
}

// Each benchmark on every engine in turn, so the figures stand side by side.
// Timed by the clock: the server's share of the work is in another process,
// outside this one's CPU time.
void registerAll()
{
    const auto both = [](const std::string &name, void (*fn)(benchmark::State &, Engine)) {
        for (Engine e : mz::bench::engines())
            benchmark::RegisterBenchmark((name + "/" + mz::bench::engineName(e)).c_str(), fn, e)->UseRealTime();
    };
    both("BM_Helper", BM_Helper);
    both("BM_QSqlQueryPreparedOnce", BM_QSqlQueryPreparedOnce);
    benchmark::RegisterBenchmark("BM_RawSqlite/sqlite", BM_RawSqlite)->UseRealTime();
    if (mz::bench::engines().contains(Engine::Postgres))
        benchmark::RegisterBenchmark("BM_RawLibpq/postgresql", BM_RawLibpq)->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (mz::bench::benchServer().isEmpty())
        std::fprintf(stderr, "bench_sql: MZ_BENCH_POSTGRESQL not set, SQLite only\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shops().finish();
    return 0;
}
