/*
 * Tests Grid, a table view set up from GridColumn declarations, over QueryModel, which reads its
 * result in chunks, and over ordinary Qt models. Each test makes its own TestDatabase and fills a
 * scratch lines table with fillLines; openAll then opens a model on it ordered by 编号. The tests
 * cover lazy fetching and model consistency, and footer sums over every row, even before all rows
 * are read. They also cover titles, hidden columns, formats and widths, sorting by title clicks,
 * row colours, double clicks, numbers shown without an exponent, and editing with the footer
 * following. The columns are set both before and after the model, and both orders work.
 */
#include "data/database.h"
#include "data/format.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "kit/grid.h"
#include "kit/querymodel.h"
#include "support/testdb.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

using namespace mz;

namespace {

// Rows of a scratch table: 编号 "A0001".., 名称, 数量 and 金额.
void fillLines(const QList<double> &quantities)
{
    // Needs a TestDatabase already open, since it creates the table through Db::run on the current
    // connection.
    Db::run("create table lines (编号 text, 名称 text, 数量 double precision, 金额 double precision)");
    // Wraps all the inserts in one transaction, committed once at the end, so tests with thousands
    // of rows fill quickly.
    Transaction transaction;
    int n = 0;
    for (double quantity : quantities) {
        ++n;
        // Row n gets 编号 "A" plus n padded to four digits, so n = 12 gives "A0012". 名称 repeats
        // every seven rows, and 金额 is 2.5 times the quantity.
        Sql("insert into lines (编号, 名称, 数量, 金额) values (:bh, :mc, :sl, :je)")
            .bind("bh", QString("A%1").arg(n, 4, 10, QLatin1Char('0')))
            .bind("mc", QString("材料%1").arg(n % 7))
            .bind("sl", quantity)
            .bind("je", quantity * 2.5)
            .exec();
    }
    transaction.commit();
}

QList<GridColumn> lineColumns()
{
    // 编号 gets a title, 名称 is read-only and carries the footer label, 数量 is summed in General
    // format, and 金额 is hidden but still summed as money. Result columns not declared here end up
    // hidden.
    return {
        {.field = "编号", .title = "材料编号"},
        {.field = "名称", .readOnly = true, .footerText = "合计："},
        {.field = "数量", .format = DisplayFormat::General, .footerSum = true},
        {.field = "金额", .visible = false, .format = DisplayFormat::Money, .footerSum = true},
    };
}

void openAll(QueryModel &model)
{
    model.open([](Sql &sql) { sql.add("select 编号, 名称, 数量, 金额 from lines").add("order by 编号"); });
}

void clickTitle(Grid &grid, int logical)
{
    QHeaderView *header = grid.horizontalHeader();
    // Clicks the middle of the section in header viewport coordinates, so the click lands on the
    // title even after sorting or scrolling.
    const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void queryModelPassesTheModelTester()
    {
        test::TestDatabase db;
        QList<double> values;
        // Makes 300 rows whose quantities cycle from 0 to 12.
        for (int i = 0; i < 300; ++i)
            values.append(i % 13);
        fillLines(values);
        QueryModel model;
        // With chunks of 64, opening reads only the first 64 rows, and a refresh goes back to the
        // first chunk.
        model.setChunkSize(64);
        openAll(model);
        QCOMPARE(model.rowCount(), 64);
        model.refresh();
        QCOMPARE(model.rowCount(), 64);
        {
            // (The tester fetches more itself while it checks a reset, so
            // it watches from the first rows on.)
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.fetchMore({});
            // After the sort all 300 rows are present, and the first row holds the largest
            // quantity, 12.
            model.sort(2, Qt::DescendingOrder);
            QCOMPARE(model.rowCount(), 300);
            QCOMPARE(model.index(0, 2).data().toInt(), 12);
            // close empties the model, which is reported to the tester while it still watches.
            model.close();
            QCOMPARE(model.rowCount(), 0);
        }
    }

    // The grid reads rows as it scrolls; the footer covers every row of the
    // result from the start.
    void fetchesLazilyAndSumsEverything()
    {
        test::TestDatabase db;
        QList<double> values;
        // Accumulates the same values through fmt::FooterSum so the expected total is rounded the
        // same way as the grid's.
        fmt::FooterSum expected;
        for (int i = 0; i < 2000; ++i) {
            values.append(i * 0.01 + 0.00006);
            expected.add(i * 0.01 + 0.00006);
        }
        fillLines(values);
        QueryModel model;
        model.setChunkSize(100);
        Grid grid;
        grid.setColumns(lineColumns());
        grid.setModel(&model);
        openAll(model);
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // With chunks of 100 and a grid 300 pixels high, showing the grid does not read all 2000
        // rows.
        QVERIFY(model.rowCount() < 2000);
        // The footer already totals all 2000 rows although most of them are still unread.
        QCOMPARE(grid.footerSum("数量"), expected.value());
        QCOMPARE(grid.footerText("数量"), fmt::general(expected.value()));

        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        const int before = model.rowCount();
        // Forty PageDowns move past the first chunk and make the model read further chunks.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(&grid, Qt::Key_PageDown);
        QVERIFY(model.rowCount() > before);
        QVERIFY(grid.currentRow() > before - 1);
        // Ctrl+End reaches the last row read so far, which fetches another chunk; the loop repeats
        // until nothing is left to fetch.
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        while (model.canFetchMore({}))
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(model.rowCount(), 2000);
        // With the current row now the last one, value reads its 编号, "A2000".
        QCOMPARE(grid.value("编号").toString(), "A2000");
        QCOMPARE(grid.footerSum("数量"), expected.value()); // unchanged by fetching
    }

    void footers_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        // 1.23456 shows as 1.2346 in General, and its amount, 3.0864, shows as 3.09 in Money.
        QTest::newRow("four decimals") << QList<double>{1.23456} << "1.2346" << "3.09";
        QTest::newRow("three lines") << QList<double>{100, 50.5, 20} << "170.5" << "426.25";
        // With no rows the sums still show, as "0" and "0.00".
        QTest::newRow("none") << QList<double>{} << "0" << "0.00";
        QTest::newRow("negative") << QList<double>{-2, 0.5} << "-1.5" << "-3.75";
    }
    void footers()
    {
        QFETCH(QList<double>, quantities);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        test::TestDatabase db;
        fillLines(quantities);
        QueryModel model;
        Grid grid;
        grid.setColumns(lineColumns());
        grid.setModel(&model);
        openAll(model);
        QCOMPARE(grid.footerText("名称"), "合计：");
        QCOMPARE(grid.footerText("数量"), quantity);
        QCOMPARE(grid.footerText("金额"), amount); // hidden, still summed
        // A column with neither a sum nor a footer text has an empty footer.
        QCOMPARE(grid.footerText("编号"), QString());
    }

