// The program's grid over 100 000 rows of a query (purchase lines of the
// ten-year shop), against plain Qt views
// in the same run: opening (model filled, view shown and painted) and
// scrolling (one page down and a repaint). Baselines: a QTableView over a
// QStandardItemModel filled from the same statement (the usual "read it all"
// way), and a bare QTableView over the same lazily fetched QueryModel (what
// the grid's columns, formats, colours and footer cost on top).
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "kit/grid.h"
#include "kit/look.h"
#include "kit/querymodel.h"
#include "support/benchdb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;
const QString kSelect =
    QStringLiteral("select 编号, 名称, 型号, 规格, 数量, 单位, 进价, 金额 from purD order by id limit 100000");

// The purchase lines of the ten-year shop (support/shopgen.h), on SQLite.
mz::bench::Shops &shop()
{
    static mz::bench::Shops s(mz::shopgen::Size::tenYears());
    return s;
}

void openQuery(mz::QueryModel &model)
{
    model.open([](mz::Sql &sql) { sql.add(kSelect); });
}

QList<mz::GridColumn> columns()
{
    using mz::DisplayFormat;
    return {{.field = QStringLiteral("编号")},
            {.field = QStringLiteral("名称")},
            {.field = QStringLiteral("型号")},
            {.field = QStringLiteral("规格"), .footerText = QStringLiteral("合计：")},
            {.field = QStringLiteral("数量"), .format = DisplayFormat::General, .footerSum = true},
            {.field = QStringLiteral("单位")},
            {.field = QStringLiteral("进价"), .format = DisplayFormat::Money},
            {.field = QStringLiteral("金额"), .format = DisplayFormat::Grouped, .footerSum = true}};
}

void fillStandard(QStandardItemModel &model)
{
    mz::Sql sql(kSelect);
    sql.exec();
    const int columns = sql.record().count();
    model.setColumnCount(columns);
    QList<QStandardItem *> row;
    while (sql.next()) {
        row.clear();
        for (int c = 0; c < columns; ++c) {
            auto *item = new QStandardItem;
            item->setData(sql.value(c), Qt::DisplayRole);
            row.append(item);
        }
        model.appendRow(row);
    }
}

void showAndPaint(QTableView &view)
{
    view.resize(900, 600);
    view.show();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

// One page down and the repaint it causes; back to the top at the end.
void pageDown(QTableView &view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    view.viewport()->repaint();
    if (view.currentIndex().row() >= kRows - 1)
        view.setCurrentIndex(view.model()->index(0, 0));
}

void BM_Open_Grid(benchmark::State &state)
{
    for (auto _ : state) {
        mz::QueryModel model;
        mz::Grid grid;
        grid.setColumns(columns());
        grid.setModel(&model);
        openQuery(model);
        showAndPaint(grid);
        benchmark::DoNotOptimize(grid.footerSum(QStringLiteral("金额")));
    }
}

// The same without footer sums: the sums are one more pass over the whole
// result (the rows themselves are still read lazily).
void BM_Open_GridWithoutFooter(benchmark::State &state)
{
    QList<mz::GridColumn> plain = columns();
    for (mz::GridColumn &column : plain) {
        column.footerSum = false;
        column.footerText.clear();
    }
    for (auto _ : state) {
        mz::QueryModel model;
        mz::Grid grid;
        grid.setColumns(plain);
        grid.setModel(&model);
        openQuery(model);
        showAndPaint(grid);
    }
}

void BM_Open_PlainViewOverQueryModel(benchmark::State &state)
{
    for (auto _ : state) {
        mz::QueryModel model;
        QTableView view;
        view.setModel(&model);
        openQuery(model);
        showAndPaint(view);
    }
}

void BM_Open_PlainViewOverStandardModel(benchmark::State &state)
{
    for (auto _ : state) {
        QStandardItemModel model;
        fillStandard(model);
        QTableView view;
        view.setModel(&model);
        showAndPaint(view);
    }
}

void BM_Scroll_Grid(benchmark::State &state)
{
    mz::QueryModel model;
    mz::Grid grid;
    grid.setColumns(columns());
    grid.setModel(&model);
    openQuery(model);
    grid.setRowColour([](const mz::GridRow &row) {
        return row.value(QStringLiteral("数量")).toDouble() > 10 ? QColor(255, 235, 235) : QColor();
    });
    showAndPaint(grid);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    for (auto _ : state)
        pageDown(grid);
    state.counters["rows_fetched"] = model.rowCount();
}

void BM_Scroll_PlainViewOverQueryModel(benchmark::State &state)
{
    mz::QueryModel model;
    QTableView view;
    view.setModel(&model);
    openQuery(model);
    showAndPaint(view);
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    for (auto _ : state)
        pageDown(view);
}

void BM_Scroll_PlainViewOverStandardModel(benchmark::State &state)
{
    QStandardItemModel model;
    fillStandard(model);
    QTableView view;
    view.setModel(&model);
    showAndPaint(view);
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    for (auto _ : state)
        pageDown(view);
}

BENCHMARK(BM_Open_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_GridWithoutFooter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PlainViewOverQueryModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PlainViewOverStandardModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scroll_Grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scroll_PlainViewOverQueryModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scroll_PlainViewOverStandardModel)->Unit(benchmark::kMicrosecond);

// Prints, after the usual table, each grid figure as a ratio to the
// baselines of the same run (real time, and CPU time, which a busy machine
// disturbs less).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("%-46s %8s %8s\n", "ratio", "real", "cpu");
        for (const char *what : {"Open", "Scroll"}) {
            for (const char *grid : {"Grid", "GridWithoutFooter"}) {
                const std::string mine = std::string("BM_") + what + "_" + grid;
                if (!m_times.count(mine))
                    continue;
                for (const char *base : {"PlainViewOverQueryModel", "PlainViewOverStandardModel"}) {
                    const std::string name = std::string("BM_") + what + "_" + base;
                    if (!m_times.count(name))
                        continue;
                    const auto [real, cpu] = m_times[name];
                    std::printf("%-6s %-17s / %-20s %8.2f %8.2f\n", what, grid, base,
                                m_times[mine].first / real, m_times[mine].second / cpu);
                }
            }
        }
    }

private:
    std::map<std::string, std::pair<double, double>> m_times; // real, cpu
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mz::applyLook(app);
    benchmark::Initialize(&argc, argv);
    shop().use(mz::bench::Engine::Sqlite);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    shop().finish();
    return 0;
}
