// What making sure of the database costs at start-up, on a shop's
// generated history: the check that every table and column is there (each
// start, both engines), and SQLite's quick check of the file, whose cost
// grows with the file. The program checks a file up to
// integrity::kCheckBeforeLoginUpTo before the login and a larger one after
// it, in the background; these figures are what that limit rests on.
//
// The generated shops are kept between runs beside the benchmarks
// (bench-cache/, or the folder MZ_BENCH_CACHE names), named by what made
// them; the first run generates them, which takes minutes for ten years.
#include "data/database.h"
#include "data/integrity.h"
#include "data/migrations.h"
#include "support/benchdb.h"
#include "support/shopgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace mz;

namespace {

constexpr quint64 kSeed = 20260315;

struct History {
    const char *name;
    shopgen::Size size;
};

QList<History> histories()
{
    const shopgen::Size ten = shopgen::Size::tenYears();
    return {{"year", ten.withDocuments(20000)}, {"tenYears", ten}};
}

QString cacheFolder()
{
    const QString named = qEnvironmentVariable("MZ_BENCH_CACHE");
    return named.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-cache") : named;
}

// The shop's SQLite file, generated the first time it is asked for.
QString shopFile(const shopgen::Size &size)
{
    QDir().mkpath(cacheFolder());
    const QString file = QDir(cacheFolder()).filePath(QStringLiteral("shop-%1.mdb").arg(shopgen::fingerprint(size, kSeed)));
    if (QFileInfo::exists(file))
        return file;
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    std::fprintf(stderr, "bench_startup: generating %s (once)\n", qPrintable(file));
    Db::open(part);
    migrate();
    shopgen::generate(size, kSeed);
    Db::close(); // everything into the file itself
    QFile::rename(part, file);
    return file;
}

void quickCheck(benchmark::State &state, const shopgen::Size &size)
{
    const QString file = shopFile(size);
    const qint64 bytes = integrity::checkedSize(file);
    for (auto _ : state) {
        integrity::FileCheck check(file);
        const QStringList problems = check.run();
        if (!problems.isEmpty()) {
            state.SkipWithError("the generated shop's file is damaged");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
}

bench::Shops &emptyShops()
{
    static bench::Shops shops([] {});
    return shops;
}

// The check every start makes: it reads the engine's catalogue, whatever
// the rows; on the ten years' file, and on a new database of each engine.
void schemaCheck(benchmark::State &state, const QString &target)
{
    Db::open(target);
    for (auto _ : state) {
        const QStringList missing = integrity::missingSchema(false);
        if (!missing.isEmpty()) {
            state.SkipWithError("the shop lacks tables");
            break;
        }
    }
    Db::close();
}

void registerAll()
{
    for (const History &h : histories()) {
        benchmark::RegisterBenchmark(QStringLiteral("BM_QuickCheck/%1").arg(QLatin1String(h.name)).toUtf8().constData(),
                                     [size = h.size](benchmark::State &s) { quickCheck(s, size); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    const shopgen::Size ten = shopgen::Size::tenYears();
    benchmark::RegisterBenchmark("BM_SchemaCheck/tenYears/sqlite",
                                 [ten](benchmark::State &s) { schemaCheck(s, shopFile(ten)); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const bench::Engine engine : bench::engines()) {
        benchmark::RegisterBenchmark(
            QStringLiteral("BM_SchemaCheck/new/%1").arg(QLatin1String(bench::engineName(engine))).toUtf8().constData(),
            [engine](benchmark::State &s) {
                const QString target = emptyShops().use(engine);
                Db::close();
                schemaCheck(s, target);
            })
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    emptyShops().finish();
    return 0;
}