    // The sums of a partly read result read only the summed columns; a
    // result whose names clash is summed from the statement as it is.
    void sumsBeforeAllRowsAreRead_data()
    {
        QTest::addColumn<QString>("select");
        // Under "数量 > 0" the kept quantities are 1.5, 2.25, 4 and 0.125, which total 7.875; the
        // amounts total 19.6875, shown as "19.69".
        QTest::newRow("plain") << "select 编号, 名称, 数量, 金额 from lines where 数量 > :min";
        // Selects 数量 twice, so the result has two columns with the same name.
        QTest::newRow("names clash") << "select 名称, 数量, 金额, 数量 from lines where 数量 > :min";
    }
    void sumsBeforeAllRowsAreRead()
    {
        QFETCH(QString, select);
        test::TestDatabase db;
        fillLines({1.5, -1, 2.25, 4, 0.125});
        QueryModel model;
        // Chunks of one row keep the result partly read when the footers are checked.
        model.setChunkSize(1);
        Grid grid;
        grid.setColumns(lineColumns());
        grid.setModel(&model);
        model.open([select](Sql &sql) { sql.add(select).bind("min", 0); });
        QVERIFY(!model.allFetched());
        QCOMPARE(grid.footerText("数量"), "7.875");
        QCOMPARE(grid.footerText("金额"), "19.69");
    }

