/*
 * Qt Test suite that drives the TywdForm order screen through its child widgets by object name,
 * against a fresh test database for each test. init seeds a company name, one staff member and one
 * customer, opens the form, and waits for it to become active. Tests type into boxes and leave
 * them with Enter, click buttons by name, and queue dialog answers on the recorders before the
 * click that asks. They then check box text, focus, recorded messages, and rows in ywd and ywdM.
 * Opening, cancelling or printing leaves one row in ywd, and only a confirmed order adds a row to
 * ywdM.
 */
#include "data/sql.h"
#include "documents/spxs.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/screens.h"
#include "printing/reportprint.h"
#include "session/workstation.h"
#include "support/testdb.h"
#include "workorders/ywd.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::workorders;

namespace {

// Returns the row count as an int. The table name is pasted into the SQL text as is, so only fixed
// names are passed.
int count(const QString &table) { return Sql(QStringLiteral("select count(*) from ") + table).scalar().toInt(); }

// What a printed object shows; an empty object prints nothing at all.
QString printed(const report::LaidPage &page, const QString &name)
{
    // A missing object and an object with empty text both give an empty string, so the tests
    // cannot tell them apart.
    const report::Item *item = page.find(name);
    return item ? item->text : QString();
}

} // namespace

// Each private slot is run by QTest between init and cleanup, so every test gets its own database,
// recorders and form.
class TestYwd : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test, so it comes before every form that init creates.
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        // The workstation id is set before the database and form are created, and is cleared in
        // cleanup so it does not carry over to later code.
        workstation::setIdForTest(QStringLiteral("pc-a#1"));
        m_db = std::make_unique<test::TestDatabase>();
        // The recorders stand in for message boxes and file dialogs: they record what is shown and
        // return the answers queued with answer().
        m_messages = std::make_unique<MessageRecorder>();
        m_files = std::make_unique<FileDialogRecorder>();
        // The company name appears as gsmc on the printed receipt and sheet.
        Sql(QStringLiteral("update SysSet set 公司名称 = '墨舟广告'")).exec();
        // The rates 5 and 3 are what picksCopyNamesPhoneAndRates expects in jdbl and zzbl, and
        // then in ywdM.
        Sql(QStringLiteral("insert into staff (编号, 姓名, 接单比例, 制作比例) values ('Y1', '小张', 5, 3)")).exec();
        // This is the only customer, so index 0 of the skh list picks it.
        Sql(QStringLiteral("insert into cust (编号, 名称, 电话) values ('K1', '东方酒店', '13812345678')")).exec();
        // The form is created after seeding because opening it already writes the order's row into
        // ywd. opensANumberedOrder counts that row.
        m_screen = std::make_unique<TywdForm>();
        m_screen->show();
        // Focus checks in the tests are only meaningful once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    // Teardown runs in the reverse order of init, so the form goes before the recorders and
    // database it uses.
    void cleanup()
    {
        m_screen.reset();
        m_files.reset();
        m_messages.reset();
        m_db.reset();
        workstation::setIdForTest({});
        // Some tests install a runner that captures a local counter by reference, so the runner
        // must not outlive that test.
        report::ReportPrint::setPreviewRunner({});
    }

    void opensANumberedOrder();
    void lineAmountsAndTotal();
    void owedAmountOnLeavingTheMoneyBoxes();
    void nonNumbersRefusedByTheirBox();
    void confirmYesRegistersAndNumbersTheNext();
    void confirmNoReturnsToTheOrder();
    void emptyTotalIsNotConfirmedNorPrinted();
    void cancelKeepsTheNumber();
    void picksCopyNamesPhoneAndRates();
    void printsCarryTheirTexts();
    void pictureImport();
    void quotationReferenceOpensTheIssueScreen();

