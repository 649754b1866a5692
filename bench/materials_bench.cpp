// Quick search over the 100 000 materials of the ten-year shop
// (support/shopgen.h), one keystroke at a time, against a
// raw LIKE query over the same seven columns on the same database in the
// same run, on SQLite (…/sqlite) and, when MZ_BENCH_POSTGRESQL names a
// server, on PostgreSQL (…/postgresql) beside it. Three levels are measured:
//   RawLike     - the engine's client library (sqlite3, libpq) with the
//                 statement prepared once, the seven LIKE conditions as the
//                 dialect writes them, every match read with its id and
//                 stock value (the floor);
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
#include "data/server.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/look.h"
#include "kit/messages.h"
#include "masterdata/catalog.h"
#include "masterdata/recordlist.h"
#include "masterdata/spzl.h"
#include "support/benchdb.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using mz::bench::Engine;

mz::bench::Shops &shops()
{
    static mz::bench::Shops s(mz::shopgen::Size::tenYears());
    return s;
}

// The search texts, by the benchmark's argument.
QString searchText(int which) { return which == 0 ? QStringLiteral("板") : QStringLiteral("CL-00012"); }
void label(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "common text" : "narrow text");
}

const char *const kSearchColumns[] = {"编号", "商品编码", "名称", "型号", "规格", "分类", "厂家"};

// The seven conditions as the screen's dialect writes them, on one
// parameter written as `param`.
QByteArray rawSearch(const QString &param)
{
    QStringList conditions;
    for (const char *c : kSearchColumns)
        conditions << mz::Db::dialect().contains(QString::fromUtf8(c), QStringLiteral("p")).replace(QStringLiteral(":p"), param);
    return (QStringLiteral("select id, 仓库数量, (仓库数量*进价) from goods where ")
            + conditions.join(QStringLiteral(" or ")))
        .toUtf8();
}

void BM_RawLike(benchmark::State &state, Engine engine)
{
    const QString target = shops().use(engine);
    const QByteArray pattern = (QLatin1Char('%') + searchText(int(state.range(0))) + QLatin1Char('%')).toUtf8();
    qint64 rows = 0;
    double sum = 0;
    if (engine == Engine::Sqlite) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(target.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, rawSearch(QStringLiteral("?1")).constData(), -1, &stmt, nullptr);
        for (auto _ : state) {
            sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                sum += double(sqlite3_column_int64(stmt, 0)) + sqlite3_column_double(stmt, 1)
                       + sqlite3_column_double(stmt, 2);
            }
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    } else {
        mz::ServerAddress address;
        mz::ServerAddress::parse(target, &address, nullptr);
        const auto pairs = address.keywords();
        std::vector<const char *> keys, values;
        for (const auto &[k, v] : pairs) {
            keys.push_back(k.constData());
            values.push_back(v.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        PGconn *db = PQconnectdbParams(keys.data(), values.data(), 0);
        PQclear(PQprepare(db, "search", rawSearch(QStringLiteral("$1")).constData(), 1, nullptr));
        const char *params[] = {pattern.constData()};
        for (auto _ : state) {
            PGresult *r = PQexecPrepared(db, "search", 1, params, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQresultErrorMessage(r));
                PQclear(r);
                break;
            }
            for (int i = 0, n = PQntuples(r); i < n; ++i) {
                ++rows;
                sum += std::atof(PQgetvalue(r, i, 0)) + std::atof(PQgetvalue(r, i, 1))
                       + std::atof(PQgetvalue(r, i, 2));
            }
            PQclear(r);
        }
        PQfinish(db);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["matches"] = double(rows) / double(state.iterations());
    label(state);
}

void BM_ListSearch(benchmark::State &state, Engine engine)
{
    shops().use(engine);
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

void BM_ScreenKey(benchmark::State &state, Engine engine)
{
    shops().use(engine);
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
// Each benchmark on every engine in turn, so the figures stand side by side.
// Timed by the clock: the server's share of the work is in another process,
// outside this one's CPU time.
void registerAll()
{
    using Bench = void (*)(benchmark::State &, Engine);
    const std::pair<const char *, Bench> all[] = {
        {"BM_RawLike", BM_RawLike}, {"BM_ListSearch", BM_ListSearch}, {"BM_ScreenKey", BM_ScreenKey}};
    for (const auto &[name, fn] : all) {
        for (Engine e : mz::bench::engines()) {
            auto *b = benchmark::RegisterBenchmark((std::string(name) + "/" + mz::bench::engineName(e)).c_str(), fn, e)
                          ->Arg(0)
                          ->Arg(1)
                          ->Unit(benchmark::kMillisecond)
                          ->UseRealTime();
            // A fixed number of keystrokes: past some hundred quick ones
            // the screen's pending layout work grows without end (seen on
            // the server's narrow search, where a keystroke takes ~10 ms).
            if (fn == BM_ScreenKey)
                b->Iterations(20);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mz::applyLook(app);
    mz::installScreenKeys();
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (mz::bench::benchServer().isEmpty())
        std::fprintf(stderr, "bench_materials: MZ_BENCH_POSTGRESQL not set, SQLite only\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shops().finish();
    return 0;
}
