/*
 * Tests the expense lines a workstation keeps in zcdj before posting, their posting into the
 * register zcdjM, the entry screen TzcdjForm and the query screen TzclocForm. Each test starts in
 * init() with a fresh TestDatabase at the default moment, a MessageRecorder that records questions
 * and gives preset answers, and workstation id pc-a/1. The screens are created only by the tests
 * that need them. Buttons and grids are found by object name, and the grids are driven by key
 * presses as a user would drive them.
 */
#include "data/error.h"
#include "data/sql.h"
#include "kit/datebox.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "session/workstation.h"
#include "support/testdb.h"
#include "workorders/expenses.h"
#include "workorders/zcdj.h"
#include "workorders/zcloc.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::workorders;

namespace {

QStringList registerColumn(const QString &column)
{
    // Rows come in id order, which is the order they were inserted. The column name is spliced
    // into the SQL, so only names written in the tests belong here.
    Sql q(QStringLiteral("select %1 from zcdjM order by id").arg(column));
    q.exec();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

int count(const QString &table)
{
    return Sql(QStringLiteral("select count(*) from ") + table).scalar().toInt();
}

void postedLine(const QString &date, const QString &supplier, const QString &item, double amount,
                const QString &payer = {}, const QString &remarks = {})
{
    // Writes straight into the register without going through the entry list, so the query tests
    // start from known rows. Payer and remarks default to empty strings.
    Sql(QStringLiteral("insert into zcdjM (日期, 供应商, 支出项目, 支出金额, 支出人, 备注) "
                       "values (:d, :s, :i, :a, :p, :r)"))
        .bind("d", date).bind("s", supplier).bind("i", item).bind("a", amount)
        .bind("p", payer).bind("r", remarks).exec();
}

} // namespace

class TestExpenses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        // The id is set before the database is created, so every line added in the test belongs to
        // pc-a/1 unless the test switches it.
        workstation::setIdForTest(QStringLiteral("pc-a/1"));
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
    }
    void cleanup()
    {
        // The screens go first, while the database they were shown on is still open; the
        // workstation id is cleared last.
        m_entry.reset();
        m_query.reset();
        m_messages.reset();
        m_db.reset();
        workstation::setIdForTest({});
    }

    void typedValuesAreStoredInOneForm_data();
    void typedValuesAreStoredInOneForm();
    void linesBelongToTheirWorkstation();
    void postingCopiesAndEmptiesAtOnce();
    void entryGridSumsPostsAndQueryAgrees();
    void enterWalksTheColumnsAndWrapsInTheRow();
    void refusedAmountKeepsTheCell();
    void deleteAsksFirst();
    void noToPostingChangesNothing();
    void keywordAndDateRange_data();
    void keywordAndDateRange();

