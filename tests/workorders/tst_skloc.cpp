/*
 * Checks the receipt and commission query screen TsklocForm, and the commission query behind it,
 * over four seeded orders from three customers. Each test seeds ywdM with owed amounts computed by
 * workorder::owed. Most tests open the screen fresh, so its filter boxes start empty. Filters are
 * typed into line edits and take effect as the text changes, with no key pressed. numbers() reads
 * the grid back as the date part of each order number, so its order shows the screen's
 * newest-first sort. Function keys go to whichever widget holds focus, and report layouts are
 * inspected directly while the preview runner only counts.
 */
#include "data/sql.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "printing/reportprint.h"
#include "support/testdb.h"
#include "workorders/skloc.h"
#include "workorders/workorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <optional>

using namespace mz;
using namespace mz::workorders;

namespace {

// One register row as seeded; an empty optional becomes a NULL column, so the queries meet missing
// received, deposit and rate values.
struct Order {
    QString number;
    QString date;
    QString customer;
    double total;
    std::optional<double> received;
    std::optional<double> deposit;
    QString taker;
    std::optional<double> takerRate;
    QString maker;
    std::optional<double> makerRate;
};

// A null QVariant typed as Double, so the bound parameter is written as NULL.
QVariant opt(std::optional<double> v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }

void registered(const Order &o)
{
    // The stored 欠款 follows the owed rule, with missing amounts counting as zero: 500 with only a
    // deposit of 100 owes 400.
    const double owed = workorder::owed(o.total, o.received, o.deposit);
    // 项目名称1 is 门头 followed by the number's last digit.
    Sql(QStringLiteral("insert into ywdM (业务单号, 日期, 客户名称, 制作金额, 收款金额, 定金, 欠款, 接单员, "
                       "接单比例, 制作人, 制作比例, 项目名称1) values (:n, :d, :c, :t, :r, :dep, :o, :jd, :jb, "
                       ":zz, :zb, :xm)"))
        .bind("n", o.number).bind("d", o.date).bind("c", o.customer).bind("t", o.total)
        .bind("r", opt(o.received)).bind("dep", opt(o.deposit)).bind("o", owed)
        .bind("jd", o.taker).bind("jb", opt(o.takerRate)).bind("zz", o.maker).bind("zb", opt(o.makerRate))
        .bind("xm", QStringLiteral("门头") + o.number.right(1))
        .exec();
}

// Four orders of three customers; two still owe money.
void seed()
{
    // Owed amounts are 0, 400, 400 and 0, so 欠款 sums to 800 and 制作金额 to 1720; 小张 takes the first
    // two orders and 小李 the last two.
    registered({"2026030100001", "2026-03-01", "东方酒店", 300, 300.0, {}, "小张", 5.0, "赵师傅", {}});
    registered({"2026030500001", "2026-03-05", "福满楼", 500, {}, 100.0, "小张", 5.0, "钱师傅", 4.0});
    registered({"2026031000001", "2026-03-10", "东方酒店", 800, 300.0, 100.0, "小李", 3.0, "赵师傅", 5.0});
    registered({"2026031200001", "2026-03-12", "星光超市", 120, 120.0, {}, "小李", {}, "钱师傅", 2.0});
}

} // namespace

class TestSkloc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
        seed();
    }
    void cleanup()
    {
        m_screen.reset();
        m_messages.reset();
        m_db.reset();
        report::ReportPrint::setPreviewRunner({});
    }

    void commissionsAsTheRuleSays_data();
    void commissionsAsTheRuleSays();
    void layoutAndCaptions();
    void conditionsCombine_data();
    void conditionsCombine();
    void owingOnlyWithTakerIsRedOnly();
    void titleSortsLoadedRows();
    void printChecksDatesAndPrintsOwingList();

