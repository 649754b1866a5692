// Material documents in a generated shop (support/shopgen.h), each figure
// against a baseline measured in the same run, on SQLite (…/sqlite) and,
// when MZ_BENCH_POSTGRESQL names a server, on PostgreSQL (…/postgresql):
//   PostPurchase / RawPurchase - posting a 50-line purchase (number, header,
//       lines, stock changes with their log rows, working lines emptied, in
//       one transaction) against the same writes as plain statements in one
//       transaction, with 1 000, 10 000, 100 000 and 200 000 documents of
//       all kinds stored (…/docs1k … /docs200k, ten years of a shop with
//       100 000 materials), and on a day that already has 2 000 and 99 999
//       purchases (…/day2000, …/day99999, over 10 000 documents);
//   Lookup/indexed / Lookup/scan - the material lookup run when the cursor
//       leaves the material box (five columns), through the substring index
//       and as the plain LIKE scan, for a 3-character and a 1-character
//       text, in the ten-year shop.
#include "data/clock.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "support/benchdb.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mz;
using namespace mz::documents;
using mz::bench::Engine;

const QString kOwner = QStringLiteral("bench#1");

struct Shop {
    std::string label;
    std::unique_ptr<bench::Shops> shops;
};

std::vector<Shop> &shops()
{
    static std::vector<Shop> all = [] {
        const shopgen::Size tenYears = shopgen::Size::tenYears();
        std::vector<Shop> s;
        for (const auto &[label, documents] : {std::pair{"docs1k", 1000}, std::pair{"docs10k", 10000},
                                               std::pair{"docs100k", 100000}, std::pair{"docs200k", 200000}})
            s.push_back({label, std::make_unique<bench::Shops>(tenYears.withDocuments(documents))});
        for (const auto &[label, purchases] : {std::pair{"day2000", 2000}, std::pair{"day99999", 99999}}) {
            shopgen::Size busy = tenYears.withDocuments(10000);
            busy.lastDayPurchases = purchases;
            s.push_back({label, std::make_unique<bench::Shops>(busy)});
        }
        return s;
    }();
    return all;
}

bench::Shops &tenYearShop() { return *shops()[3].shops; }


void enterLines()
{
    const QString shown = numbering::assign(numbering::purchase());
    for (int i = 0; i < 50; ++i) {
        auto m = materialForLine(QStringLiteral("CL-%1").arg(i * 1999, 6, 10, QLatin1Char('0')), true);
        LineInput in;
        in.number = shown;
        in.warehouse = QStringLiteral("一号库");
        in.partner = QStringLiteral("甲供应商");
        in.quantity = 2;
        in.price = 10;
        addLine(Kind::Purchase, *m, in, kOwner);
    }
}

void BM_PostPurchase(benchmark::State &state, std::size_t shop, Engine engine)
{
    shops()[shop].shops->use(engine);
    clearLines(Kind::Purchase, kOwner);
    const QString date = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    for (auto _ : state) {
        state.PauseTiming();
        enterLines();
        // The number the screen shows was assigned when it opened; posting
        // takes the final one itself.
        HeaderInput h;
        h.number = numbering::assign(numbering::purchase());
        h.date = date;
        h.partner = QStringLiteral("甲供应商");
        h.warehouse = QStringLiteral("一号库");
        state.ResumeTiming();
        benchmark::DoNotOptimize(post(Kind::Purchase, h, kOwner));
    }
}

// The same rows written by fixed statements: no rules, no numbering.
void BM_RawPurchase(benchmark::State &state, std::size_t shop, Engine engine)
{
    shops()[shop].shops->use(engine);
    clearLines(Kind::Purchase, kOwner);
    const QString date = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    static int n = 0; // the library runs this more than once
    for (auto _ : state) {
        state.PauseTiming();
        enterLines();
        const QString number = QStringLiteral("RAW%1").arg(++n);
        state.ResumeTiming();
        Transaction t;
        Sql(QStringLiteral("insert into purM (单据编号, 日期, 时间, 工号, 单据金额, 供应商, 仓库名称, 合计数量) "
                           "values (:n, :d, '10:00:00', '', 1000, '甲供应商', '一号库', 100)"))
            .bind("n", number)
            .bind("d", date)
            .exec();
        QStringList codes;
        {
            Sql q(QStringLiteral("select 编号, 数量 from pur where owner = :w"));
            q.bind("w", kOwner).exec();
            while (q.next())
                codes << q.value(0).toString();
        }
        for (const QString &code : codes) {
            Sql u(QStringLiteral("update goods set 仓库数量 = 仓库数量 + 2 where 编号 = :bh returning 仓库数量"));
            u.bind("bh", code).exec();
            u.next();
            Sql(QStringLiteral("insert into stocklog (编号, 变动数量, 结存数量, 来源, 单据编号, 工号, 日期, 时间) "
                               "values (:bh, 2, :jc, '材料采购', :n, '', :d, '10:00:00')"))
                .bind("bh", code)
                .bind("jc", u.value(0))
                .bind("n", number)
                .bind("d", date)
                .exec();
        }
        Sql(QStringLiteral("insert into purD (编号, 名称, 型号, 规格, 数量, 单位, 进价, 金额, 折扣, 单据编号, 备注, "
                           "供应商, 仓库名称) select 编号, 名称, 型号, 规格, 数量, 单位, 进价, 金额, 折扣, :n, 备注, "
                           "供应商, 仓库名称 from pur where owner = :w"))
            .bind("n", number)
            .bind("w", kOwner)
            .exec();
        Sql(QStringLiteral("delete from pur where owner = :w")).bind("w", kOwner).exec();
        t.commit();
    }
}

QString lookupText(int which) { return which == 0 ? QStringLiteral("QXZ") : QStringLiteral("板"); }

void BM_Lookup(benchmark::State &state, bool indexed, Engine engine)
{
    tenYearShop().use(engine);
    const QString text = lookupText(int(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "3 characters" : "1 character");
    for (auto _ : state) {
        Sql q;
        if (indexed)
            materialSearch(q, text, SearchColumns::WithBarcode);
        else
            materialScan(q, text, SearchColumns::WithBarcode);
        q.exec();
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// Each benchmark on every engine in turn, so the figures stand side by
// side; timed by the clock, as the server's work is outside this process.
void registerAll()
{
    for (std::size_t s = 0; s < shops().size(); ++s) {
        for (Engine e : bench::engines()) {
            const std::string tail = "/" + shops()[s].label + "/" + bench::engineName(e);
            benchmark::RegisterBenchmark(("BM_PostPurchase" + tail).c_str(), BM_PostPurchase, s, e)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_RawPurchase" + tail).c_str(), BM_RawPurchase, s, e)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (Engine e : bench::engines()) {
        for (bool indexed : {true, false}) {
            benchmark::RegisterBenchmark(
                (std::string(indexed ? "Lookup/indexed/" : "Lookup/scan/") + bench::engineName(e)).c_str(), BM_Lookup,
                indexed, e)
                ->Arg(0)
                ->Arg(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (bench::benchServer().isEmpty())
        std::fprintf(stderr, "bench_documents: MZ_BENCH_POSTGRESQL not set, SQLite only\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Shop &s : shops())
        s.shops->finish();
    return 0;
}