private:
    void openEntry()
    {
        m_entry = std::make_unique<TzcdjForm>();
        m_entry->show();
        QVERIFY(QTest::qWaitForWindowActive(m_entry.get()));
    }
    void openQuery()
    {
        m_query = std::make_unique<TzclocForm>();
        m_query->show();
        QVERIFY(QTest::qWaitForWindowActive(m_query.get()));
    }
    Grid *entryGrid() { return m_entry->findChild<Grid *>(QStringLiteral("outgrid")); }
    Grid *queryGrid() { return m_query->findChild<Grid *>(QStringLiteral("LmGrid")); }
    void click(QWidget *screen, const QString &button)
    {
        auto *b = screen->findChild<QPushButton *>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }
    // Types into the current cell of the entry grid and leaves it with Enter.
    void typeCell(const QString &text)
    {
        Grid *grid = entryGrid();
        // Opens the cell's editor and expects it to take focus as a QLineEdit; otherwise the
        // failure names the focused widget's class, or "none". Return commits the text and moves
        // the current cell on to the next column.
        grid->edit(grid->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY2(editor, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TzcdjForm> m_entry;
    std::unique_ptr<TzclocForm> m_query;
};

void TestExpenses::typedValuesAreStoredInOneForm_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // invalid: refused
    // Dates are stored as yyyy-MM-dd with padded month and day, and they may be typed with
    // slashes. Text that is not a date, or a day that does not exist, is refused.
    QTest::newRow("date") << "日期" << "2026-03-05" << QVariant("2026-03-05");
    QTest::newRow("one-digit date") << "日期" << "2026-3-5" << QVariant("2026-03-05");
    QTest::newRow("slashes") << "日期" << "2026/3/15" << QVariant("2026-03-15");
    QTest::newRow("no date") << "日期" << "三月五日" << QVariant();
    QTest::newRow("impossible day") << "日期" << "2026-02-30" << QVariant();
    // Amounts lose their grouping commas and accept full-width digits. Words and a value as large
    // as 1000000000000 are refused.
    QTest::newRow("amount") << "支出金额" << "50.5" << QVariant(50.5);
    QTest::newRow("grouped amount") << "支出金额" << "1,250" << QVariant(1250.0);
    QTest::newRow("full-width amount") << "支出金额" << "２０" << QVariant(20.0);
    QTest::newRow("words") << "支出金额" << "五十" << QVariant();
    QTest::newRow("too large") << "支出金额" << "1000000000000" << QVariant();
    // Plain text columns keep the text as typed, with its spaces.
    QTest::newRow("text") << "支出项目" << " 房租 " << QVariant(" 房租 ");
    // Blank input gives a null of the column's type, QString for a date and Double for an amount,
    // rather than a refusal.
    QTest::newRow("no date yet") << "日期" << " " << QVariant(QMetaType(QMetaType::QString));
    QTest::newRow("no amount yet") << "支出金额" << "" << QVariant(QMetaType(QMetaType::Double));
}

void TestExpenses::typedValuesAreStoredInOneForm()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    if (!stored.isValid()) {
        try {
            expenses::fromText(column, typed);
            QFAIL("refused text was taken");
        } catch (const Error &e) {
            // The refusal must name the column in “” quotes, so the user sees which cell is wrong.
            QVERIFY2(e.message().contains(QStringLiteral("“%1”").arg(column)), qPrintable(e.message()));
        }
        return;
    }
    const QVariant value = expenses::fromText(column, typed);
    QCOMPARE(value, stored);
    // Comparing the variants alone would let an empty string pass for a null QString, or 0.0 pass
    // for a null double; isNull tells them apart.
    QCOMPARE(value.isNull(), stored.isNull());
}

// Another workstation's lines are neither listed, changed, deleted nor
// posted here.
void TestExpenses::linesBelongToTheirWorkstation()
{
    const qint64 mine = expenses::addLine();
    expenses::setValue(mine, QStringLiteral("支出项目"), QStringLiteral("电费"));
    // From here on pc-b acts; its attempts on pc-a's line are checked below through what pc-a
    // posts.
    workstation::setIdForTest(QStringLiteral("pc-b/1"));
    const qint64 theirs = expenses::addLine();
    expenses::setValue(theirs, QStringLiteral("支出项目"), QStringLiteral("水费"));
    expenses::setValue(mine, QStringLiteral("支出项目"), QStringLiteral("改写"));
    expenses::removeLine(mine);
    QCOMPARE(expenses::workingLines().size(), 1);
    QCOMPARE(expenses::workingLines().first().id, theirs);

    workstation::setIdForTest(QStringLiteral("pc-a/1"));
    QCOMPARE(expenses::post(), 1);
    // pc-a's line still holds 电费, so pc-b's setValue left it unchanged, and post() returning 1
    // shows that pc-b's removeLine did not delete it.
    QCOMPARE(registerColumn(QStringLiteral("支出项目")), QStringList{QStringLiteral("电费")});
    // zcdj keeps pc-b's line after pc-a posts.
    QCOMPARE(count(QStringLiteral("zcdj")), 1); // pc-b's line waits for pc-b
    workstation::setIdForTest(QStringLiteral("pc-b/1"));
    QCOMPARE(expenses::workingLines().size(), 1);
}

// A posting that fails half-way leaves the list as it was and the register
// untouched.
void TestExpenses::postingCopiesAndEmptiesAtOnce()
{
    const qint64 id = expenses::addLine();
    expenses::setValue(id, QStringLiteral("支出金额"), 12.5);
    // A trigger makes deleting from zcdj fail, so the emptying step breaks after the copy into the
    // register.
    test::refuseChanges(QStringLiteral("zcdj"), QStringLiteral("delete"), QStringLiteral("refused"));
    QVERIFY_THROWS_EXCEPTION(DbError, expenses::post());
    // The register stays empty, so the copy was undone together with the failed delete.
    QCOMPARE(count(QStringLiteral("zcdjM")), 0);
    QCOMPARE(expenses::workingLines().size(), 1);
}

