// Cost of the statement helper against the same lookup done with a raw
// prepared SQLite statement (and with a bare QSqlQuery prepared once), in
// the same run, on the same file: a material looked up by its code among
// 20 000, three columns read.
#include "data/database.h"
#include "data/migrations.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kMaterials = 20000;

QString code(int i) { return QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')); }

struct Shop {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    Shop()
    {
        mz::Db::openSqlite(path);
        mz::migrate();
        mz::Transaction t;
        mz::Sql insert(QStringLiteral("insert into goods (编号, 名称, 仓库数量, 进价) values (:bh, :mc, :sl, :jj)"));
        for (int i = 0; i < kMaterials; ++i) {
            insert.bind("bh", code(i)).bind("mc", QStringLiteral("材料%1").arg(i)).bind("sl", i % 50).bind("jj", 1.5 + i % 7);
            insert.exec();
        }
        t.commit();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

const QString kLookup = QStringLiteral("select 名称, 仓库数量, 进价 from goods where 编号 = :bh");

void BM_Helper(benchmark::State &state)
{
    shop();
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
BENCHMARK(BM_Helper);

void BM_QSqlQueryPreparedOnce(benchmark::State &state)
{
    shop();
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
BENCHMARK(BM_QSqlQueryPreparedOnce);

void BM_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(shop().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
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
BENCHMARK(BM_RawSqlite);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mz::Db::close();
    return 0;
}
