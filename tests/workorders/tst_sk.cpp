/*
 * Drives the receipt screen TskForm end to end against a fresh test database. Each test starts
 * with two registered orders, one owing 400 and one settled, and with the screen already open.
 * Helpers type into boxes and press keys the way a user would. A MessageRecorder records every
 * message the screen shows and supplies the answer to its yes/no question. Results are checked in
 * the screen's boxes, the ywdM register row, the ywsk receipt history and the receipt layout, and
 * cleanup puts back the preview runner a test replaced.
 */
#include "data/sql.h"
#include "kit/dropdown.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "printing/reportprint.h"
#include "support/testdb.h"
#include "workorders/sk.h"
#include "workorders/workorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::workorders;

namespace {

// Writes a register row straight to ywdM with 单价1 and 金额1 both set to amount1 and 欠款 worked out as
// total less deposit, so 500 with a deposit of 100 owes 400; 版本 starts at 0.
void registered(const QString &number, double total, double deposit, double amount1)
{
    Sql(QStringLiteral("insert into ywdM (业务单号, 日期, 客户名称, 项目名称1, 数量1, 单价1, 金额1, 制作金额, 定金, 欠款, 版本) "
                       "values (:n, '2026-03-15', '东方酒店', '门头', 1, :a, :a, :t, :d, :o, 0)"))
        .bind("n", number).bind("a", amount1).bind("t", total).bind("d", deposit).bind("o", total - deposit).exec();
}

// The column name goes into the statement text because identifiers cannot be bound; only the order
// number is a parameter.
QVariant column(const QString &number, const QString &name)
{
    return Sql(QStringLiteral("select %1 from ywdM where 业务单号 = :n").arg(name)).bind("n", number).scalar();
}

const QString kOrder = QStringLiteral("2026031500001");

} // namespace

class TestSk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        // A new database for each test, so rows written by one test never reach the next.
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
        Sql(QStringLiteral("update SysSet set 公司名称 = '墨舟广告'")).exec();
        registered(kOrder, 500, 100, 500);
        registered(QStringLiteral("2026031400001"), 80, 0, 80);
        // Turns the second order into a settled one, 80 received and nothing owed, so the owing
        // drop-down should leave it out.
        Sql(QStringLiteral("update ywdM set 欠款 = 0, 收款金额 = 80 where 业务单号 = '2026031400001'")).exec();
        m_screen = std::make_unique<TskForm>();
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    void cleanup()
    {
        // Torn down in the reverse order of creation, with the screen first.
        m_screen.reset();
        m_messages.reset();
        m_db.reset();
        // Tests install runners that count into a local variable captured by reference; restoring
        // the empty runner keeps one from outliving its test.
        report::ReportPrint::setPreviewRunner({});
    }

    void receiptClearsTheOrder();
    void yesPrintsTheReceipt();
    void noOrderWritesNothing();
    void orderChangedMeanwhileIsNotOverwritten();
    void owedIsTheOrdersOwn();

private:
    QLineEdit *box(const QString &name) { return m_screen->findChild<QLineEdit *>(name); }
    DropDown *owing() { return m_screen->findChild<DropDown *>(QStringLiteral("sywd")); }
    void pickFirst()
    {
        // activated is emitted by hand after setting the index, so the screen reacts as it does to
        // a user's choice and loads the order.
        owing()->setCurrentIndex(0);
        emit owing()->activated(0);
    }
    void typeReceived(const QString &text)
    {
        QLineEdit *b = box(QStringLiteral("skje"));
        b->setFocus();
        b->setText(text);
        // Return in the received box recalculates 欠款 and moves focus on to the print button, as
        // receiptClearsTheOrder checks.
        QTest::keyClick(b, Qt::Key_Return);
    }
    void click(const QString &name) { m_screen->findChild<QPushButton *>(name)->click(); }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TskForm> m_screen;
};

