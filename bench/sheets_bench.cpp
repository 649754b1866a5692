// Reading a material sheet from an Excel 97-2003 file: the program reads
// .xls through its reading process (mozhou-xls), so that a malformed file
// cannot harm it. Measured against the floor, the same .xls library called
// in this process on the same file in the same run:
//   InProcess   - FreeXL opened here, every cell of the sheet fetched;
//   ThroughChild - sheets::readSheet: the process started, the cells handed
//                  back and turned into rows.
// Sheets of 100 and 5 000 material rows, written by the perl writer Debian
// ships (as in the tests).
#include "sheets/reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <freexl.h>

#include <map>

namespace {

const char *const kWriter = R"PERL(
use strict; use warnings; use utf8;
use Spreadsheet::WriteExcel;
my ($path, $rows) = @ARGV;
my $book = Spreadsheet::WriteExcel->new($path) or die;
my $s = $book->add_worksheet('材料');
my @h = qw(编号 商品编码 名称 仓库数量 型号 规格 分类 单位 进价 售价 库存上限 库存下限 厂家 拼音码 五笔码 供应商 仓库名称 产地 备注);
$s->write_string(0, $_, $h[$_]) for 0..$#h;
for my $r (1..$rows) {
  my @v = (sprintf('69%011d', $r), "AK-$r", "亚克力板$r", $r * 0.5, '3mm', '1220×2440', '板材', '张',
           85.5, 128, 100, 10, '华南塑胶厂', 'YKLB', 'GDLS', '华南材料公司', '主仓库', '广东', '透明');
  for my $c (0..$#v) {
    if ($c == 3 || ($c >= 8 && $c <= 11)) { $s->write_number($r, $c, $v[$c]); }
    else { $s->write_string($r, $c, $v[$c]); }
  }
}
$book->close() or die;
)PERL";

struct Workbooks {
    QTemporaryDir dir;
    std::map<int, QString> paths;

    const QString &path(int rows)
    {
        auto it = paths.find(rows);
        if (it != paths.end())
            return it->second;
        const QString script = dir.filePath(QStringLiteral("write.pl"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write(kWriter);
        file.close();
        const QString book = dir.filePath(QStringLiteral("材料%1.xls").arg(rows));
        QProcess::execute(QStringLiteral("perl"), {script, book, QString::number(rows)});
        return paths.emplace(rows, book).first->second;
    }
};

Workbooks &workbooks()
{
    static Workbooks w;
    return w;
}

void InProcess(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(workbooks().path(int(state.range(0))));
    for (auto _ : state) {
        const void *handle = nullptr;
        if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
            state.SkipWithError("freexl_open failed");
            break;
        }
        freexl_select_active_worksheet(handle, 0);
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(handle, &rows, &columns);
        std::size_t texts = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                freexl_get_cell_value(handle, r, c, &cell);
                if (cell.type == FREEXL_CELL_SST_TEXT || cell.type == FREEXL_CELL_TEXT)
                    texts += QString::fromUtf8(cell.value.text_value).size();
            }
        }
        benchmark::DoNotOptimize(texts);
        freexl_close(handle);
    }
}

void ThroughChild(benchmark::State &state)
{
    const QString path = workbooks().path(int(state.range(0)));
    for (auto _ : state) {
        const mz::sheets::Sheet sheet = mz::sheets::readSheet(path, QStringLiteral("材料"));
        benchmark::DoNotOptimize(sheet.rows.size());
    }
}

} // namespace

BENCHMARK(InProcess)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughChild)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the reading process lives beside this program
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
