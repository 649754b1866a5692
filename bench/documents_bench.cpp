// Material documents among 100 000 materials, each figure against a
// baseline measured in the same run:
//   PostPurchase / RawPurchase - posting a 50-line purchase (number, header,
//       lines, stock changes with their log rows, working lines emptied, in
//       one transaction) against the same writes as plain statements in one
//       transaction;
//   Lookup/indexed / Lookup/scan - the material lookup run when the cursor
//       leaves the material box (five columns), through the substring index
//       and as the plain LIKE scan, for a 3-character and a 1-character text.
#include "data/clock.h"
#include "data/database.h"
#include "data/migrations.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mz;
using namespace mz::documents;

constexpr int kMaterials = 100000;
const QString kOwner = QStringLiteral("bench#1");

struct Shop {
    QTemporaryDir dir;
    Shop()
    {
        Db::openSqlite(dir.filePath(QStringLiteral("mzdb.mdb")));
        migrate();
        const QString names[] = {QStringLiteral("亚克力板"), QStringLiteral("不锈钢字"), QStringLiteral("LED模组"),
                                 QStringLiteral("喷绘布"), QStringLiteral("铝塑板"), QStringLiteral("PVC发泡板"),
                                 QStringLiteral("灯箱布"), QStringLiteral("钛金字"), QStringLiteral("写真纸")};
        QRandomGenerator random(42);
        auto letters = [&random](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += QChar(u'A' + random.bounded(26));
            return s;
        };
        Transaction t;
        Sql insert(QStringLiteral("insert into goods (编号, 商品编码, 名称, 拼音码, 五笔码, 型号, 规格, 单位, 进价, 售价, "
                                  "仓库数量) values (:bh, :bm, :mc, :py, :wb, '3mm', '1220*2440', '张', 10, 15, 100)"));
        for (int i = 0; i < kMaterials; ++i) {
            insert.bind("bh", QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')))
                .bind("bm", QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')))
                .bind("mc", names[i % 9] + QString::number(i % 97))
                .bind("py", letters(5))
                .bind("wb", letters(4))
                .exec();
        }
        t.commit();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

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

void BM_PostPurchase(benchmark::State &state)
{
    shop();
    for (auto _ : state) {
        state.PauseTiming();
        enterLines();
        // The number the screen shows was assigned when it opened; posting
        // takes the final one itself.
        HeaderInput h;
        h.number = numbering::assign(numbering::purchase());
        state.ResumeTiming();
        h.date = QStringLiteral("2026-03-15");
        h.partner = QStringLiteral("甲供应商");
        h.warehouse = QStringLiteral("一号库");
        benchmark::DoNotOptimize(post(Kind::Purchase, h, kOwner));
    }
}
BENCHMARK(BM_PostPurchase)->Unit(benchmark::kMillisecond);

// The same rows written by fixed statements: no rules, no numbering.
void BM_RawPurchase(benchmark::State &state)
{
    shop();
    static int n = 0; // the library runs this more than once
    for (auto _ : state) {
        state.PauseTiming();
        enterLines();
        const QString number = QStringLiteral("RAW%1").arg(++n);
        state.ResumeTiming();
        Transaction t;
        Sql(QStringLiteral("insert into purM (单据编号, 日期, 时间, 工号, 单据金额, 供应商, 仓库名称, 合计数量) "
                           "values (:n, '2026-03-15', '10:00:00', '', 1000, '甲供应商', '一号库', 100)"))
            .bind("n", number)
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
                               "values (:bh, 2, :jc, '材料采购', :n, '', '2026-03-15', '10:00:00')"))
                .bind("bh", code)
                .bind("jc", u.value(0))
                .bind("n", number)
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
BENCHMARK(BM_RawPurchase)->Unit(benchmark::kMillisecond);

QString lookupText(int which) { return which == 0 ? QStringLiteral("QXZ") : QStringLiteral("板"); }

template <bool Indexed>
void BM_Lookup(benchmark::State &state)
{
    shop();
    const QString text = lookupText(int(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "3 characters" : "1 character");
    for (auto _ : state) {
        Sql q;
        if (Indexed)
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
BENCHMARK_TEMPLATE(BM_Lookup, true)->Name("Lookup/indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Lookup, false)->Name("Lookup/scan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Db::close();
    return 0;
}