void TestExpenses::entryGridSumsPostsAndQueryAgrees()
{
    openEntry();
    QCOMPARE(m_entry->windowTitle(), QStringLiteral("支出登记"));
    const QStringList amounts = {QStringLiteral("100"), QStringLiteral("50.5"), QStringLiteral("20")};
    for (const QString &amount : amounts) {
        click(m_entry.get(), QStringLiteral("BitBtn2")); // 增加 &A
        // Dates 2026-3-10, 2026-3-11 and 2026-3-12 come from each amount's index, 0 to 2, which
        // works because the three amounts differ. Each Return moves on one cell: date, then
        // supplier, then item, then amount.
        typeCell(QStringLiteral("2026-3-1%1").arg(amounts.indexOf(amount)));
        typeCell(QStringLiteral("房东"));
        typeCell(QStringLiteral("房租"));
        typeCell(amount);
    }
    // 100 + 50.5 + 20 gives 170.5 in the amount footer, and the item column's footer carries the
    // label.
    QCOMPARE(entryGrid()->footerText(QStringLiteral("支出金额")), QStringLiteral("170.5"));
    QCOMPARE(entryGrid()->footerText(QStringLiteral("支出项目")), QStringLiteral("合计："));
    // The lines are in zcdj without any save step, written as each cell was left.
    QCOMPARE(count(QStringLiteral("zcdj")), 3); // written as they were left

    // The screen shows the same lines when opened again.
    m_entry->reject();
    m_entry->show();
    QCOMPARE(entryGrid()->model()->rowCount(), 3);

    // The next question is answered yes.
    m_messages->answer(true);
    click(m_entry.get(), QStringLiteral("BitBtn4"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("您是否确定要将支出进行过账?"));
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Question);
    QCOMPARE(entryGrid()->model()->rowCount(), 0);
    QCOMPARE(entryGrid()->footerText(QStringLiteral("支出金额")), QStringLiteral("0"));
    QCOMPARE(count(QStringLiteral("zcdj")), 0);
    // The register holds the dates normalised, in the order the lines were posted.
    QCOMPARE(registerColumn(QStringLiteral("日期")),
             QStringList({"2026-03-10", "2026-03-11", "2026-03-12"}));

    openQuery();
    QCOMPARE(queryGrid()->model()->rowCount(), 3);
    QCOMPARE(queryGrid()->footerText(QStringLiteral("支出金额")), QStringLiteral("170.5"));
    // The query screen lists the newest date first.
    QCOMPARE(queryGrid()->value(QStringLiteral("日期"), 0).toString(), QStringLiteral("2026-03-12"));
}

void TestExpenses::enterWalksTheColumnsAndWrapsInTheRow()
{
    openEntry();
    click(m_entry.get(), QStringLiteral("BitBtn2"));
    click(m_entry.get(), QStringLiteral("BitBtn2"));
    Grid *grid = entryGrid();
    // Adding a line makes it current; two adds leave row 1 current.
    QCOMPARE(grid->currentIndex().row(), 1);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Each Return moves one column to the right, from column 0 to column 6.
    for (int column = 1; column < 7; ++column) {
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex().column(), column);
    }
    // Return in the last column wraps to column 0 of the same row, not to the next row.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex().column(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
}

void TestExpenses::refusedAmountKeepsTheCell()
{
    openEntry();
    click(m_entry.get(), QStringLiteral("BitBtn2"));
    Grid *grid = entryGrid();
    // Column 3 is the amount, the fourth cell typed in a row. It is selected again below because
    // Return moved the current cell on to column 4.
    grid->setCurrentIndex(grid->model()->index(0, 3));
    typeCell(QStringLiteral("12"));
    grid->setCurrentIndex(grid->model()->index(0, 3));
    // Refused text brings an error that names the column, while the stored value and the footer
    // stay at 12.
    typeCell(QStringLiteral("十二"));
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Error);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("支出金额")));
    QCOMPARE(Sql(QStringLiteral("select 支出金额 from zcdj")).scalar().toDouble(), 12.0);
    QCOMPARE(grid->footerText(QStringLiteral("支出金额")), QStringLiteral("12"));
}