    void declaredColumnsTitlesAndFormats()
    {
        test::TestDatabase db;
        fillLines({3});
        QueryModel model;
        // Selects the columns in another order than the declarations and adds a column that is not
        // declared.
        model.open([](Sql &sql) { sql.add("select 金额, 名称, 编号, 数量, 1 as extra from lines"); });
        Grid grid;
        grid.setModel(&model);
        // Here the columns are set after the model, unlike the other tests.
        grid.setColumns(lineColumns());
        QHeaderView *header = grid.horizontalHeader();
        // The visible titles follow the declaration order; 金额 is declared hidden and extra is
        // undeclared, so neither shows.
        const QStringList expected{"材料编号", "名称", "数量"};
        QStringList shown;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!grid.isColumnHidden(logical))
                shown << grid.model()->headerData(logical, Qt::Horizontal).toString();
        }
        QCOMPARE(shown, expected);
        // The Money format shows 7.5 as "7.50", while value returns the raw number.
        QCOMPARE(grid.model()->index(0, grid.modelColumn("金额")).data().toString(), "7.50");
        QCOMPARE(grid.value("金额", 0).toDouble(), 7.5);
        QVERIFY(grid.isColumnHidden(grid.modelColumn("extra")));

        // A width the user dragged survives a refresh of the rows.
        const int name = grid.modelColumn("名称");
        grid.setColumnWidth(name, 222);
        model.refresh();
        QCOMPARE(grid.columnWidth(name), 222);
    }

    // First click ascending, then alternating; another title starts
    // ascending again; the arrow follows. Over a lazy query model and over
    // an editable table model (which sorts by selecting again).
    void titleClicksSort_data()
    {
        QTest::addColumn<bool>("tableModel");
        QTest::newRow("query model") << false;
        QTest::newRow("table model") << true;
    }
    void titleClicksSort()
    {
        QFETCH(bool, tableModel);
        test::TestDatabase db;
        fillLines({5, 1, 4, 2, 3});
        QueryModel query;
        QSqlTableModel table(nullptr, Db::connection());
        QAbstractItemModel *model = &query;
        Grid grid;
        grid.setColumns(lineColumns());
        if (tableModel) {
            table.setTable("lines");
            // The table model commits each row as the current row changes; its sorting is checked
            // the same way as the query model's.
            table.setEditStrategy(QSqlTableModel::OnRowChange);
            QVERIFY(table.select());
            model = &table;
            grid.setModel(&table);
        } else {
            grid.setModel(&query);
            openAll(query);
        }
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const int quantity = grid.modelColumn("数量");
        const int code = grid.modelColumn("编号");
        // Joins the displayed texts of one column in row order, so each ordering can be compared
        // as one string.
        auto column = [&](int c) {
            QStringList texts;
            for (int row = 0; row < model->rowCount(); ++row)
                texts << grid.model()->index(row, c).data().toString();
            return texts.join(' ');
        };
        QHeaderView *header = grid.horizontalHeader();
        // No sort arrow shows before the first click.
        QVERIFY(!header->isSortIndicatorShown());
        clickTitle(grid, quantity);
        // fillLines got quantities 5, 1, 4, 2, 3 in that order, so sorting by quantity reorders
        // the codes A0001 to A0005.
        QCOMPARE(column(quantity), "1 2 3 4 5");
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        clickTitle(grid, quantity);
        QCOMPARE(column(quantity), "5 4 3 2 1");
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        clickTitle(grid, quantity);
        QCOMPARE(column(quantity), "1 2 3 4 5");
        // A click on another title sorts it ascending, whatever the last order was.
        clickTitle(grid, code);
        QCOMPARE(column(code), "A0001 A0002 A0003 A0004 A0005");
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), code);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void rowColourAndDoubleClick()
    {
        test::TestDatabase db;
        fillLines({1, -2, 3});
        QueryModel model;
        Grid grid;
        grid.setColumns(lineColumns());
        grid.setModel(&model);
        openAll(model);
        // The callback gets each row and returns red for a negative quantity; an invalid QColor
        // means no background.
        grid.setRowColour([](const GridRow &row) {
            return row.value("数量").toDouble() < 0 ? QColor(Qt::red) : QColor();
        });
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto background = [&](int row) {
            return grid.model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
        };
        // Row 1 holds the quantity -2.
        QCOMPARE(background(1), QColor(Qt::red));
        QVERIFY(!background(0).isValid());

        QSignalSpy doubleClicked(&grid, &Grid::rowDoubleClicked);
        const QRect cell = grid.visualRect(grid.model()->index(2, grid.modelColumn("名称")));
        grid.setFocus();
        // Clicks once to make the cell current before the double click, which emits exactly one
        // signal carrying row 2.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(doubleClicked.size(), 1);
        QCOMPARE(doubleClicked.first().first().toInt(), 2);
        QCOMPARE(QApplication::focusWidget(), &grid); // no editor on read-only rows
    }

    // Whatever the model holds and whatever the column's format, no cell
    // shows an exponent.
    void numbersShowWithoutExponent_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("text") << int(DisplayFormat::Text);
        QTest::newRow("general") << int(DisplayFormat::General);
    }
    void numbersShowWithoutExponent()
    {
        QFETCH(int, format);
        QStandardItemModel model(3, 1);
        model.setHorizontalHeaderLabels({"数量"});
        model.setData(model.index(0, 0), 1e20);
        model.setData(model.index(1, 0), 1234567.25);
        model.setData(model.index(2, 0), 0.5);
        Grid grid;
        grid.setModel(&model);
        grid.setColumns({{.field = "数量", .format = DisplayFormat(format)}});
        // 1e20 shows as its full 21-digit integer, not as an exponent.
        QCOMPARE(grid.model()->index(0, 0).data().toString(), "100000000000000000000");
        QCOMPARE(grid.model()->index(1, 0).data().toString(), "1234567.25");
        QCOMPARE(grid.model()->index(2, 0).data().toString(), "0.5");
    }

    // A column fitted to its contents keeps within its limit, and is never
    // narrower than its title.
    void fittedColumnsKeepWithinTheirLimit()
    {
        QStandardItemModel model(1, 3);
        model.setHorizontalHeaderLabels({"编号", "名称", "备注"});
        model.setData(model.index(0, 0), "K1");
        model.setData(model.index(0, 1), "东方大酒店有限公司");
        // Sixty copies of one wide character make content far wider than the 150-pixel limit, so
        // the column is clamped to exactly 150.
        model.setData(model.index(0, 2), QString(60, QChar(0x5907)));
        Grid grid;
        grid.setModel(&model);
        grid.setColumns({{.field = "编号", .maxWidth = 150},
                         {.field = "名称", .maxWidth = 150},
                         {.field = "备注", .maxWidth = 150}});
        const QFontMetrics m = grid.fontMetrics();
        // Short content such as "K1" still leaves the column at least as wide as its title needs.
        QVERIFY(grid.columnWidth(0) >= grid.horizontalHeader()->sectionSizeHint(0));
        QVERIFY(grid.columnWidth(0) < grid.columnWidth(1));
        // The name column fits its text or stops at the 150-pixel limit, whichever is smaller.
        QVERIFY(grid.columnWidth(1) >= std::min(150, m.horizontalAdvance("东方大酒店有限公司")));
        QCOMPARE(grid.columnWidth(2), 150);
    }

    // Over an editable model: type into a cell, Enter commits and moves on,
    // the footer follows; a read-only column takes no typing.
    void editableModel()
    {
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({"名称", "数量", "金额"});
        model.setData(model.index(0, 1), 1.5);
        model.setData(model.index(1, 1), 2);
        QDialog screen;
        auto *grid = new Grid(&screen);
        grid->setObjectName("spgrid");
        (new QVBoxLayout(&screen))->addWidget(grid);
        grid->setColumns({{.field = "名称", .readOnly = true, .footerText = "合计："},
                          {.field = "数量", .format = DisplayFormat::General, .footerSum = true},
                          {.field = "金额", .format = DisplayFormat::Money, .footerSum = true}});
        grid->setModel(&model);
        // Watches the model the grid exposes, which the grid also uses for display, throughout the
        // editing below.
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The two quantities, 1.5 and 2, sum to 3.5.
        QCOMPARE(grid->footerText("数量"), "3.5");
        QSignalSpy footer(grid, &Grid::footerChanged);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));

        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // 名称 is read-only, so typing opens no editor and the focus stays on the grid.
        QTest::keyClicks(grid, "x"); // read-only: no editor
        QCOMPARE(QApplication::focusWidget(), grid);
        // Return moves the current cell to the next column.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex().column(), 1);
        // Typing a digit on an editable cell opens an editor that starts with that digit; the rest
        // is typed into the editor.
        QTest::keyClicks(grid, "4");
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid && grid->isAncestorOf(editor));
        QTest::keyClicks(editor, ".25");
        // Return commits 4.25 to the underlying model and moves on to column 2.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(model.index(0, 1).data().toString(), "4.25");
        QCOMPARE(grid->currentIndex().column(), 2);
        // 4.25 plus the second row's 2 gives 6.25, and footerChanged has fired.
        QCOMPARE(grid->footerText("数量"), "6.25");
        QVERIFY(footer.size() > 0);
        QVERIFY(screen.isVisible());
        // Removing the first row leaves only 2 in 数量 and no amounts, so 金额 sums to 0.00.
        model.removeRow(0);
        QCOMPARE(grid->footerText("数量"), "2");
        QCOMPARE(grid->footerText("金额"), "0.00");
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
