// Cost of a writing unit of work run through atomically() (SQLite: begin
// immediate; PostgreSQL: serializable, after taking its turn among the
// writers) against the same statements between a plain begin and commit:
// one material's stock changed and logged, the heart of a one-line
// posting, among 20 000 materials. Every benchmark runs on SQLite
// (…/sqlite) and, when MZ_BENCH_POSTGRESQL names a server, on PostgreSQL
// (…/postgresql), side by side.
#include "data/database.h"
#include "data/sql.h"
#include "data/stocklog.h"
#include "data/transaction.h"
#include "support/benchdb.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using mz::bench::Engine;

constexpr int kMaterials = 20000;

QString code(int i) { return QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill()
{
    mz::Transaction t;
    mz::Sql insert(QStringLiteral("insert into goods (编号, 名称, 仓库数量, 进价) values (:bh, :mc, :sl, :jj)"));
    for (int i = 0; i < kMaterials; ++i) {
        insert.bind("bh", code(i)).bind("mc", QStringLiteral("材料%1").arg(i)).bind("sl", i % 50).bind("jj", 1.5 + i % 7);
        insert.exec();
    }
    t.commit();
}

mz::bench::Shops &shops()
{
    static mz::bench::Shops s(fill);
    return s;
}

const mz::stocklog::Source kSource = {QStringLiteral("材料采购"), QStringLiteral("JH2026031500001")};

void BM_Atomically(benchmark::State &state, Engine engine)
{
    shops().use(engine);
    int i = 0;
    for (auto _ : state) {
        const QString c = code(i++ % kMaterials);
        mz::atomically([&] { mz::stocklog::add(c, 1, kSource); });
    }
}

// The floor: the same statements in the engine's plainest transaction.
void BM_PlainBeginCommit(benchmark::State &state, Engine engine)
{
    shops().use(engine);
    int i = 0;
    for (auto _ : state) {
        const QString c = code(i++ % kMaterials);
        mz::Db::run(QStringLiteral("begin"));
        mz::stocklog::add(c, 1, kSource);
        mz::Db::run(QStringLiteral("commit"));
    }
}

// The engine's write transaction without its turn among the writers
// (PostgreSQL: serializable alone), to tell the two costs apart.
void BM_BeginWriteWithoutTurn(benchmark::State &state, Engine engine)
{
    shops().use(engine);
    int i = 0;
    for (auto _ : state) {
        const QString c = code(i++ % kMaterials);
        mz::Db::run(mz::Db::dialect().beginWrite());
        mz::stocklog::add(c, 1, kSource);
        mz::Db::run(QStringLiteral("commit"));
    }
}

// Timed by the clock: the server's share of the work is in another process.
void registerAll()
{
    const auto both = [](const std::string &name, void (*fn)(benchmark::State &, Engine)) {
        for (Engine e : mz::bench::engines())
            benchmark::RegisterBenchmark((name + "/" + mz::bench::engineName(e)).c_str(), fn, e)->UseRealTime();
    };
    both("BM_Atomically", BM_Atomically);
    both("BM_PlainBeginCommit", BM_PlainBeginCommit);
    both("BM_BeginWriteWithoutTurn", BM_BeginWriteWithoutTurn);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (mz::bench::benchServer().isEmpty())
        std::fprintf(stderr, "bench_transactions: MZ_BENCH_POSTGRESQL not set, SQLite only\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shops().finish();
    return 0;
}