void TestExpenses::deleteAsksFirst()
{
    openEntry();
    click(m_entry.get(), QStringLiteral("BitBtn2"));
    click(m_entry.get(), QStringLiteral("BitBtn2"));
    // With the answer no, the delete asks and removes nothing.
    m_messages->answer(false);
    click(m_entry.get(), QStringLiteral("BitBtn3"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("您是否确定要删除这笔支出记录吗?"));
    QCOMPARE(count(QStringLiteral("zcdj")), 2);
    m_messages->answer(true);
    click(m_entry.get(), QStringLiteral("BitBtn3"));
    QCOMPARE(count(QStringLiteral("zcdj")), 1);
    QCOMPARE(entryGrid()->model()->rowCount(), 1);
    // The yes answer still holds, so this delete asks again and removes the last line. The next
    // click finds no line and asks nothing, which leaves three messages in all.
    click(m_entry.get(), QStringLiteral("BitBtn3"));
    click(m_entry.get(), QStringLiteral("BitBtn3")); // nothing left: no question
    QCOMPARE(m_messages->messages().size(), 3);
    QCOMPARE(count(QStringLiteral("zcdj")), 0);
}

void TestExpenses::noToPostingChangesNothing()
{
    openEntry();
    click(m_entry.get(), QStringLiteral("BitBtn2"));
    typeCell(QStringLiteral("2026-03-15"));
    // With the answer no, posting asks and changes nothing: the line stays in zcdj and in the
    // grid.
    m_messages->answer(false);
    click(m_entry.get(), QStringLiteral("BitBtn4"));
    QCOMPARE(count(QStringLiteral("zcdjM")), 0);
    QCOMPARE(count(QStringLiteral("zcdj")), 1);
    QCOMPARE(entryGrid()->model()->rowCount(), 1);
}

void TestExpenses::keywordAndDateRange_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("items");
    // The rows shown below run newest first: 维修 (03-12), 广告 (03-10), 房租 (02-05), 电费 (01-20).
    const QStringList all = {"维修", "广告", "房租", "电费"};
    QTest::newRow("everything") << "" << "" << "" << all;
    // The keyword matches supplier, payer, remarks and date text: 房东 and 房屋中介 contain 房, 小王 is a
    // payer, 三月的 is a remark.
    QTest::newRow("supplier") << "房" << "" << "" << QStringList({"维修", "房租"});
    QTest::newRow("payer") << "小王" << "" << "" << QStringList({"广告"});
    QTest::newRow("remarks") << "三月" << "" << "" << QStringList({"电费"});
    QTest::newRow("date text") << "2026-02" << "" << "" << QStringList({"房租"});
    // Both ends of the range are included, and one-digit months and days are accepted.
    QTest::newRow("range") << "" << "2026-02-01" << "2026-02-28" << QStringList({"房租"});
    QTest::newRow("range with one-digit days") << "" << "2026-2-1" << "2026-3-1" << QStringList({"房租"});
    // A from date without a to date filters nothing.
    QTest::newRow("only from") << "" << "2026-03-01" << "" << all;
    QTest::newRow("inverted") << "" << "2026-03-31" << "2026-01-01" << QStringList();
    // Keyword and range apply together: of the suppliers containing 房, only the March line stays.
    QTest::newRow("keyword and range") << "房" << "2026-03-01" << "2026-03-31" << QStringList({"维修"});
}

void TestExpenses::keywordAndDateRange()
{
    QFETCH(QString, keyword);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, items);
    postedLine("2026-01-20", "自来水公司", "电费", 80, "老李", "三月的");
    postedLine("2026-02-05", "房东", "房租", 3000);
    postedLine("2026-03-10", "图文店", "广告", 200, "小王");
    postedLine("2026-03-12", "房屋中介", "维修", 150.5);
    openQuery();
    // All four rows are shown before any filter is set.
    QCOMPARE(queryGrid()->model()->rowCount(), 4);
    auto *dedit = m_query->findChild<QLineEdit *>(QStringLiteral("dedit"));
    auto *fd = m_query->findChild<DateBox *>(QStringLiteral("Fd"));
    auto *td = m_query->findChild<DateBox *>(QStringLiteral("Td"));
    // The shown rows are read right after the texts change, with no button pressed, so the screen
    // filters as the text is set.
    dedit->setText(keyword);
    fd->setText(from);
    td->setText(to);
    QStringList shown;
    for (int row = 0; row < queryGrid()->model()->rowCount(); ++row)
        shown << queryGrid()->value(QStringLiteral("支出项目"), row).toString();
    QCOMPARE(shown, items);
    QCOMPARE(m_query->findChild<QLabel *>(QStringLiteral("hint"))->text(),
             QStringLiteral("(智能查找可以输入日期、供应商、支出项目、支出帐户、支出人等关键字智能查询)"));
}

QTEST_MAIN(TestExpenses)
#include "tst_expenses.moc"
