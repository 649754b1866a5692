// Quick search over 100 000 materials, one keystroke at a time, against a
// raw LIKE query over the same seven columns on the same file in the same
// run. Three levels are measured:
//   RawLike     - sqlite3 prepared once, the seven LIKE conditions, every
//                 match stepped and its id and stock value read (the floor);
//   ListSearch  - what the screen's list does per keystroke: the statement
//                 built from the screen's description, run through the
//                 statement helper, ids and footer sums kept, the first page
//                 of rows read for display;
//   ScreenKey   - the whole screen: the last character typed into the
//                 quick search box of the material screen and the grid
//                 repainted.
// Search texts: a common one ("板", about a third of the rows match) and a
// narrow one (a code prefix matching ten rows).
#include "data/database.h"
#include "data/migrations.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/look.h"
#include "kit/messages.h"
#include "masterdata/catalog.h"
#include "masterdata/recordlist.h"
#include "masterdata/spzl.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

constexpr int kMaterials = 100000;

struct Shop {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    Shop()
    {
        mz::Db::openSqlite(path);
        mz::migrate();
        const QString names[] = {QStringLiteral("亚克力板"), QStringLiteral("不锈钢字"), QStringLiteral("LED模组"),
                                 QStringLiteral("喷绘布"), QStringLiteral("铝塑板"), QStringLiteral("PVC发泡板"),
                                 QStringLiteral("灯箱布"), QStringLiteral("钛金字"), QStringLiteral("写真纸")};
        const QString kinds[] = {QStringLiteral("板材"), QStringLiteral("字类"), QStringLiteral("灯具"),
                                 QStringLiteral("耗材")};
        const QString makers[] = {QStringLiteral("吉祥"), QStringLiteral("华美"), QStringLiteral("明亮"),
                                  QStringLiteral("恒通"), QStringLiteral("彩虹")};
        mz::Transaction t;
        mz::Sql insert(QStringLiteral("insert into goods (编号, 商品编码, 名称, 型号, 规格, 分类, 单位, 进价, 售价, "
                                      "仓库数量, 厂家) values (:bh, :bm, :mc, :xh, :gg, :fl, :dw, :jj, :sj, :sl, :cj)"));
        for (int i = 0; i < kMaterials; ++i) {
            insert.bind("bh", QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')))
                .bind("bm", QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')))
                .bind("mc", names[i % 9])
                .bind("xh", QStringLiteral("%1mm").arg(i % 12 + 1))
                .bind("gg", QStringLiteral("1220*2440"))
                .bind("fl", kinds[i % 4])
                .bind("dw", QStringLiteral("张"))
                .bind("jj", 10.0 + i % 90)
                .bind("sj", 15.0 + i % 120)
                .bind("sl", double(i % 300))
                .bind("cj", makers[i % 5])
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

// The search texts, by the benchmark's argument.
QString searchText(int which) { return which == 0 ? QStringLiteral("板") : QStringLiteral("CL-00012"); }
void label(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "common text" : "narrow text");
}

void BM_RawLike(benchmark::State &state)
{
    shop();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(shop().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "select id, 仓库数量, (仓库数量*进价) from goods where 编号 like ?1 or 商品编码 like ?1 "
                      "or 名称 like ?1 or 型号 like ?1 or 规格 like ?1 or 分类 like ?1 or 厂家 like ?1";
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const QByteArray pattern = (QLatin1Char('%') + searchText(int(state.range(0))) + QLatin1Char('%')).toUtf8();
    qint64 rows = 0;
    double sum = 0;
    for (auto _ : state) {
        sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            sum += double(sqlite3_column_int64(stmt, 0)) + sqlite3_column_double(stmt, 1)
                   + sqlite3_column_double(stmt, 2);
        }
        sqlite3_reset(stmt);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["matches"] = double(rows) / double(state.iterations());
    label(state);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_RawLike)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ListSearch(benchmark::State &state)
{
    shop();
    const mz::masterdata::Screen &screen = mz::masterdata::materials();
    QList<mz::masterdata::RecordList::Column> columns;
    for (const mz::masterdata::GridColumn &c : screen.grid)
        columns << mz::masterdata::RecordList::Column{c.column, c.title};
    mz::masterdata::RecordList list(mz::masterdata::selectLine(screen), columns,
                                    {QStringLiteral("仓库数量"), QStringLiteral("库存金额")});
    const QString text = searchText(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        mz::masterdata::RecordList::Parameters parameters;
        for (const mz::masterdata::SearchColumn &c : screen.search)
            parameters << qMakePair(c.parameter, QVariant(QLatin1Char('%') + text + QLatin1Char('%')));
        list.load(mz::masterdata::listLines(screen, true), parameters);
        benchmark::DoNotOptimize(list.data(list.index(0, 0)));
        rows += list.rowCount();
    }
    state.counters["matches"] = double(rows) / double(state.iterations());
    label(state);
}
BENCHMARK(BM_ListSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScreenKey(benchmark::State &state)
{
    shop();
    mz::MessageRecorder messages; // any message would fail the run below
    auto screen = std::make_unique<mz::masterdata::TSpzlForm>();
    screen->resize(1200, 700);
    screen->show();
    if (!QTest::qWaitForWindowExposed(screen.get())) {
        state.SkipWithError("the material screen did not show");
        return;
    }
    auto *box = screen->findChild<QLineEdit *>(QStringLiteral("syedit"));
    auto *grid = screen->findChild<mz::Grid *>(QStringLiteral("spzlgrid"));
    const QString text = searchText(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        box->setText(text.chopped(1)); // all but the last character typed
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // Chinese comes from the input method as committed text.
        QInputMethodEvent typed;
        typed.setCommitString(text.right(1));
        QCoreApplication::sendEvent(box, &typed);
        grid->viewport()->repaint();
        rows += grid->model()->rowCount();
    }
    state.counters["matches"] = double(rows) / double(state.iterations());
    label(state);
    if (!messages.messages().isEmpty())
        state.SkipWithError(qPrintable(messages.messages().first().text));
}
BENCHMARK(BM_ScreenKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mz::applyLook(app);
    mz::installScreenKeys();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
