// Cost of printing a list through the report engine (template read once,
// layout, PDF) against the floor of painting the same texts and lines
// straight into a PDF with QPainter, in the same run. Ratios are printed at
// the end; the cost per row shows whether it grows linearly.
#include "data/clock.h"
#include "printing/paint.h"
#include "printing/report.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace mz::report;

namespace {

// Equals the sum of kColumns (120 + 300 + 120 + 178.11) and the band width written into the
// template, so the hand-painted title, sum and page footer span the same width as the report's.
constexpr double kWidth = 718.11;
// Height of one data row, the same as the MasterData band height in the template; BM_DirectPdf
// uses it to decide page breaks.
constexpr double kRow = 28;
const double kColumns[] = {120, 300, 120, 178.11};
// Used both as header texts and as the dataset field names the row cells refer to, so they must
// match the column list in rows().
const char *const kFields[] = {"编号", "名称", "数量", "金额"};

// Builds the header and data cells in one pass, so cell i of both gets the same Left; x runs 0,
// 120, 420, 540. Columns 2 and 3 are right-aligned, and only column 3 gets the numeric format.
QString listTemplate()
{
    QString header, row;
    double x = 0;
    for (int i = 0; i < 4; ++i) {
        const QString align = i >= 2 ? QStringLiteral("haRight") : QStringLiteral("haLeft");
        header += QStringLiteral("<TfrxMemoView Name=\"h%1\" Left=\"%2\" Top=\"0\" Width=\"%3\" Height=\"24\" Frame.Typ=\"15\" "
                                 "HAlign=\"haCenter\" VAlign=\"vaCenter\" Text=\"%4\"/>\n")
                      .arg(i)
                      .arg(x)
                      .arg(kColumns[i])
                      .arg(QString::fromUtf8(kFields[i]));
        // The chained single-argument arg() calls fill %1 to %4, then the three-argument call
        // fills %5, %6 and %7 in order. For the first column %6 becomes empty, leaving only a
        // doubled space.
        row += QStringLiteral("<TfrxMemoView Name=\"d%1\" Left=\"%2\" Top=\"0\" Width=\"%3\" Height=\"%4\" Frame.Typ=\"15\" "
                              "HAlign=\"%5\" VAlign=\"vaCenter\" %6 Text=\"[rows.&#34;%7&#34;]\"/>\n")
                   .arg(i)
                   .arg(x)
                   .arg(kColumns[i])
                   .arg(kRow)
                   .arg(align,
                        i == 3 ? QStringLiteral("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\"")
                               : QString(),
                        QString::fromUtf8(kFields[i]));
        // Advanced after both strings are built, so header and data cell of a column share one x.
        x += kColumns[i];
    }
    // Header and row are inserted with one multi-argument arg(), which does not rescan the
    // inserted XML for further placeholders.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
<TfrxReportPage Name="P" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxPageHeader Name="PH" Left="0" Top="0" Width="718.11" Height="40">
<TfrxMemoView Name="title" Left="0" Top="0" Width="718.11" Height="36" Font.Height="-20" Font.Style="1" HAlign="haCenter" Text="材料清单"/>
</TfrxPageHeader>
<TfrxHeader Name="H" Left="0" Top="50" Width="718.11" Height="24" ReprintOnNewPage="True">
%1</TfrxHeader>
<TfrxMasterData Name="MD" Left="0" Top="80" Width="718.11" Height="28" DataSetName="rows">
%2</TfrxMasterData>
<TfrxFooter Name="F" Left="0" Top="120" Width="718.11" Height="24">
<TfrxMemoView Name="sum" Left="0" Top="0" Width="718.11" Height="24" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="#,##0.00" Text="合计：[SUM(&#60;rows.&#34;金额&#34;&#62;,MD)]"/>
</TfrxFooter>
<TfrxPageFooter Name="PF" Left="0" Top="200" Width="718.11" Height="22">
<TfrxMemoView Name="pg" Left="0" Top="0" Width="718.11" Height="22" HAlign="haRight" Text="第 [Page#] 页 / 共 [TotalPages#] 页"/>
</TfrxPageFooter>
</TfrxReportPage>
</TfrxReport>)")
        .arg(header, row);
}