private:
    // Returns null when no child has that name. Only type() checks for this; other callers
    // dereference the result directly.
    QLineEdit *box(const QString &name) { return m_screen->findChild<QLineEdit *>(name); }
    // Types into a box and leaves it with Enter, as a user does.
    void type(const QString &name, const QString &text)
    {
        QLineEdit *b = box(name);
        // QVERIFY2 returns from this helper only. The calling test carries on, but the failure is
        // still recorded.
        QVERIFY2(b, qPrintable(name));
        b->setFocus();
        b->setText(text);
        // The form reacts to Enter: it computes amounts and moves focus. A plain setText, as used
        // for names, triggers neither.
        QTest::keyClick(b, Qt::Key_Return);
    }
    // A wrong name gives a null pointer here, not a test failure.
    void click(const QString &name) { m_screen->findChild<QPushButton *>(name)->click(); }
    // Gives lines of 3 × 2.25 and 2 × 1.5, which lineAmountsAndTotal shows as 6.8 + 3.0 = 9.8.
    void fillTwoItems()
    {
        box(QStringLiteral("khedit"))->setText(QStringLiteral("东方酒店"));
        box(QStringLiteral("项目名称1"))->setText(QStringLiteral("门头灯箱"));
        type(QStringLiteral("sl1"), QStringLiteral("3"));
        type(QStringLiteral("dj1"), QStringLiteral("2.25"));
        box(QStringLiteral("xm2"))->setText(QStringLiteral("写真"));
        type(QStringLiteral("sl2"), QStringLiteral("2"));
        type(QStringLiteral("dj2"), QStringLiteral("1.5"));
    }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FileDialogRecorder> m_files;
    std::unique_ptr<TywdForm> m_screen;
};

void TestYwd::opensANumberedOrder()
{
    QCOMPARE(m_screen->windowTitle(), QStringLiteral("业务制作单"));
    // The order number begins with the same date digits shown in jddate, followed by a sequence
    // that starts at 00001.
    QCOMPARE(box(QStringLiteral("ywdNo"))->text(), QStringLiteral("2026031500001"));
    QCOMPARE(box(QStringLiteral("jddate"))->text(), QStringLiteral("2026年03月15日"));
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("ywdNo")));
    QCOMPARE(count(QStringLiteral("ywd")), 1);
    // Another opening discards the row left by the last one.
    m_screen->reject();
    m_screen->show();
    QCOMPARE(count(QStringLiteral("ywd")), 1);
    // Captions and names are matched by index, so both lists must keep the same length and order.
    const QStringList captions = {"打印业务制作单&P", "打印收款收据&S", "打印定金收据&D", "报价参考&B",
                                  "确认下单 &T", "取消下单 &C", "关闭 &X"};
    const QStringList names = {"zzdbtn", "BitBtn2", "BitBtn1", "BitBtn6", "BitBtn3", "BitBtn7", "BitBtn4"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(m_screen->findChild<QPushButton *>(names[i])->text(), captions[i]);
}

// 3 × 2.25 = 6.8 and 2 × 1.5 = 3.0 make 9.8; a quantity without a price
// changes nothing; Enter after the quantity goes to the unit.
void TestYwd::lineAmountsAndTotal()
{
    type(QStringLiteral("sl1"), QStringLiteral("3"));
    QCOMPARE(box(QStringLiteral("je1"))->text(), QString());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("dw1"));
    type(QStringLiteral("dj1"), QStringLiteral("2.25"));
    // 3 × 2.25 = 6.75 is shown to one decimal place. After the price, Enter moves focus to the
    // next line's name box.
    QCOMPARE(box(QStringLiteral("je1"))->text(), QStringLiteral("6.8"));
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("xm2")));
    type(QStringLiteral("sl2"), QStringLiteral("2"));
    type(QStringLiteral("dj2"), QStringLiteral("1.5"));
    QCOMPARE(box(QStringLiteral("je2"))->text(), QStringLiteral("3.0"));
    QCOMPARE(box(QStringLiteral("zzje"))->text(), QStringLiteral("9.8"));
    // A third line of 1 × 0.2 raises the total from 9.8 to 10.0. Enter on its price moves focus to
    // skje.
    type(QStringLiteral("sl3"), QStringLiteral("1"));
    type(QStringLiteral("dj3"), QStringLiteral("0.2"));
    QCOMPARE(box(QStringLiteral("zzje"))->text(), QStringLiteral("10.0"));
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("skje")));
}

// qkje is the total minus skje minus djje. With a total of 300: 300 − 100 = 200, then 300 − 100 −
// 50 = 150. Emptying skje gives 300 − 50 = 250, and emptying djje as well gives 300.
void TestYwd::owedAmountOnLeavingTheMoneyBoxes()
{
    type(QStringLiteral("sl1"), QStringLiteral("1"));
    type(QStringLiteral("dj1"), QStringLiteral("300"));
    type(QStringLiteral("skje"), QStringLiteral("100"));
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("200.0"));
    // Enter on skje moves focus to the zzdbtn print button.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("zzdbtn"));
    type(QStringLiteral("djje"), QStringLiteral("50"));
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("150.0"));
    type(QStringLiteral("skje"), QString());
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("250.0"));
    type(QStringLiteral("djje"), QString());
    QCOMPARE(box(QStringLiteral("qkje"))->text(), QStringLiteral("300.0"));
}