private:
    void open()
    {
        m_screen = std::make_unique<TsklocForm>();
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    Grid *grid() { return m_screen->findChild<Grid *>(QStringLiteral("LmGrid")); }
    QLineEdit *box(const char *name) { return m_screen->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QStringList numbers()
    {
        QStringList n;
        // left(8) keeps the yyyyMMdd part of each number, which tells the seeded orders apart
        // since each falls on its own day.
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            n << grid()->value(QStringLiteral("业务单号"), row).toString().left(8);
        return n;
    }
    void press(Qt::Key key)
    {
        // Keys go to the focused widget when there is one, so shortcuts are tried where a user
        // would press them.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_screen.get(), key);
    }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TsklocForm> m_screen;
};

void TestSkloc::commissionsAsTheRuleSays_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("taking");
    QTest::addColumn<double>("making");
    // Commission is (收款金额 + 定金) × rate / 100, with missing values as 0: 300 × 5 % = 15; 100 × 5 %
    // = 5 and 100 × 4 % = 4; 400 × 3 % = 12 and 400 × 5 % = 20; 120 × 0 = 0 and 120 × 2 % = 2.4.
    QTest::newRow("300 at 5 %, no deposit, no maker rate") << "2026030100001" << 15.0 << 0.0;
    QTest::newRow("deposit only") << "2026030500001" << 5.0 << 4.0;
    QTest::newRow("received and deposit") << "2026031000001" << 12.0 << 20.0;
    QTest::newRow("no taker rate") << "2026031200001" << 0.0 << 2.4;
}

void TestSkloc::commissionsAsTheRuleSays()
{
    QFETCH(QString, number);
    QFETCH(double, taking);
    QFETCH(double, making);
    Sql q;
    // Builds and runs the commission query, which here returns every seeded order, then picks out
    // the one under test.
    workorder::commissionQuery(q, {}, false);
    q.exec();
    bool found = false;
    while (q.next()) {
        if (q.value(QStringLiteral("业务单号")).toString() != number)
            continue;
        found = true;
        // A missing rate gives a commission of 0, not NULL.
        QVERIFY(!q.value(QStringLiteral("接单提成")).isNull());
        QVERIFY(!q.value(QStringLiteral("制作提成")).isNull());
        QCOMPARE(q.value(QStringLiteral("接单提成")).toDouble(), taking);
        QCOMPARE(q.value(QStringLiteral("制作提成")).toDouble(), making);
    }
    QVERIFY(found);
}