// Both benchmarks take their texts from these two functions, so the report and the hand-painted
// PDF carry the same content.
QString name(int i) { return QStringLiteral("亚克力板 %1 号").arg(i); }
// Cycles every 97 rows from 0.25 to 1200.25; for example, i = 100 gives 3 * 12.5 + 0.25 = 37.75.
double amount(int i) { return (i % 97) * 12.5 + 0.25; }

// Quantities run from 1 to 50 and codes are zero-padded to six digits, so i = 42 gives CL-000042.
std::shared_ptr<ReportData> rows(int count)
{
    auto data = std::make_shared<ReportData>(QStringList{"编号", "名称", "数量", "金额"});
    for (int i = 0; i < count; ++i)
        data->addRow({QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')), name(i), i % 50 + 1, amount(i)});
    return data;
}

// dir is declared before path, and members are initialised in declaration order, so the directory
// exists when path is built. Both benchmarks overwrite the same out.pdf.
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("out.pdf"));
    Template tmpl = parseTemplate(listTemplate().toUtf8(), QStringLiteral("bench.fr3"));
};

// The static is built on first use inside a benchmark, after main has created the application, and
// the template is parsed only once for all runs.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The dataset is built outside the timed loop. Each iteration makes a new Report from the parsed
// template, lays it out and writes the PDF.
void BM_ReportToPdf(benchmark::State &state)
{
    const int count = int(state.range(0));
    auto data = rows(count);
    size_t pages = 0;
    for (auto _ : state) {
        Report report(fixture().tmpl);
        report.setDataset(QStringLiteral("rows"), data);
        const Layout layout = report.layout();
        writePdf(layout, fixture().path);
        pages = layout.pages.size();
    }
    state.counters["pages"] = double(pages);
    // The library divides a rate counter by the run's CPU time, and kInvert turns rows per second
    // into seconds per row. For example, 8000 rows in 0.16 s of CPU give 20 µs.
    state.counters["us/row"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                  benchmark::Counter::OneK::kIs1000);
}