void TestYwd::nonNumbersRefusedByTheirBox()
{
    type(QStringLiteral("dj1"), QStringLiteral("2.25"));
    // A quantity that is not a number is refused with one message naming 数量 (quantity), and no
    // amount is computed even though a price is set.
    type(QStringLiteral("sl1"), QStringLiteral("三"));
    QCOMPARE(m_messages->messages().size(), 1);
    QVERIFY(m_messages->lastText().contains(QStringLiteral("数量")));
    QCOMPARE(box(QStringLiteral("je1"))->text(), QString());
    // 2.5 is refused as well, because the message asks for a whole number (整数), so the total stays
    // empty.
    type(QStringLiteral("sl1"), QStringLiteral("2.5"));
    QVERIFY(m_messages->lastText().contains(QStringLiteral("整数")));
    QCOMPARE(box(QStringLiteral("zzje"))->text(), QString());
}

void TestYwd::confirmYesRegistersAndNumbersTheNext()
{
    fillTwoItems();
    type(QStringLiteral("djje"), QStringLiteral("5"));
    // The answer is queued before the click because the confirm question is asked during the
    // click.
    m_messages->answer(true);
    click(QStringLiteral("BitBtn3"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("您是否确定将此业务制作单下单吗?"));
    QCOMPARE(count(QStringLiteral("ywdM")), 1);
    Sql q(QStringLiteral("select 业务单号, 日期, 客户名称, 金额1, 金额2, 制作金额, 定金, 欠款, 中文日期 from ywdM"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2026031500001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2026-03-15"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("东方酒店"));
    QCOMPARE(q.value(3).toDouble(), 6.8);
    QCOMPARE(q.value(4).toDouble(), 3.0);
    QCOMPARE(q.value(5).toDouble(), 9.8);
    QCOMPARE(q.value(6).toDouble(), 5.0);
    // The owed amount is 9.8 − 5 = 4.8.
    QCOMPARE(q.value(7).toDouble(), 4.8);
    QCOMPARE(q.value(8).toString(), QStringLiteral("2026年03月15日"));
    QCOMPARE(count(QStringLiteral("ywd")), 1); // the next order's row
    // After a confirm, the number moves up by one and the boxes are cleared for the next order.
    QCOMPARE(box(QStringLiteral("ywdNo"))->text(), QStringLiteral("2026031500002"));
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QString());
    QCOMPARE(box(QStringLiteral("zzje"))->text(), QString());
}

void TestYwd::confirmNoReturnsToTheOrder()
{
    fillTwoItems();
    m_messages->answer(false);
    click(QStringLiteral("BitBtn3"));
    QCOMPARE(count(QStringLiteral("ywdM")), 0);
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QStringLiteral("东方酒店"));
    QCOMPARE(box(QStringLiteral("ywdNo"))->text(), QStringLiteral("2026031500001"));
    // The total is already saved to ywd when the question is asked, so a No keeps both the saved
    // row and the screen as they were.
    QCOMPARE(Sql(QStringLiteral("select 制作金额 from ywd")).scalar().toDouble(), 9.8); // saved, still editable
}

void TestYwd::emptyTotalIsNotConfirmedNorPrinted()
{
    int previews = 0;
    // The counter is captured by reference, which is why cleanup clears the runner.
    report::ReportPrint::setPreviewRunner([&](QWidget *) { ++previews; });
    box(QStringLiteral("khedit"))->setText(QStringLiteral("东方酒店"));
    click(QStringLiteral("BitBtn3"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("制作金额为零，不能下单."));
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Warning);
    // The warning sends focus back to the customer box.
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("khedit")));
    for (const char *button : {"BitBtn2", "BitBtn1"}) {
        click(QString::fromLatin1(button));
        QCOMPARE(m_messages->lastText(), QStringLiteral("制作金额为零，不能打印收据."));
    }
    // Exactly three messages are recorded: one for the confirm and one for each receipt button.
    QCOMPARE(m_messages->messages().size(), 3);
    QCOMPARE(previews, 0);
    QCOMPARE(count(QStringLiteral("ywdM")), 0);
}

void TestYwd::cancelKeepsTheNumber()
{
    fillTwoItems();
    click(QStringLiteral("BitBtn7"));
    // Cancelling clears the boxes but keeps the same number, and the single ywd row is left
    // without a customer name.
    QCOMPARE(box(QStringLiteral("ywdNo"))->text(), QStringLiteral("2026031500001"));
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QString());
    QCOMPARE(box(QStringLiteral("je1"))->text(), QString());
    QCOMPARE(count(QStringLiteral("ywd")), 1);
    QCOMPARE(Sql(QStringLiteral("select count(*) from ywd where 客户名称 is not null and 客户名称 <> ''")).scalar().toInt(), 0);
}

