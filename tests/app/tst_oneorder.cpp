// One work order's whole road through the program, as the shop lives it:
// taken at the counter with a deposit, its material issued to production,
// paid off, and then seen in the receipt and commission query.
#include "app/logincheck.h"
#include "app/posmain.h"
#include "app/screenlist.h"
#include "kit/dropdown.h"
#include "kit/grid.h"
#include "kit/screens.h"
#include "session/workstation.h"
#include "shellfixture.h"
#include "support/modal.h"

#include "../documents/docfixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace mz;
using test::whenModal;

namespace {

// The number the order screen must propose for this first order. Every later step finds the order
// by it.
const QString kOrder = QStringLiteral("2026031500001");

// Asserts in debug builds, so a renamed box stops the test here.
QLineEdit *box(QWidget *screen, const char *name)
{
    auto *b = screen->findChild<QLineEdit *>(QString::fromUtf8(name));
    Q_ASSERT_X(b, "box", name);
    return b;
}

// Types into a box and leaves it with Enter, as a clerk does.
void type(QWidget *screen, const char *name, const QString &text)
{
    // Sets focus first, so the Enter reaches this box and the screen runs its per-field handling,
    // such as recomputing the balance.
    QLineEdit *b = box(screen, name);
    b->setFocus();
    b->setText(text);
    QTest::keyClick(b, Qt::Key_Return);
}

void pick(QWidget *screen, const char *list, const QString &text)
{
    auto *d = screen->findChild<DropDown *>(QString::fromLatin1(list));
    Q_ASSERT_X(d, "pick", list);
    // MatchStartsWith lets an entry hold more than the name, as long as it begins with it.
    const int row = d->findText(text, Qt::MatchStartsWith);
    Q_ASSERT_X(row >= 0, "pick", qPrintable(text));
    d->setCurrentIndex(row);
    // setCurrentIndex alone does not emit activated, since Qt emits it only for a user's choice.
    // The signal is therefore sent by hand, so the screen reacts as if the clerk had picked the
    // entry.
    emit d->activated(row);
}

void press(QWidget *screen, Qt::Key key)
{
    // Keys go where a clerk's would: to the focused widget when it lies inside the screen,
    // otherwise to the screen itself.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && screen->isAncestorOf(focus) ? focus : screen, key);
}

QVariant order(const QString &column)
{
    // The column name is spliced in with arg, so it must be a real column. The order number is
    // bound as a parameter.
    return Sql(QStringLiteral("select %1 from ywdM where 业务单号 = :n").arg(column)).bind("n", kOrder).scalar();
}

} // namespace

class TestOneOrder : public QObject {
    Q_OBJECT

private slots:
    void fromCounterToCommission();
};