// The same page content painted by hand: no template, no expressions, no
// layout records; only the texts, the frames and the page breaks.
void BM_DirectPdf(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QFont body = reportFont(QString(), 13, 0);
    const QFont title = reportFont(QString(), 20, 1);
    const double mm = kPxPerMm;
    // Margins are applied by hand because the page layout below has zero margins.
    const double top = 10 * mm;
    const double left = 10 * mm;
    // Rows stop 22 units above the bottom margin, the height of the template's page footer, where
    // endPage draws the page text.
    const double bottom = (297 - 10) * mm - 22;
    for (auto _ : state) {
        QPdfWriter writer(fixture().path);
        // Must match the resolution passed to beginPageTransform in startPage.
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(Qt::black);
        pen.setWidthF(1);
        pen.setCapStyle(Qt::FlatCap);
        int page = 0;
        double y = 0;
        double total = 0;
        // Draws one row of four framed cells at the current y and then advances y. Text is inset 2
        // by 1 on each side; header cells are centred, and data columns 2 and 3 are right-aligned
        // as in the template.
        const auto cells = [&](const QStringList &texts, double height, bool headerRow) {
            double x = left;
            for (int i = 0; i < 4; ++i) {
                const QRectF r(x, y, kColumns[i], height);
                const int align = headerRow ? Qt::AlignCenter : (i >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                p.drawText(r.adjusted(2, 1, -2, -1), align | Qt::TextWordWrap, texts[i]);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.drawLine(r.topRight(), r.bottomRight());
                x += kColumns[i];
            }
            y += height;
        };
        // The writer already starts on one page, so newPage is called only from the second page
        // on. The transform is set up again on each page, and after the title and header y stands
        // at top + 64.
        const auto startPage = [&] {
            if (page > 0)
                writer.newPage();
            ++page;
            mz::report::beginPageTransform(p, 300);
            y = top;
            p.setFont(title);
            p.drawText(QRectF(left + 2, y + 1, kWidth - 4, 34), Qt::AlignHCenter | Qt::TextWordWrap, QStringLiteral("材料清单"));
            y += 40;
            p.setFont(body);
            p.setPen(pen);
            cells({"编号", "名称", "数量", "金额"}, 24, true);
        };
        const auto endPage = [&] {
            p.drawText(QRectF(left + 2, bottom + 1, kWidth - 4, 20), Qt::AlignRight | Qt::TextWordWrap,
                       QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(60));
        };
        startPage();
        for (int i = 0; i < count; ++i) {
            // A row is placed only if its bottom, y + 28, stays within bottom; otherwise the page
            // is closed and a new one opened with its own title and header.
            if (y + kRow > bottom) {
                endPage();
                startPage();
            }
            // Kept by hand as the counterpart of the template's SUM footer.
            total += amount(i);
            cells({QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0')), name(i), QString::number(i % 50 + 1),
                   QString::number(amount(i), 'f', 2)},
                  kRow, false);
        }
        p.drawText(QRectF(left + 2, y + 1, kWidth - 4, 22), Qt::AlignRight | Qt::TextWordWrap,
                   QStringLiteral("合计：%1").arg(QString::number(total, 'f', 2)));
        endPage();
        p.end();
        benchmark::DoNotOptimize(page);
    }
    state.counters["us/row"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                  benchmark::Counter::OneK::kIs1000);
}

// Row counts grow fourfold each step, so a steady µs/row across them shows linear growth.
BENCHMARK(BM_DirectPdf)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReportToPdf)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each run's time per iteration, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores seconds per iteration, computed from the accumulated times rather than the display
    // unit. With repetitions, the last run of a name overwrites the earlier ones.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[QString::fromStdString(r.benchmark_name())] = {r.real_accumulated_time / double(r.iterations),
                                                                     r.cpu_accumulated_time / double(r.iterations)};
        ConsoleReporter::ReportRuns(runs);
    }
    struct Time {
        double real = 0;
        double cpu = 0;
    };
    std::map<QString, Time> seconds;
};

} // namespace

// Offscreen is used only when no platform is set. QGuiApplication provides the fonts and PDF
// writer, and the clock is fixed before any benchmark runs.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    mz::Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nreport engine / direct painting (same run):\n");
    for (int rows : {500, 2000, 8000}) {
        const QString suffix = QStringLiteral("/%1").arg(rows);
        const auto find = [&](const QString &name) {
            // Run names may carry more parts after the argument, hence the match on the name
            // followed by '/'.
            for (auto it = reporter.seconds.begin(); it != reporter.seconds.end(); ++it)
                if (it->first == name + suffix || it->first.startsWith(name + suffix + QLatin1Char('/')))
                    return it;
            return reporter.seconds.end();
        };
        const auto report = find(QStringLiteral("BM_ReportToPdf"));
        const auto floor = find(QStringLiteral("BM_DirectPdf"));
        // A row count with either benchmark filtered out is skipped.
        if (report == reporter.seconds.end() || floor == reporter.seconds.end())
            continue;
        // For example, 0.30 s against 0.10 s wall prints 3.00x, and 0.16 s of CPU over 8000 rows
        // prints 20.0 µs a row.
        std::printf("  %5d rows: %.2fx wall, %.2fx CPU  (%.1f ms against %.1f ms wall; %.1f us CPU a row)\n", rows,
                    report->second.real / floor->second.real, report->second.cpu / floor->second.cpu,
                    report->second.real * 1e3, floor->second.real * 1e3, report->second.cpu * 1e6 / rows);
    }
    benchmark::Shutdown();
    return 0;
}