void TestYwd::picksCopyNamesPhoneAndRates()
{
    auto pick = [this](const char *name) {
        auto *list = m_screen->findChild<DropDown *>(QString::fromLatin1(name));
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // user's choice would emit it.
        list->setCurrentIndex(0);
        emit list->activated(0);
    };
    pick("skh");
    QCOMPARE(box(QStringLiteral("khedit"))->text(), QStringLiteral("东方酒店"));
    QCOMPARE(box(QStringLiteral("dhedit"))->text(), QStringLiteral("13812345678"));
    // Picking a customer copies its name and phone and moves focus to the phone box.
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("dhedit")));
    pick("sjd");
    pick("szz");
    QCOMPARE(box(QStringLiteral("jdedit"))->text(), QStringLiteral("小张"));
    QCOMPARE(box(QStringLiteral("jdbl"))->text(), QStringLiteral("5"));
    QCOMPARE(box(QStringLiteral("zzbl"))->text(), QStringLiteral("3"));
    type(QStringLiteral("sl1"), QStringLiteral("1"));
    type(QStringLiteral("dj1"), QStringLiteral("100"));
    m_messages->answer(true);
    click(QStringLiteral("BitBtn3"));
    QCOMPARE(Sql(QStringLiteral("select 接单比例 from ywdM")).scalar().toDouble(), 5.0);
    QCOMPARE(Sql(QStringLiteral("select 制作比例 from ywdM")).scalar().toDouble(), 3.0);
    QCOMPARE(Sql(QStringLiteral("select 客户电话 from ywdM")).scalar().toString(), QStringLiteral("13812345678"));
}

// The lines are 1 × 1234.5 and 10 × 8, so the total is 1314.50.
void TestYwd::printsCarryTheirTexts()
{
    box(QStringLiteral("khedit"))->setText(QStringLiteral("东方酒店"));
    type(QStringLiteral("sl1"), QStringLiteral("1"));
    type(QStringLiteral("dj1"), QStringLiteral("1234.5"));
    type(QStringLiteral("sl2"), QStringLiteral("10"));
    type(QStringLiteral("dj2"), QStringLiteral("8"));
    int previews = 0;
    // Clicking the print button calls the runner instead of showing a preview. One call and no
    // messages means the receipt was accepted.
    report::ReportPrint::setPreviewRunner([&](QWidget *) { ++previews; });
    click(QStringLiteral("BitBtn2"));
    QCOMPARE(previews, 1);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->lastText()));

    // The layout is built again here so the laid-out page can be inspected; pages.front() assumes
    // at least one page.
    auto receipt = m_screen->paymentReceipt()->layout(m_screen.get());
    QVERIFY(receipt);
    const report::LaidPage &page = receipt->pages.front();
    QCOMPARE(page.sizeMm, QSizeF(210, 85));
    QCOMPARE(printed(page, QStringLiteral("je1")), QStringLiteral("￥12345"));
    QCOMPARE(printed(page, QStringLiteral("je2")), QStringLiteral("￥800"));
    QCOMPARE(printed(page, QStringLiteral("je3")), QString());
    QCOMPARE(printed(page, QStringLiteral("zje")), QStringLiteral("￥1314.50"));
    QCOMPARE(printed(page, QStringLiteral("dxje")), QStringLiteral("人民币壹仟叁佰壹拾肆圆伍角整"));
    QCOMPARE(printed(page, QStringLiteral("gsmc")), QStringLiteral("墨舟广告"));
    QCOMPARE(printed(page, QStringLiteral("djje")), QString()); // no deposit: as the template has it
    QCOMPARE(printed(page, QStringLiteral("kh")), QStringLiteral("客户名称：东方酒店"));
    QCOMPARE(printed(page, QStringLiteral("dh")), QStringLiteral("No. 2026031500001"));

    type(QStringLiteral("djje"), QStringLiteral("300"));
    auto deposit = m_screen->depositReceipt()->layout(m_screen.get());
    QVERIFY(deposit);
    const report::LaidPage &dp = deposit->pages.front();
    QCOMPARE(printed(dp, QStringLiteral("rzje")), QStringLiteral("制作总金额￥1314.50"));
    // The owed amount on the deposit receipt is 1314.50 − 300 = 1014.50.
    QCOMPARE(printed(dp, QStringLiteral("rqk")), QStringLiteral("欠款金额￥1014.50"));
    QCOMPARE(printed(dp, QStringLiteral("djje")), QStringLiteral("￥300.00"));

    auto sheet = m_screen->sheet()->layout(m_screen.get());
    QVERIFY(sheet);
    const report::LaidPage &sp = sheet->pages.front();
    QCOMPARE(printed(sp, QStringLiteral("gsmc")), QStringLiteral("墨舟广告"));
    QCOMPARE(printed(sp, QStringLiteral("kh")), QStringLiteral("东方酒店"));
    QCOMPARE(printed(sp, QStringLiteral("zzje")), QStringLiteral("1314.50"));
    QCOMPARE(printed(sp, QStringLiteral("je3")), QString()); // an empty item prints no amount
    QCOMPARE(printed(dp, QStringLiteral("je3")), QString());
    // Printing keeps the order open in ywd.
    QCOMPARE(count(QStringLiteral("ywd")), 1);
    QCOMPARE(count(QStringLiteral("ywdM")), 0);
}