// 制作金额 500, 定金 100, 收款金额 400: nothing owed, off the list; No to
// the print question still saves; the screen empties.
void TestSk::receiptClearsTheOrder()
{
    QCOMPARE(m_screen->windowTitle(), QStringLiteral("业务制作单收款"));
    QCOMPARE(owing()->count(), 1); // the settled order is not offered
    pickFirst();
    QCOMPARE(box(QStringLiteral("YWDH"))->text(), kOrder);
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QStringLiteral("东方酒店"));
    // 500 less the 100 deposit, shown to one decimal.
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("400.0"));
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("skje")));
    typeReceived(QStringLiteral("400"));
    // The typed amount is the order's whole received sum, not an addition: 500 − 100 − 400 leaves
    // 0.
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("0.0"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sjdy"));
    m_screen->findChild<QComboBox *>(QStringLiteral("sfkp"))->setCurrentText(QStringLiteral("已开发票"));
    // The recorder answers No to the print question that the click asks next.
    m_messages->answer(false);
    click(QStringLiteral("sjdy"));
    // The question comes first and the saved warning second; No skips printing but not the save.
    QCOMPARE(m_messages->messages().size(), 2);
    QCOMPARE(m_messages->messages()[0].text, QStringLiteral("您是否要打印收据?"));
    QCOMPARE(m_messages->messages()[1].text, QStringLiteral("已经收款."));
    QCOMPARE(m_messages->messages()[1].kind, MessageKind::Warning);
    QCOMPARE(column(kOrder, QStringLiteral("收款金额")).toDouble(), 400.0);
    QCOMPARE(column(kOrder, QStringLiteral("欠款")).toDouble(), 0.0);
    QCOMPARE(column(kOrder, QStringLiteral("是否开发票")).toString(), QStringLiteral("已开发票"));
    QCOMPARE(box(QStringLiteral("YWDH"))->text(), QString());
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QString());
    QCOMPARE(box(QStringLiteral("zzje"))->text(), QString());

    // After closing and reopening, the drop-down offers nothing, since its only owing order is now
    // settled.
    m_screen->reject();
    m_screen->show();
    QCOMPARE(owing()->count(), 0);
    // Still loads when its number is typed, with its receipt in the history.
    box(QStringLiteral("YWDH"))->setText(kOrder);
    // The received box shows the stored sum without a decimal, unlike the owed box.
    QCOMPARE(box(QStringLiteral("skje"))->text(), QStringLiteral("400"));
    auto *history = m_screen->findChild<Grid *>(QStringLiteral("skjlgrid"));
    QCOMPARE(history->model()->rowCount(), 1);
    // The before-amount is null because nothing had been received before this receipt.
    QVERIFY(history->value(QStringLiteral("原收款金额"), 0).isNull());
    QCOMPARE(history->value(QStringLiteral("收款金额"), 0).toDouble(), 400.0);
}

void TestSk::yesPrintsTheReceipt()
{
    int previews = 0;
    report::ReportPrint::setPreviewRunner([&](QWidget *) { ++previews; });
    box(QStringLiteral("YWDH"))->setText(kOrder);
    // 150 is the new received total, so after saving 500 − 100 − 150 leaves 250 owed.
    typeReceived(QStringLiteral("150"));
    // Laid out before the click, from the loaded order: 金额1 of 500 shows in receiptDigits form as
    // ￥5000 and the total as ￥500.00.
    const auto layout = m_screen->receipt()->layout(m_screen.get());
    QVERIFY(layout);
    const report::LaidPage &page = layout->pages.front();
    QCOMPARE(page.find(QStringLiteral("je1"))->text, QStringLiteral("￥5000"));
    QCOMPARE(page.find(QStringLiteral("zje"))->text, QStringLiteral("￥500.00"));
    QCOMPARE(page.find(QStringLiteral("dxje"))->text, QStringLiteral("人民币伍佰圆整"));
    QCOMPARE(page.find(QStringLiteral("gsmc"))->text, QStringLiteral("墨舟广告"));
    // The deposit field is either left off the page or blank, although the order carries a deposit
    // of 100.
    QVERIFY(!page.find(QStringLiteral("djje")) || page.find(QStringLiteral("djje"))->text.isEmpty());
    // Yes runs the preview once through the counting runner, and the save message still follows.
    m_messages->answer(true);
    click(QStringLiteral("sjdy"));
    QCOMPARE(previews, 1);
    QCOMPARE(m_messages->lastText(), QStringLiteral("已经收款."));
    QCOMPARE(column(kOrder, QStringLiteral("欠款")).toDouble(), 250.0);
}