void TestOneOrder::fromCounterToCommission()
{
    test::ShellFixture f;
    // Sets a fixed station id, which is cleared again at the end of the test.
    workstation::setIdForTest(QStringLiteral("counter#1"));
    f.addOperator(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("a"));
    SessionWriter::begin(*login::check(QStringLiteral("001"), QStringLiteral("a")));
    Sql(QStringLiteral("update SysSet set 公司名称 = '墨舟广告'")).exec();
    // Y1 takes orders at rate 5 and Y2 makes them at rate 3. The commission query multiplies by
    // these rates.
    Sql(QStringLiteral("insert into staff (编号, 姓名, 接单比例, 制作比例) values ('Y1', '小张', 5, 0)")).exec();
    Sql(QStringLiteral("insert into staff (编号, 姓名, 接单比例, 制作比例) values ('Y2', '赵师傅', 0, 3)")).exec();
    Sql(QStringLiteral("insert into cust (编号, 名称, 电话) values ('K1', '东方酒店', '13812345678')")).exec();
    Sql(QStringLiteral("insert into whouse (仓库名称) values ('一号库')")).exec();
    // Issuing 2 sheets later leaves 18.0 in stock and costs 6.0, which matches a stock of 20 and a
    // cost of 3 per sheet.
    test::addMaterial(QStringLiteral("01"), QStringLiteral("亚克力板"), 20, 3, 8);
    // Clears the registry first, so only the program's screens answer the keys.
    screens::clear();
    registerProgramScreens();

    Tmain main;
    main.applyPermissions(Session::current());
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto backToMain = [&main] {
        // The window manager's part on the desktop, once a screen closed.
        QApplication::setActiveWindow(&main);
    };

    // F8: the order is taken with a deposit of 100 on a total of 300.
    bool taken = false;
    // whenModal runs the handler once the ywdForm dialog is up, inside its modal loop. taken
    // records that Esc closed it.
    whenModal(QStringLiteral("ywdForm"), [&](QWidget *w) {
        QCOMPARE(box(w, "ywdNo")->text(), kOrder);
        pick(w, "skh", QStringLiteral("东方酒店"));
        pick(w, "sjd", QStringLiteral("小张"));
        pick(w, "szz", QStringLiteral("赵师傅"));
        box(w, "项目名称1")->setText(QStringLiteral("门头灯箱"));
        type(w, "sl1", QStringLiteral("1"));
        type(w, "dj1", QStringLiteral("300"));
        type(w, "djje", QStringLiteral("100"));
        // 1 × 300 less the 100 deposit leaves 200 owing.
        QCOMPARE(box(w, "qkje")->text(), QStringLiteral("200.0"));
        // Queues yes for the confirmation that BitBtn3 asks.
        f.messages.answer(true);
        w->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
        QCOMPARE(f.messages.lastText(), QStringLiteral("您是否确定将此业务制作单下单吗?"));
        press(w, Qt::Key_Escape);
        taken = !w->isVisible();
    });
    QTest::keyClick(&main, Qt::Key_F8);
    QVERIFY(taken);
    QCOMPARE(order(QStringLiteral("制作金额")).toDouble(), 300.0);
    QCOMPARE(order(QStringLiteral("定金")).toDouble(), 100.0);
    QCOMPARE(order(QStringLiteral("欠款")).toDouble(), 200.0);

    // F2: two sheets of acrylic issued to production against the order.
    backToMain();
    bool issued = false;
    whenModal(QStringLiteral("spxsform"), [&](QWidget *w) {
        auto *waiting = w->findChild<DropDown *>(QStringLiteral("sgys"));
        // Only this order is waiting for issue.
        QCOMPARE(waiting->count(), 1);
        pick(w, "sgys", kOrder);
        QCOMPARE(box(w, "gys")->text(), kOrder);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("khmc"))->text(), QStringLiteral("东方酒店"));
        QCOMPARE(box(w, "ywy")->text(), QStringLiteral("小张"));
        QCOMPARE(box(w, "czy")->text(), QStringLiteral("赵师傅"));
        box(w, "sp")->setFocus();
        box(w, "sp")->setText(QStringLiteral("01"));
        box(w, "sl")->setText(QStringLiteral("2"));
        box(w, "jg")->setText(QStringLiteral("8"));
        box(w, "jg")->setFocus();
        // Presses Enter and then PageDown from the price box. The check below fails on any message
        // containing 不能.
        press(w, Qt::Key_Return);
        press(w, Qt::Key_PageDown);
        QVERIFY2(!f.messages.lastText().contains(QStringLiteral("不能")), qPrintable(f.messages.lastText()));
        f.messages.answer(true);
        press(w, Qt::Key_Escape);
        issued = !w->isVisible();
    });
    QTest::keyClick(&main, Qt::Key_F2);
    QVERIFY(issued);
    // 20 in stock less the 2 sheets issued.
    QCOMPARE(test::stockOf(QStringLiteral("01")), 18.0);
    Sql issue(QStringLiteral("select 客户, 制作人, 合计成本 from saleM where 客户编号 = :n"));
    issue.bind("n", kOrder).exec();
    QVERIFY(issue.next());
    QCOMPARE(issue.value(0).toString(), QStringLiteral("东方酒店"));
    QCOMPARE(issue.value(1).toString(), QStringLiteral("赵师傅"));
    // 2 sheets × 3 each.
    QCOMPARE(issue.value(2).toDouble(), 6.0);

    // F9: the customer pays the remaining 200; no receipt printed.
    backToMain();
    bool paid = false;
    whenModal(QStringLiteral("skForm"), [&](QWidget *w) {
        auto *owing = w->findChild<DropDown *>(QStringLiteral("sywd"));
        QCOMPARE(owing->count(), 1);
        pick(w, "sywd", kOrder);
        QCOMPARE(box(w, "qkje")->text(), QStringLiteral("200.0"));
        type(w, "skje", QStringLiteral("200"));
        QCOMPARE(box(w, "qkje")->text(), QStringLiteral("0.0"));
        // Queues no for printing a receipt.
        f.messages.answer(false);
        w->findChild<QPushButton *>(QStringLiteral("sjdy"))->click();
        QCOMPARE(f.messages.lastText(), QStringLiteral("已经收款."));
        press(w, Qt::Key_Escape);
        paid = !w->isVisible();
    });
    QTest::keyClick(&main, Qt::Key_F9);
    QVERIFY(paid);
    QCOMPARE(order(QStringLiteral("收款金额")).toDouble(), 200.0);
    QCOMPARE(order(QStringLiteral("欠款")).toDouble(), 0.0);
    // One payment row is recorded for the order.
    QCOMPARE(Sql(QStringLiteral("select count(*) from ywsk where 业务单号 = :n")).bind("n", kOrder).scalar().toInt(), 1);

    // The receipt screen no longer offers it.
    backToMain();
    int stillOwing = -1;
    whenModal(QStringLiteral("skForm"), [&](QWidget *w) {
        // Starts at -1, so 0 here shows both that the handler ran and that the owing list is
        // empty.
        stillOwing = w->findChild<DropDown *>(QStringLiteral("sywd"))->count();
        press(w, Qt::Key_Escape);
    });
    QTest::keyClick(&main, Qt::Key_F9);
    QCOMPARE(stillOwing, 0);

    // The query: (200 received + 100 deposit) × 5 % for the taker,
    // 300 × 3 % for the maker; the owing-only query leaves it out.
    backToMain();
    bool queried = false;
    whenModal(QStringLiteral("sklocForm"), [&](QWidget *w) {
        auto *grid = w->findChild<Grid *>(QStringLiteral("LmGrid"));
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->value(QStringLiteral("业务单号"), 0).toString(), kOrder);
        QCOMPARE(grid->value(QStringLiteral("接单提成"), 0).toDouble(), 15.0);
        QCOMPARE(grid->value(QStringLiteral("制作提成"), 0).toDouble(), 9.0);
        QCOMPARE(grid->footerText(QStringLiteral("欠款")), QStringLiteral("0.00"));
        // The row has no foreground colour set, so it is not marked out.
        QVERIFY(!grid->model()->data(grid->model()->index(0, 0), Qt::ForegroundRole).isValid());
        // F2 switches the query to owing-only orders, which leaves this paid order out.
        press(w, Qt::Key_F2);
        QCOMPARE(grid->model()->rowCount(), 0);
        press(w, Qt::Key_Escape);
        queried = !w->isVisible();
    });
    main.findChild<QAction *>(QStringLiteral("mi_sklocForm"))->trigger();
    QVERIFY(queried);

    // Leaves neither registered screens nor the station id behind for later tests.
    screens::clear();
    workstation::setIdForTest({});
}

QTEST_MAIN(TestOneOrder)
#include "tst_oneorder.moc"