void TestYwd::pictureImport()
{
    QTemporaryDir dir;
    // The file has a picture extension but text content.
    const QString notImage = dir.filePath(QStringLiteral("说明.jpg"));
    QFile f(notImage);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    const QString big = dir.filePath(QStringLiteral("big.png"));
    // A 3200 × 2000 picture that the form accepts and stores scaled down.
    QImage photo(3200, 2000, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QVERIFY(photo.save(big));
    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    QFile h(huge);
    QVERIFY(h.open(QIODevice::WriteOnly));
    // The file is one byte over kMaxPictureBytes, so the test expects the "too large" (太大) message
    // rather than the not-a-picture one.
    h.resize(TywdForm::kMaxPictureBytes + 1);
    h.close();

    m_files->answer(notImage);
    click(QStringLiteral("tpbtn"));
    QVERIFY(m_messages->lastText().contains(QStringLiteral("不是能打开的图片文件")));
    m_files->answer(huge);
    click(QStringLiteral("tpbtn"));
    QVERIFY(m_messages->lastText().contains(QStringLiteral("太大")));
    // An empty path stands for a cancelled dialog and adds no message, so only two messages are
    // recorded in all.
    m_files->answer(QString()); // cancelled
    click(QStringLiteral("tpbtn"));
    m_files->answer(big);
    click(QStringLiteral("tpbtn"));
    QCOMPARE(m_messages->messages().size(), 2);
    QVERIFY(!m_screen->findChild<QLabel *>(QStringLiteral("ywdimg"))->pixmap().isNull());
    type(QStringLiteral("sl1"), QStringLiteral("1"));
    type(QStringLiteral("dj1"), QStringLiteral("10"));
    m_messages->answer(true);
    click(QStringLiteral("BitBtn3"));
    QImage stored;
    QVERIFY(stored.loadFromData(Sql(QStringLiteral("select 附图 from ywdM")).scalar().toByteArray()));
    // The stored picture is 1600 × 1000, half of each side, which keeps the 1.6 aspect ratio.
    QCOMPARE(stored.size(), QSize(1600, 1000));
}

// Generates main, which creates the QApplication and runs every private slot, including the test
// defined below.
QTEST_MAIN(TestYwd)
// "报价参考&B" opens the production-issue screen in its quotation mode and
// comes back to the order unchanged.
void TestYwd::quotationReferenceOpensTheIssueScreen()
{
    // Registers how to build the spxsform screen, so the form can open it by name.
    screens::add(QStringLiteral("spxsform"), [](QWidget *parent) { return new documents::Tspxsform(parent); });
    type(QStringLiteral("sl1"), QStringLiteral("3"));
    const auto before = m_messages->messages().size();
    QString seen;
    QTimer poll;
    // The click runs the screen as a modal dialog and blocks. The timer fires inside that nested
    // event loop, records the title, stops itself and rejects the dialog so the click returns. If
    // the dialog never appears, seen stays empty and the check below fails.
    connect(&poll, &QTimer::timeout, [&seen, &poll] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == QStringLiteral("spxsform") && w->isVisible()) {
            poll.stop();
            seen = w->windowTitle();
            static_cast<QDialog *>(w)->done(QDialog::Rejected);
        }
    });
    poll.start(10);
    click(QStringLiteral("BitBtn6"));
    QCOMPARE(seen, QStringLiteral("业务接单报价参考"));
    // The order is unchanged and no message is shown after returning.
    QCOMPARE(box(QStringLiteral("sl1"))->text(), QStringLiteral("3"));
    QCOMPARE(m_messages->messages().size(), before);
}

#include "tst_ywd.moc"