// With no order loaded, nothing is written and the screen says why.
void TestSk::noOrderWritesNothing()
{
    // With no order loaded, the click reports the missing number and writes nothing.
    click(QStringLiteral("sjdy"));
    QVERIFY(m_messages->lastText().contains(QStringLiteral("没有选择业务单号")));
    // An unknown number loads nothing, so the customer box stays empty and a second click is
    // refused as well.
    box(QStringLiteral("YWDH"))->setText(QStringLiteral("2099010100001"));
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QString());
    click(QStringLiteral("sjdy"));
    QCOMPARE(m_messages->messages().size(), 2);
    // Still only the two seeded orders, and no receipt rows.
    QCOMPARE(Sql(QStringLiteral("select count(*) from ywdM")).scalar().toInt(), 2);
    QCOMPARE(Sql(QStringLiteral("select count(*) from ywsk")).scalar().toInt(), 0);
}

// The amount owed that a receipt stores is computed from the order as the
// unit of work reads it, not from the boxes, which show the amounts to one
// decimal: 100.04 less 0.05 owes 100.0, where the boxes' 100.0 less 0.1
// would say 99.9.
void TestSk::owedIsTheOrdersOwn()
{
    const QString number = QStringLiteral("2026031500002");
    // registered stores 欠款 as 100.04 − 0.05 without rounding, so the 100.0 read below is what the
    // save wrote.
    registered(number, 100.04, 0.05, 100.04);
    box(QStringLiteral("YWDH"))->setText(number);
    QCOMPARE(box(QStringLiteral("zzje"))->text(), QStringLiteral("100.0"));
    QCOMPARE(box(QStringLiteral("djje"))->text(), QStringLiteral("0.1"));
    // Receiving 0 still saves a receipt row, enough to make the screen store a new 欠款.
    typeReceived(QStringLiteral("0"));
    m_messages->answer(false);
    click(QStringLiteral("sjdy"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("已经收款."));
    QCOMPARE(column(number, QStringLiteral("欠款")).toDouble(), 100.0);
    QCOMPARE(Sql(QStringLiteral("select 欠款 from ywsk where 业务单号 = :n")).bind("n", number).scalar().toDouble(),
             100.0);
}

void TestSk::orderChangedMeanwhileIsNotOverwritten()
{
    // The screen loads the order at its current version.
    box(QStringLiteral("YWDH"))->setText(kOrder);
    // Another workstation takes 300 for the same order.
    const auto there = workorder::findOrder(kOrder);
    // saveReceipt takes the version the caller read and refuses an order whose version has moved
    // on; this save succeeds and leaves the screen's copy out of date.
    QCOMPARE(workorder::saveReceipt(kOrder, there->version, 300.0, QString()), workorder::ReceiptResult::Saved);
    typeReceived(QStringLiteral("100"));
    click(QStringLiteral("sjdy"));
    // Only one message: the conflict is reported before the print question, and 收款金额 keeps the
    // other station's 300.
    QCOMPARE(m_messages->messages().size(), 1);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("另一台电脑")));
    QCOMPARE(column(kOrder, QStringLiteral("收款金额")).toDouble(), 300.0);
    QCOMPARE(box(QStringLiteral("skje"))->text(), QStringLiteral("300")); // read again
    // After reloading, 500 − 100 − 300 leaves 100 owed.
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("100.0"));
    // Now it saves.
    typeReceived(QStringLiteral("400"));
    m_messages->answer(false);
    click(QStringLiteral("sjdy"));
    QCOMPARE(column(kOrder, QStringLiteral("收款金额")).toDouble(), 400.0);
    // Two history rows: the other station's 300 and this 400.
    QCOMPARE(Sql(QStringLiteral("select count(*) from ywsk")).scalar().toInt(), 2);
}

QTEST_MAIN(TestSk)
#include "tst_sk.moc"