void TestSkloc::layoutAndCaptions()
{
    // With 定金 100 the first order's commission becomes 20.
    Sql(QStringLiteral("update ywdM set 定金 = 100 where 业务单号 = '2026030100001'")).exec();
    open();
    QCOMPARE(m_screen->windowTitle(), QStringLiteral("收款情况查询---查询条件可以任意组合"));
    QCOMPARE(grid()->model()->rowCount(), 4);
    // Row 3 is the oldest order, 2026-03-01, because rows come newest first.
    QCOMPARE(grid()->value(QStringLiteral("接单提成"), 3).toDouble(), 20.0);
    // 0 + 4 + 20 + 2.4; the first order's missing maker rate counts as 0.
    QCOMPARE(grid()->footerText(QStringLiteral("制作提成")), QStringLiteral("26.40"));
    // 欠款 is read as stored, so raising the deposit leaves the sum at 400 + 400.
    QCOMPARE(grid()->footerText(QStringLiteral("欠款")), QStringLiteral("800.00"));
    QCOMPARE(grid()->footerText(QStringLiteral("制作金额")), QStringLiteral("1720.00"));
    const QAbstractItemModel *shown = grid()->model();
    QStringList titles;
    // Titles are read in visual order through the header, since the shown order of columns can
    // differ from the model's.
    for (int visual = 0; visual < 16; ++visual)
        titles << shown->headerData(grid()->horizontalHeader()->logicalIndex(visual), Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"日期", "业务单号", "客户名称", "客户电话", "制作金额", "收款金额", "定金", "欠款",
                                  "接单员", "接单提成%", "接单提成", "制作人", "制作提成%", "制作提成", "经手人",
                                  "项目名称1"}));
    // These widgets exist on the screen but are kept hidden.
    for (const char *name : {"dedit", "sedit", "skf", "LdGrid", "lhkbtn", "delbtn", "xsprn"})
        QVERIFY2(!m_screen->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(), name);
    QCOMPARE(m_screen->findChild<QPushButton *>(QStringLiteral("Lqkbtn"))->text(), QStringLiteral("欠款查询F2"));
    QCOMPARE(m_screen->findChild<QPushButton *>(QStringLiteral("qkbtn"))->text(), QStringLiteral("打印欠款单F6"));
    QCOMPARE(m_screen->findChild<QPushButton *>(QStringLiteral("escbtn"))->text(), QStringLiteral("关闭 Esc"));
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("hint0"))->text(), QStringLiteral("点击标题进行排序"));
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("hint1"))->text(),
             QStringLiteral("提成金额=(收款金额 + 定金) X 提成比例"));
    // Red text for the orders that owe money, none for the others.
    const QModelIndex owing = shown->index(2, 0);   // 2026-03-05, owes 400
    const QModelIndex settled = shown->index(0, 0); // 2026-03-12
    QCOMPARE(shown->data(owing, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A settled row returns no foreground value at all, which leaves the default colour.
    QVERIFY(!shown->data(settled, Qt::ForegroundRole).isValid());
    // Esc closes the screen.
    press(Qt::Key_Escape);
    QVERIFY(!m_screen->isVisible());
}

void TestSkloc::conditionsCombine_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("taker");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("days");
    // Expected order dates, newest first.
    QTest::newRow("all") << "" << "" << "" << "" << "" << QStringList({"20260312", "20260310", "20260305", "20260301"});
    QTest::newRow("customer") << "东方酒店" << "" << "" << "" << "" << QStringList({"20260310", "20260301"});
    QTest::newRow("another customer") << "星光超市" << "" << "" << "" << "" << QStringList({"20260312"});
    // The customer has to match in full: 东方 finds nothing.
    QTest::newRow("no such customer") << "东方" << "" << "" << "" << "" << QStringList();
    QTest::newRow("taker") << "" << "小张" << "" << "" << "" << QStringList({"20260305", "20260301"});
    QTest::newRow("maker and customer") << "东方酒店" << "" << "赵师傅" << "" << "" << QStringList({"20260310", "20260301"});
    QTest::newRow("range") << "" << "" << "" << "2026-03-05" << "2026-03-10" << QStringList({"20260310", "20260305"});
    // One-digit months and days are accepted; 3-9 ends before the 03-10 order.
    QTest::newRow("range one-digit") << "" << "" << "" << "2026-3-5" << "2026-3-9" << QStringList({"20260305"});
    // A range needs both ends: with only a start date, all four orders remain.
    QTest::newRow("only from") << "" << "" << "" << "2026-03-11" << "" << QStringList({"20260312", "20260310", "20260305", "20260301"});
    // All conditions at once narrow the list to the 东方酒店 order taken by 小李 and made by 赵师傅.
    QTest::newRow("everything") << "东方酒店" << "小李" << "赵师傅" << "2026-03-01" << "2026-03-31" << QStringList({"20260310"});
}

void TestSkloc::conditionsCombine()
{
    QFETCH(QString, customer);
    QFETCH(QString, taker);
    QFETCH(QString, maker);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, days);
    open();
    box("kfedit")->setText(customer);
    box("jdr")->setText(taker);
    box("zzr")->setText(maker);
    box("Fd")->setText(from);
    box("Td")->setText(to);
    QCOMPARE(numbers(), days);
    // Clearing the boxes brings every order back at once.
    for (const char *name : {"kfedit", "jdr", "zzr"})
        box(name)->clear();
    // With both dates set, the range still filters after the boxes are cleared, so the full count
    // is checked only when a date was missing.
    if (from.isEmpty() || to.isEmpty())
        QCOMPARE(numbers().size(), 4);
}

