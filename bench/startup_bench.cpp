// What making sure of the database costs at start-up, on the generated
// shop: the check that every table and column is there (each start, both
// engines), and SQLite's quick check of the file, whose cost grows with
// the file. The program checks a file up to integrity::kCheckBeforeLoginUpTo
// before the login and a larger one after it, in the background; these
// figures are what that limit rests on.
#include "data/database.h"
#include "data/integrity.h"
#include "support/benchdb.h"
#include "support/shopgen.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace mz;
using mz::bench::Engine;

namespace {

struct Shop {
    std::string label;
    std::unique_ptr<bench::Shops> shops;
};

// The ten years, and 10 000 documents (about half a year of them), as the
// posting benchmark has them (the same shops, made once for both).
std::vector<Shop> &shops()
{
    static std::vector<Shop> all = [] {
        const shopgen::Size tenYears = shopgen::Size::tenYears();
        std::vector<Shop> s;
        s.push_back({"docs10k", std::make_unique<bench::Shops>(tenYears.withDocuments(10000))});
        s.push_back({"tenYears", std::make_unique<bench::Shops>(tenYears.withDocuments(200000))});
        return s;
    }();
    return all;
}

// The program has the file open while the check reads it.
void quickCheck(benchmark::State &state, bench::Shops &shop)
{
    const QString file = shop.use(Engine::Sqlite);
    const qint64 bytes = integrity::checkedSize(file);
    for (auto _ : state) {
        integrity::FileCheck check(file);
        if (!check.run().isEmpty()) {
            state.SkipWithError("the generated shop's file is damaged");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
}

// It reads the engine's catalogue, whatever the rows.
void schemaCheck(benchmark::State &state, bench::Shops &shop, Engine engine)
{
    shop.use(engine);
    for (auto _ : state) {
        if (!integrity::missingSchema(false).isEmpty()) {
            state.SkipWithError("the shop lacks tables");
            return;
        }
    }
}

void registerAll()
{
    for (Shop &s : shops()) {
        bench::Shops *shop = s.shops.get();
        benchmark::RegisterBenchmark(("BM_QuickCheck/" + s.label + "/sqlite").c_str(),
                                     [shop](benchmark::State &st) { quickCheck(st, *shop); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    bench::Shops *tenYears = shops().back().shops.get();
    for (const Engine engine : bench::engines()) {
        benchmark::RegisterBenchmark((std::string("BM_SchemaCheck/tenYears/") + bench::engineName(engine)).c_str(),
                                     [tenYears, engine](benchmark::State &st) { schemaCheck(st, *tenYears, engine); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (bench::benchServer().isEmpty())
        std::fprintf(stderr, "bench_startup: MZ_BENCH_POSTGRESQL not set, SQLite only\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Shop &s : shops())
        s.shops->finish();
    return 0;
}