void TestSkloc::owingOnlyWithTakerIsRedOnly()
{
    open();
    // The drop-down copies a staff name into the box.
    Sql(QStringLiteral("insert into staff (编号, 姓名) values ('Y1', '小张')")).exec();
    auto *takers = m_screen->findChild<DropDown *>(QStringLiteral("sjdr"));
    takers->refresh();
    QCOMPARE(takers->count(), 1);
    takers->setCurrentIndex(0);
    // Emitted by hand so the pick copies the name, as a user's choice would.
    emit takers->activated(0);
    QCOMPARE(box("jdr")->text(), QStringLiteral("小张"));
    QCOMPARE(numbers(), QStringList({"20260305", "20260301"}));
    // F2 keeps only the owing orders among 小张's; the 03-01 order is paid.
    press(Qt::Key_F2);
    QCOMPARE(numbers(), QStringList({"20260305"}));
    QCOMPARE(grid()->model()->data(grid()->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::red));
    // The footer sums only the row still shown.
    QCOMPARE(grid()->footerText(QStringLiteral("欠款")), QStringLiteral("400.00"));
}

void TestSkloc::titleSortsLoadedRows()
{
    open();
    const int owed = grid()->modelColumn(QStringLiteral("欠款"));
    // sectionClicked is emitted as a header click would emit it; two clicks leave the 欠款 column
    // descending.
    grid()->horizontalHeader()->sectionClicked(owed);
    grid()->horizontalHeader()->sectionClicked(owed);
    // Both rows owing 400 come first and a settled 0 comes last.
    QCOMPARE(grid()->value(QStringLiteral("欠款"), 0).toDouble(), 400.0);
    QCOMPARE(grid()->value(QStringLiteral("欠款"), 1).toDouble(), 400.0);
    QCOMPARE(grid()->value(QStringLiteral("欠款"), 3).toDouble(), 0.0);
    QCOMPARE(grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestSkloc::printChecksDatesAndPrintsOwingList()
{
    int previews = 0;
    report::ReportPrint::setPreviewRunner([&](QWidget *) { ++previews; });
    open();
    // The start date lies after the end date.
    box("Fd")->setText(QStringLiteral("2026-03-31"));
    box("Td")->setText(QStringLiteral("2026-03-01"));
    // F6 checks the dates first: a message captioned 信息, focus back on the end box, and no
    // preview.
    press(Qt::Key_F6);
    QCOMPARE(m_messages->lastText(), QStringLiteral("结束日期不能小于开始日期"));
    QCOMPARE(m_messages->messages().last().caption, QStringLiteral("信息"));
    QCOMPARE(QApplication::focusWidget(), box("Td"));
    QCOMPARE(previews, 0);

    box("Fd")->setText(QStringLiteral("2026-03-01"));
    box("Td")->setText(QStringLiteral("2026-03-31"));
    // Cleared so the check below sees only what the second F6 shows.
    m_messages->clear();
    press(Qt::Key_F6);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->lastText()));
    QCOMPARE(previews, 1);
    // The 03-10 and 03-05 orders both owe 400 and fall in the range.
    QCOMPARE(numbers(), QStringList({"20260310", "20260305"})); // the owing list is on screen

    // The layout reads the boxes when it is built, so naming 小李 now narrows the list to that
    // taker's one owing order.
    box("jdr")->setText(QStringLiteral("小李"));
    const auto layout = m_screen->owingList().layout(m_screen.get());
    QVERIFY(layout);
    const report::LaidPage &page = layout->pages.front();
    QVERIFY(page.landscape);
    QCOMPARE(page.find(QStringLiteral("frd"))->text, QStringLiteral("2026-03-01"));
    QCOMPARE(page.find(QStringLiteral("tod"))->text, QStringLiteral("2026-03-31"));
    QCOMPARE(page.find(QStringLiteral("jdy"))->text, QStringLiteral("小李"));
    // Exactly one order number appears on the page.
    QCOMPARE(page.findAll(QStringLiteral("d2")).size(), size_t(1));
    QCOMPARE(page.find(QStringLiteral("d2"))->text, QStringLiteral("2026031000001"));
    QCOMPARE(page.find(QStringLiteral("d5"))->text, QStringLiteral("300.00"));
    QCOMPARE(page.find(QStringLiteral("s7"))->text, QStringLiteral("400.00"));
    // One row fits on a single page.
    QCOMPARE(page.find(QStringLiteral("ym"))->text, QStringLiteral("第 1 页 / 共 1 页"));
}

QTEST_MAIN(TestSkloc)
#include "tst_skloc.moc"
