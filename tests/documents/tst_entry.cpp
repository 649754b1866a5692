/*
 * Drives the document entry screens with keys, clicks and modal dialogs, and checks what reaches
 * the working-line tables, posted headers and stock. init() prepares a fresh database, a
 * MessageRecorder, the workstation id "here#1", a session with operator 01, two warehouses, one
 * supplier, three materials and one work order. cleanup() takes these down in reverse. open()
 * builds the screen for a Kind through make() and waits until it is active; box(), button() and
 * grid() find its children by object name. whenModal() runs a callback when a named dialog opens,
 * so it must be set up before the key that opens the dialog. The recorder keeps every message
 * shown and gives the answer set with answer() to questions.
 */
#include "app/screenlist.h"
#include "data/format.h"
#include "data/sql.h"
#include "documents/kinds.h"
#include "documents/lines.h"
#include "documents/md.h"
#include "documents/numbering.h"
#include "documents/quotation.h"
#include "documents/rkth.h"
#include "documents/selesp.h"
#include "documents/spbf.h"
#include "documents/spdb.h"
#include "documents/sprk.h"
#include "documents/spxs.h"
#include "documents/xsth.h"
#include "docfixture.h"
#include "kit/dropdown.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/screens.h"
#include "session/session.h"
#include "session/workstation.h"
#include "support/modal.h"
#include "support/testdb.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mz;
using namespace mz::documents;
using test::countOf;
using test::stockOf;
using test::whenModal;

// Lets Kind be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(mz::documents::Kind)

namespace {

// Returns a new screen for the kind, which the caller owns, or nullptr for a value the switch does
// not name.
Tmdform *make(Kind kind)
{
    switch (kind) {
    case Kind::Purchase:
        return new Tsprkform;
    case Kind::PurchaseReturn:
        return new Trkthform;
    case Kind::Issue:
        return new Tspxsform;
    case Kind::ReworkReturn:
        return new Txsthform;
    case Kind::Transfer:
        return new TSpdbForm;
    case Kind::Scrap:
        return new TspbfForm;
    }
    return nullptr;
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test function.
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
        // The owner every line written from these screens carries. ownLines() counts by it.
        workstation::setIdForTest("here#1");
        SessionData s;
        s.operatorId = "01";
        SessionWriter::begin(s);
        Sql("insert into whouse (仓库名称) values ('一号库')").exec();
        Sql("insert into whouse (仓库名称) values ('二号库')").exec();
        Sql("insert into gys (名称) values ('甲供应商')").exec();
        // Stock, cost and price are: 101 at 10, 2 and 5 with a barcode; 01 at 20, 3 and 8; 02 at
        // 30, 4 and 9. Both pinyin codes of 01 and 02 contain YKLB.
        test::addMaterial("101", "不锈钢字", 10, 2, 5, "6901234567892", "BXGZ");
        test::addMaterial("01", "亚克力板", 20, 3, 8, "", "YKLB");
        test::addMaterial("02", "亚克力棒", 30, 4, 9, "", "YKLB2");
        // The one work order, used as the partner on the issue screen.
        Sql("insert into ywdM (业务单号, 客户名称, 接单员, 制作人, 项目名称1, 数量1) "
            "values ('2026031500001', '乙客户', '张三', '李四', '门头招牌', 1)").exec();
    }
    void cleanup()
    {
        // The screen goes first, while the database and session it was opened with still exist.
        m_screen.reset();
        screens::clear();
        m_messages.reset();
        m_db.reset();
        workstation::setIdForTest({});
        SessionWriter::clear();
    }

    void layout_data();
    void layout();
    void openingClearsOnlyOwnLines();
    void lineStepMessages_data();
    void lineStepMessages();
    void notANumberRefused_data();
    void notANumberRefused();
    void lookupFillsOrPicks();
    void pickerEscLeavesBoxes();
    void lineForTheCodeTyped();
    void postByKeyAndButton_data();
    void postByKeyAndButton();
    void deleteAsksOnlyForALine();
    void closeAsksAndEmpties_data();
    void closeAsksAndEmpties();
    void transferWarehousesDiffer();
    void issueWithWorkOrder();
    void issueQuantityDialog();
    void issueGridEdits_data();
    void issueGridEdits();
    void issueGridKeys();
    void quotationReferenceMode();
    void reworkLoadsIssue();
    void mainWindowEntries();
    void printShowsTheDocument_data();
    void printShowsTheDocument();

private:
    // On failure, the QVERIFY returns from open() only. QTest still records the failure.
    void open(Kind kind)
    {
        m_screen.reset(make(kind));
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    QLineEdit *box(const QString &name) { return m_screen->findChild<QLineEdit *>(name); }
    QPushButton *button(const QString &name) { return m_screen->findChild<QPushButton *>(name); }
    Grid *grid() { return m_screen->findChild<Grid *>("spgrid"); }
    // Sends the key to whatever has the focus, or to the screen when nothing has it.
    void press(Qt::Key key)
    {
        // Back from a dialog: the offscreen platform does not give the
        // screen its activation back by itself.
        if (!m_screen->isActiveWindow()) {
            m_screen->activateWindow();
            QApplication::setActiveWindow(m_screen.get());
        }
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_screen.get(), key);
    }
    // Focuses the box and sets its text without key events, so handlers tied to typing keys do not
    // run.
    void type(const QString &name, const QString &text)
    {
        QLineEdit *b = box(name);
        b->setFocus();
        b->setText(text);
    }
    // Fills the line strip and leaves the price box with Enter.
    void enterLine(const QString &material, const QString &quantity, const QString &price)
    {
        type("sp", material);
        type("sl", quantity);
        type("jg", price);
        press(Qt::Key_Return);
    }
    // Key by key to whatever has the focus, as a person types: the first
    // key on a grid cell opens it, the rest go into its box.
    void typeKeys(const QString &text)
    {
        // Only characters that fit Latin-1 arrive as keys. issueGridEdits sets a full-width figure
        // with setText instead.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // Counts rows in the kind's lines table whose owner is here#1. The table name comes from
    // info(kind).lines.
    int ownLines(Kind kind) { return countOf("select count(*) from " + info(kind).lines + " where owner = 'here#1'"); }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<Tmdform> m_screen;
};

void TestEntry::layout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("partnerLabel");
    QTest::addColumn<QString>("priceLabel");
    QTest::addColumn<QString>("number");
    // One row per kind. The expected number is the series prefix followed by the first sequence
    // number, or empty for a kind without a series.
    for (Kind kind : kAllKinds) {
        const KindInfo &k = info(kind);
        QTest::newRow(qPrintable(k.screen)) << kind << k.partnerLabel << k.priceLabel
                                            << (k.series ? k.series->prefix + "2026031500001" : QString());
    }
}

void TestEntry::layout()
{
    QFETCH(Kind, kind);
    QFETCH(QString, partnerLabel);
    QFETCH(QString, priceLabel);
    QFETCH(QString, number);
    open(kind);
    const KindInfo &k = info(kind);
    QCOMPARE(m_screen->objectName(), k.screen);
    QCOMPARE(m_screen->windowTitle(), k.caption);
    QCOMPARE(m_screen->findChild<QLabel *>("Label1")->text(), k.caption);
    QCOMPARE(m_screen->findChild<QLabel *>("gysLabel")->text(), partnerLabel);
    QCOMPARE(m_screen->findChild<QLabel *>("jgLabel")->text(), priceLabel);
    QCOMPARE(m_screen->findChild<QLabel *>("spLabel")->text(), " 材 料：");
    QCOMPARE(button("gzbtn")->text(), k.postCaption);
    QCOMPARE(button("delbtn")->text(), "删除 F4");
    QCOMPARE(button("exitbtn")->text(), "退出 Esc");
    // gdbtn is never visible, and prnbtn is visible only for kinds with a template file.
    QVERIFY(!button("gdbtn")->isVisible());
    QCOMPARE(button("prnbtn")->isVisible(), !k.templateFile.isEmpty());
    QCOMPARE(box("rkbh")->text(), number);
    QCOMPARE(box("rq")->text(), "2026-03-15");
    QCOMPARE(box("ck")->text(), "一号库");
    // For ReworkReturn the czy box is hidden and empty. Only Purchase shows it disabled.
    QCOMPARE(box("czy")->isVisible(), kind != Kind::ReworkReturn);
    QCOMPARE(box("czy")->text(), kind == Kind::ReworkReturn ? QString() : QString("01"));
    QCOMPARE(box("czy")->isEnabled(), kind != Kind::Purchase);
    // The post button takes focus only by click, so Tab never lands on it.
    QCOMPARE(button("gzbtn")->focusPolicy(), Qt::ClickFocus);
    // The first eight grid columns are fixed, except the seventh, which is the kind's price
    // column.
    const QStringList titles = {"编号", "名称", "型号", "规格", "数量", "单位", k.priceColumn, "金额"};
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(grid()->columns()[i].field, titles[i]);
    QCOMPARE(grid()->footerText("规格"), "合计：");
}

void TestEntry::openingClearsOnlyOwnLines()
{
    LineInput in;
    in.quantity = 1;
    in.price = 1;
    const Material m = *materialForLine("01", true);
    // One line for this workstation and one for another, written before the screen opens.
    addLine(Kind::Purchase, m, in, "here#1");
    addLine(Kind::Purchase, m, in, "there#2");
    open(Kind::Purchase);
    // Opening removed only this workstation's line; the other owner's line stays.
    QCOMPARE(ownLines(Kind::Purchase), 0);
    QCOMPARE(countOf("select count(*) from pur where owner = 'there#2'"), 1);
    QCOMPARE(grid()->model()->rowCount(), 0);
}

void TestEntry::lineStepMessages_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("boxes"); // gys, sp, sl, jg
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    for (Kind kind : kAllKinds) {
        const KindInfo &k = info(kind);
        // The partner that passes each kind's check: a second warehouse for a transfer, the work
        // order's number for an issue, and otherwise the partial text "甲".
        const QString partner = kind == Kind::Transfer ? "二号库" : kind == Kind::Issue ? "2026031500001" : "甲";
        const QString name = k.screen + ": ";
        // All four boxes empty: the kind's own partnerRequired message, with focus sent to gys.
        QTest::newRow(qPrintable(name + "partner")) << kind << QStringList{"", "", "", ""}
                                                    << k.partnerRequired << "gys";
        QTest::newRow(qPrintable(name + "material")) << kind << QStringList{partner, "", "2", ""}
                                                     << "材料编号不能为空" << "sp";
        QTest::newRow(qPrintable(name + "quantity")) << kind << QStringList{partner, "01", "", "5"}
                                                     << "数量不能为空" << "sl";
        QTest::newRow(qPrintable(name + "price")) << kind << QStringList{partner, "01", "2", ""}
                                                  << "价格不能为空" << "jg";
        // A code no material has.
        QTest::newRow(qPrintable(name + "unknown")) << kind << QStringList{partner, "zz9", "2", "5"}
                                                    << "材料资料没有此编码信息" << "sp";
    }
}

void TestEntry::lineStepMessages()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    open(kind);
    // The first three boxes are filled without focus, and type() leaves the focus on jg for the
    // Tab.
    box("gys")->setText(boxes[0]);
    box("sp")->setText(boxes[1]);
    box("sl")->setText(boxes[2]);
    type("jg", boxes[3]);
    m_messages->clear();
    // Tab out of jg runs the line checks.
    press(Qt::Key_Tab);
    // Exactly one message, captioned "信息". Focus goes to the box named in the row, and no line is
    // written.
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->lastText(), message);
    QCOMPARE(m_messages->messages().first().caption, "信息");
    QCOMPARE(focusName(), focus);
    QCOMPARE(ownLines(kind), 0);
}

void TestEntry::notANumberRefused_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("focus");
    // Text mixed into a figure, a figure in words, and a negative price are all refused.
    QTest::newRow("quantity") << "2件" << "5" << "sl";
    QTest::newRow("price") << "2" << "五元" << "jg";
    QTest::newRow("negative price") << "2" << "-5" << "jg";
}

void TestEntry::notANumberRefused()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, focus);
    open(Kind::Purchase);
    box("gys")->setText("甲供应商");
    box("sp")->setText("01");
    box("sl")->setText(quantity);
    type("jg", price);
    press(Qt::Key_Return);
    // The single refusal message. Focus goes to the refused box, and no line is written.
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(focusName(), focus);
    QCOMPARE(ownLines(Kind::Purchase), 0);
    QCOMPARE(box("sp")->text(), "01"); // nothing typed is lost
}

void TestEntry::lookupFillsOrPicks()
{
    open(Kind::Purchase);
    // One match: the code and the purchase price.
    type("sp", "6901234567892");
    press(Qt::Key_Return);
    QCOMPARE(box("sp")->text(), "101");
    QCOMPARE(box("jg")->text(), "2");
    QCOMPARE(focusName(), "sl");
    // None: nothing happens here.
    type("sp", "不存在");
    box("jg")->clear();
    press(Qt::Key_Return);
    QCOMPARE(box("sp")->text(), "不存在");
    QVERIFY(m_messages->messages().isEmpty());
    // Several: the picker with just those; Enter takes the current row.
    QStringList listed;
    // "亚克力" matches 01 and 02 by name. The picker lists just those, its TypeLab reads "sprk", and
    // row 1 is taken with Enter.
    whenModal("SeleSpForm", [&listed](QWidget *picker) {
        auto *g = picker->findChild<Grid *>("DBGridEh1");
        for (int r = 0; r < g->model()->rowCount(); ++r)
            listed << g->value("编号", r).toString();
        QCOMPARE(picker->findChild<QLabel *>("TypeLab")->text(), "sprk");
        g->setCurrentIndex(g->model()->index(1, 0));
        QTest::keyClick(g, Qt::Key_Return);
    });
    type("sp", "亚克力");
    press(Qt::Key_Return);
    QCOMPARE(listed, QStringList({"01", "02"}));
    QCOMPARE(box("sp")->text(), "02");
    // 02's purchase price is 4.
    QCOMPARE(box("jg")->text(), "4");
}

void TestEntry::pickerEscLeavesBoxes()
{
    open(Kind::Issue);
    type("sp", "ab");
    box("jg")->setText("7");
    QString found;
    whenModal("SeleSpForm", [&found](QWidget *picker) {
        auto *find = picker->findChild<QLineEdit *>("LEdit");
        // Inside the picker, F10 and then YKLB2 typed into LEdit narrow the list to 02 alone,
        // giving "02/1".
        QTest::keyClick(picker, Qt::Key_F10);
        QTest::keyClicks(find, "YKLB2");
        auto *g = picker->findChild<Grid *>("DBGridEh1");
        found = g->value("编号", 0).toString() + "/" + QString::number(g->model()->rowCount());
        QTest::keyClick(find, Qt::Key_Escape);
    });
    // The first F10 goes straight to the screen, wherever the focus is.
    QTest::keyClick(m_screen.get(), Qt::Key_F10);
    QCOMPARE(found, "02/1");
    // Esc in the picker leaves both boxes as they were.
    QCOMPARE(box("sp")->text(), "ab");
    QCOMPARE(box("jg")->text(), "7");
    // Chosen on the production issue: the sale price.
    whenModal("SeleSpForm", [](QWidget *picker) {
        auto *g = picker->findChild<Grid *>("DBGridEh1");
        // A click and then a double-click on the first row's 名称 take that row, which is 101.
        const QPoint at = g->visualRect(g->model()->index(0, g->modelColumn("名称"))).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    });
    press(Qt::Key_F10);
    QCOMPARE(box("sp")->text(), "101");
    // On the issue screen the material's sale price of 5 is filled in, not its purchase price of
    // 2.
    QCOMPARE(box("jg")->text(), "5");
}

void TestEntry::lineForTheCodeTyped()
{
    open(Kind::Purchase);
    box("gys")->setText("甲供应商");
    // 3 at 2.5 makes an amount of 7.5.
    enterLine("01", "3", "2.5");
    // After the line is written, focus goes back to sp and sl is emptied.
    QCOMPARE(focusName(), "sp");
    QVERIFY(box("sl")->text().isEmpty());
    Sql q("select 编号, 名称, 数量, 进价, 金额, 供应商, 仓库名称, 单据编号 from pur");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), "01");
    QCOMPARE(q.value(1).toString(), "亚克力板");
    QCOMPARE(q.value(4).toDouble(), 7.5);
    QCOMPARE(q.value(5).toString(), "甲供应商");
    QCOMPARE(q.value(6).toString(), "一号库");
    // The line carries the partner, the screen's warehouse and the screen's document number.
    QCOMPARE(q.value(7).toString(), "JH2026031500001");
    // The same material again: a second line; the sums follow.
    enterLine("01", "1", "2.5");
    // The same material again makes a second line, not a merged one.
    QCOMPARE(grid()->model()->rowCount(), 2);
    QCOMPARE(grid()->footerSum("数量"), 4.0);
    // je shows the sum of both amounts, 7.5 + 2.5 = 10, with two decimals.
    QCOMPARE(box("je")->text(), "10.00");
}

void TestEntry::postByKeyAndButton_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<double>("stock"); // of 01, from 20, after 3 of it
    for (Kind kind : {Kind::Purchase, Kind::PurchaseReturn, Kind::Transfer, Kind::Scrap}) {
        // From 20, 3 of 01 gives 23 after a purchase and 17 after a return or scrap. A transfer
        // leaves goods stock at 20.
        const double stock = kind == Kind::Purchase ? 23 : kind == Kind::Transfer ? 20 : 17;
        QTest::newRow(qPrintable(info(kind).screen + " PgDn")) << kind << true << stock;
        QTest::newRow(qPrintable(info(kind).screen + " button")) << kind << false << stock;
    }
}

void TestEntry::postByKeyAndButton()
{
    QFETCH(Kind, kind);
    QFETCH(bool, byKey);
    QFETCH(double, stock);
    const KindInfo &k = info(kind);
    open(kind);
    box("gys")->setText(kind == Kind::Transfer ? "二号库" : "甲供应商");
    enterLine("01", "3", "2");
    QCOMPARE(ownLines(kind), 1);
    if (byKey)
        press(Qt::Key_PageDown);
    else
        QTest::mouseClick(button("gzbtn"), Qt::LeftButton);
    // Exactly one header under the number the screen showed.
    QCOMPARE(countOf("select count(*) from " + k.header + " where 单据编号 = '" + k.series->prefix + "2026031500001'"), 1);
    QCOMPARE(stockOf("01"), stock);
    QCOMPARE(ownLines(kind), 0);
    QCOMPARE(grid()->model()->rowCount(), 0);
    // After posting, lines and grid are empty and the number moves on to the next one. The partner
    // stays, and focus returns to sp.
    QCOMPARE(box("rkbh")->text(), k.series->prefix + "2026031500002");
    QCOMPARE(box("gys")->text(), kind == Kind::Transfer ? "二号库" : "甲供应商");
    QCOMPARE(focusName(), "sp");
    // Asked first where the kind asks.
    QCOMPARE(m_messages->messages().size(), k.postQuestion.isEmpty() ? 0 : 1);
}

void TestEntry::deleteAsksOnlyForALine()
{
    open(Kind::Scrap);
    // F4 with no lines says nothing.
    press(Qt::Key_F4);
    QVERIFY(m_messages->messages().isEmpty());
    box("gys")->setText("甲供应商");
    enterLine("01", "1", "2");
    enterLine("02", "1", "2");
    // The second row, material 02, is chosen before each F4.
    grid()->setCurrentIndex(grid()->model()->index(1, 0));
    m_messages->answer(false);
    press(Qt::Key_F4);
    QCOMPARE(m_messages->lastText(), "您是否确定要删除这笔报废记录吗?");
    // Answering no keeps both lines.
    QCOMPARE(ownLines(Kind::Scrap), 2);
    grid()->setCurrentIndex(grid()->model()->index(1, 0));
    m_messages->answer(true);
    press(Qt::Key_F4);
    QCOMPARE(ownLines(Kind::Scrap), 1);
    // Answering yes removes only the chosen line, so 01 remains.
    QCOMPARE(Sql("select 编号 from bad").scalar().toString(), "01");
    QCOMPARE(focusName(), "sp");
}

void TestEntry::closeAsksAndEmpties_data()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : kAllKinds)
        QTest::newRow(qPrintable(info(kind).screen)) << kind;
}

void TestEntry::closeAsksAndEmpties()
{
    QFETCH(Kind, kind);
    const KindInfo &k = info(kind);
    open(kind);
    LineInput in;
    in.quantity = 1;
    in.price = 1;
    addLine(kind, *materialForLine("01", true), in, "here#1");
    // Answering no to the close question keeps the screen open.
    m_messages->answer(false);
    press(Qt::Key_Escape);
    QCOMPARE(m_messages->lastText(), k.closeQuestion);
    QVERIFY(m_screen->isVisible());
    m_messages->answer(true);
    press(Qt::Key_Escape);
    QVERIFY(!m_screen->isVisible());
    // Lines are removed on close only for kinds with emptyOnClose.
    QCOMPARE(ownLines(kind), k.emptyOnClose ? 0 : 1);
}

void TestEntry::transferWarehousesDiffer()
{
    open(Kind::Transfer);
    // The same warehouse as the ck box.
    box("gys")->setText("一号库");
    type("sp", "6901234567892");
    press(Qt::Key_Return);
    QCOMPARE(m_messages->lastText(), "调入和调出仓库不能相同。");
    QCOMPARE(focusName(), "gys");
    // The check comes before the barcode lookup, so the barcode stays in sp.
    QCOMPARE(box("sp")->text(), "6901234567892"); // not looked up
    // Changed back after a line was entered: refused at posting too.
    box("gys")->setText("二号库");
    enterLine("01", "1", "3");
    QCOMPARE(ownLines(Kind::Transfer), 1);
    // Made equal again after a line exists, so the check at posting must also catch it.
    box("gys")->setText("一号库");
    press(Qt::Key_PageDown);
    QCOMPARE(m_messages->lastText(), "调入和调出仓库不能相同。");
    QCOMPARE(countOf("select count(*) from moveM"), 0);
    // Nothing posted and the line kept.
    QCOMPARE(ownLines(Kind::Transfer), 1);
}

void TestEntry::issueWithWorkOrder()
{
    open(Kind::Issue);
    auto *list = m_screen->findChild<DropDown *>("sgys");
    // The dropdown lists the one work order not yet made.
    QCOMPARE(list->count(), 1);
    // Typing the number fills the labels and the ywy and czy boxes from the work order.
    type("gys", "2026031500001");
    QCOMPARE(m_screen->findChild<QLabel *>("khmc")->text(), "乙客户");
    QCOMPARE(m_screen->findChild<QLabel *>("项目名称1")->text(), "门头招牌");
    QCOMPARE(box("ywy")->text(), "张三");
    QCOMPARE(box("czy")->text(), "李四");
    // Only the full code builds a line here.
    enterLine("1", "2", "10");
    QCOMPARE(m_messages->lastText(), "材料资料没有此编码信息");
    enterLine("01", "2", "10");
    enterLine("01", "3", "12");
    // Two entries of 01 end as one line.
    QCOMPARE(ownLines(Kind::Issue), 1);
    Sql q("select 数量, 售价, 金额, 成本 from sale");
    q.exec();
    QVERIFY(q.next());
    // The merged line holds quantity 5, amount 50 and cost 15, which is 5 × the purchase price 3.
    QCOMPARE(q.value(0).toDouble(), 5.0);
    QCOMPARE(q.value(2).toDouble(), 50.0);
    QCOMPARE(q.value(3).toDouble(), 15.0);
    QCOMPARE(box("hjcb")->text(), "15.00");
    press(Qt::Key_PageDown);
    Sql h("select 工号, 制作人, 客户, 客户编号, 业务员, 合计成本 from saleM");
    h.exec();
    QVERIFY(h.next());
    // Both 工号 and 制作人 take the czy value, and 客户编号 takes the work order's number.
    QCOMPARE(h.value(0).toString(), "李四");
    QCOMPARE(h.value(1).toString(), "李四");
    QCOMPARE(h.value(2).toString(), "乙客户");
    QCOMPARE(h.value(3).toString(), "2026031500001");
    QCOMPARE(h.value(4).toString(), "张三");
    QCOMPARE(h.value(5).toDouble(), 15.0);
    // After posting, gys and czy are empty and focus is back on gys.
    QCOMPARE(box("gys")->text(), "");
    QCOMPARE(box("czy")->text(), "");
    QCOMPARE(focusName(), "gys");
    list->dropDown();
    // The dropdown is read again when opened, and the posted work order no longer appears.
    QCOMPARE(list->count(), 0); // made: no longer waiting
    list->hidePopup();
    // Posting without a work order.
    press(Qt::Key_PageDown);
    // Posting with no work order is refused.
    QCOMPARE(m_messages->lastText(), "业务单号不能为空!");
}

void TestEntry::issueQuantityDialog()
{
    open(Kind::Issue);
    press(Qt::Key_F11);
    // F11 with no lines gives a warning.
    QCOMPARE(m_messages->lastText(), "下单材料为空,不能修改材料数量.");
    QCOMPARE(m_messages->messages().last().kind, MessageKind::Warning);
    type("gys", "2026031500001");
    enterLine("01", "2", "10");
    // Not a number first: refused in the dialog, which stays open.
    int messagesSeen = 0;
    whenModal("editslForm", [&messagesSeen, this](QWidget *dialog) {
        auto *sl = dialog->findChild<QLineEdit *>("sledit");
        // The dialog opens empty, with focus on sledit.
        QVERIFY(sl->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), sl);
        QTest::keyClicks(sl, "4x");
        QTest::keyClick(sl, Qt::Key_Return);
        // "4x" adds a message and the dialog stays open. "4" is then taken.
        messagesSeen = m_messages->messages().size();
        QVERIFY(dialog->isVisible());
        sl->clear();
        QTest::keyClicks(sl, "4");
        QTest::keyClick(sl, Qt::Key_Return);
    });
    const int before = m_messages->messages().size();
    press(Qt::Key_F11);
    // The dialog's refusal was the only message between the press and the value captured in the
    // callback.
    QCOMPARE(messagesSeen, before + 1);
    Sql q("select 数量, 金额, 成本 from sale");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 4.0);
    QCOMPARE(q.value(1).toDouble(), 40.0);
    QCOMPARE(q.value(2).toDouble(), 12.0); // the cost follows: 4 × 3
    // Esc changes nothing.
    whenModal("editslForm", [](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    press(Qt::Key_F11);
    QCOMPARE(Sql("select 数量 from sale").scalar().toDouble(), 4.0);
}

void TestEntry::issueGridEdits_data()
{
    // The line edited: 2 of material 01 (purchase price 3) at 10.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("byF2"); // F2 first, or the figure typed straight onto the cell
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<double>>("line"); // 数量, 售价, 金额, 成本 afterwards
    QTest::addColumn<QString>("message");    // empty when the figure is taken
    // 2 at 10 makes an amount of 20 and a cost of 6, which is 2 × 3.
    const QList<double> unchanged = {2, 10, 20, 6};
    QTest::newRow("quantity after F2") << "数量" << true << "4" << QList<double>{4, 10, 40, 12} << "";
    // 2.5 makes an amount of 25 and a cost of 7.5, which is 2.5 × 3.
    QTest::newRow("quantity typed") << "数量" << false << "2.5" << QList<double>{2.5, 10, 25, 7.5} << "";
    // A full-width digit is read as 3.
    QTest::newRow("quantity full-width") << "数量" << false << "３" << QList<double>{3, 10, 30, 9} << "";
    QTest::newRow("price") << "售价" << true << "12.5" << QList<double>{2, 12.5, 25, 6} << "";
    // Each refusal leaves the line as it was, and the message names the field.
    QTest::newRow("quantity not a number") << "数量" << true << "4x" << unchanged << "数量";
    QTest::newRow("quantity emptied") << "数量" << true << "" << unchanged << "数量";
    QTest::newRow("price negative") << "售价" << false << "-5" << unchanged << "售价";
    QTest::newRow("price in words") << "售价" << true << "ab" << unchanged << "售价";
}

// The production issue's grid as a clerk uses it: a figure typed into the
// quantity or price cell and stored with Enter; a figure that is not one
// is refused in the screen's words and the cell opens again.
void TestEntry::issueGridEdits()
{
    QFETCH(QString, field);
    QFETCH(bool, byF2);
    QFETCH(QString, typed);
    QFETCH(QList<double>, line);
    QFETCH(QString, message);
    open(Kind::Issue);
    type("gys", "2026031500001");
    enterLine("02", "1", "4");
    enterLine("01", "2", "10");
    QCOMPARE(box("je")->text(), "24.00");
    // Row 1 is 01's line.
    const int row = 1;
    const QModelIndex cell = grid()->model()->index(row, grid()->modelColumn(field));
    grid()->setFocus();
    grid()->setCurrentIndex(cell);
    m_messages->clear();
    if (byF2) {
        press(Qt::Key_F2);
        QVERIFY(grid()->isEditing());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // F2 selects the whole current figure, so typing replaces it.
        QCOMPARE(editor->selectedText(), field == "数量" ? "2" : "10"); // typing replaces it
        if (typed.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, typed);
    } else if (typed.at(0).unicode() > 0x7f) {
        // No input method offscreen: the cell is opened by a digit's key.
        press(Qt::Key_3);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(typed);
    } else {
        typeKeys(typed);
    }
    // Enter stores the cell. processEvents lets any queued handling finish before the checks.
    press(Qt::Key_Return);
    QCoreApplication::processEvents();

    Sql q("select 数量, 售价, 金额, 成本 from sale where 编号 = '01'");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE((QList<double>{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                            q.value(3).toDouble()}),
             line);
    // The grid, its sums and the total boxes show what is stored.
    QCOMPARE(grid()->value(field, row).toDouble(), field == "数量" ? line[0] : line[1]);
    QCOMPARE(grid()->value("金额", row).toDouble(), line[2]);
    // 1 is 02's quantity, so quantity 4 gives a sum of 5.
    QCOMPARE(grid()->footerSum("数量"), 1 + line[0]);
    // 4 is 02's amount and cost. Quantity 4 gives je 44.00 and hjcb 16.00.
    QCOMPARE(box("je")->text(), fmt::money(4 + line[2]));
    QCOMPARE(box("hjcb")->text(), fmt::money(4 + line[3]));
    QCOMPARE(Sql("select 数量 from sale where 编号 = '02'").scalar().toDouble(), 1.0);
    if (message.isEmpty()) {
        QVERIFY(m_messages->messages().isEmpty());
        QVERIFY(!grid()->isEditing());
        // A figure that is taken moves the current cell to another column in the same row.
        QCOMPARE(grid()->currentIndex().row(), row); // on to the next column
        QVERIFY(grid()->currentIndex().column() != cell.column());
    } else {
        QCOMPARE(m_messages->messages().size(), 1);
        // A refusal gives one Error message, puts the same cell back as current, and opens it
        // again.
        QCOMPARE(m_messages->messages().first().kind, MessageKind::Error);
        QVERIFY2(m_messages->lastText().contains(message), qPrintable(m_messages->lastText()));
        // Back in the refused cell, open for the figure to be typed again.
        QCOMPARE(grid()->currentIndex(), grid()->model()->index(row, cell.column()));
        QVERIFY(grid()->isEditing());
    }
}

void TestEntry::issueGridKeys()
{
    open(Kind::Issue);
    type("gys", "2026031500001");
    enterLine("01", "2", "10");
    auto cell = [this](const QString &field) { return grid()->model()->index(0, grid()->modelColumn(field)); };
    grid()->setFocus();
    // The material's own columns stay as the material has them.
    grid()->setCurrentIndex(cell("名称"));
    // F2 does not open the material's own columns.
    press(Qt::Key_F2);
    QVERIFY(!grid()->isEditing());
    // Enter walks the columns; it opens nothing.
    press(Qt::Key_Return);
    QCOMPARE(grid()->currentIndex(), cell("型号"));
    QVERIFY(!grid()->isEditing());
    // Esc in an open cell takes back what was typed; the screen stays.
    grid()->setCurrentIndex(cell("数量"));
    // The first key typed on the cell opens it.
    typeKeys("9");
    QVERIFY(grid()->isEditing());
    // Esc cancels the edit only, with no message. The screen stays and the quantity stays 2.
    press(Qt::Key_Escape);
    QVERIFY(m_messages->messages().isEmpty());
    QVERIFY(m_screen->isVisible());
    QVERIFY(!grid()->isEditing());
    QCOMPARE(Sql("select 数量 from sale").scalar().toDouble(), 2.0);
    // PgDn with a figure still in its cell posts that figure.
    press(Qt::Key_F2);
    typeKeys("6");
    // PgDn with 6 still in the cell posts 6: amount 60, cost 18 (6 × 3) and stock 20 − 6.
    press(Qt::Key_PageDown);
    QVERIFY(m_messages->messages().isEmpty());
    QCOMPARE(Sql("select 数量 from saleD").scalar().toDouble(), 6.0);
    QCOMPARE(Sql("select 金额 from saleD").scalar().toDouble(), 60.0);
    QCOMPARE(Sql("select 合计数量 from saleM").scalar().toDouble(), 6.0);
    QCOMPARE(Sql("select 合计成本 from saleM").scalar().toDouble(), 18.0);
    QCOMPARE(stockOf("01"), 20.0 - 6);
    QCOMPARE(ownLines(Kind::Issue), 0);
    // A figure refused at PgDn: nothing posted, the cell open again.
    type("gys", "2026031500001");
    // Clears 是否制作 so the same work order can take a second issue.
    Sql("update ywdM set 是否制作 = null").exec();
    enterLine("01", "1", "10");
    grid()->setFocus();
    grid()->setCurrentIndex(cell("数量"));
    // "x" left in the cell is refused at PgDn. No second header is written, the line stays and the
    // cell opens again.
    typeKeys("x");
    press(Qt::Key_PageDown);
    QCoreApplication::processEvents();
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(countOf("select count(*) from saleM"), 1);
    QCOMPARE(ownLines(Kind::Issue), 1);
    QVERIFY(grid()->isEditing());
}

void TestEntry::quotationReferenceMode()
{
    // Registers the screen under the name that openQuotationReference opens.
    screens::add("spxsform", [](QWidget *parent) { return new Tspxsform(parent); });
    QWidget owner;
    QString title;
    bool headerShown = true;
    bool posted = true;
    QString first;
    whenModal("spxsform", [&](QWidget *w) {
        auto *screen = static_cast<Tspxsform *>(w);
        // Both the Label1 text and the window title are captured.
        title = screen->findChild<QLabel *>("Label1")->text() + "|" + screen->windowTitle();
        // None of hdpanel, ywdzl or gzbtn may be visible in this mode.
        headerShown = screen->findChild<QWidget *>("hdpanel")->isVisible()
                      || screen->findChild<QWidget *>("ywdzl")->isVisible()
                      || screen->findChild<QWidget *>("gzbtn")->isVisible();
        // No box is required; a partial code takes the first containing it.
        auto *sp = screen->findChild<QLineEdit *>("sp");
        sp->setFocus();
        // No partner is filled, and the partial code "1" takes 101, the first material containing
        // it.
        sp->setText("1");
        screen->findChild<QLineEdit *>("sl")->setText("2");
        auto *jg = screen->findChild<QLineEdit *>("jg");
        jg->setFocus();
        jg->setText("6");
        QTest::keyClick(jg, Qt::Key_Return);
        first = Sql("select 编号 from sale").scalar().toString();
        // PgDn must post nothing here.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        posted = countOf("select count(*) from saleM") > 0;
        // Esc asks a question first, and the answer set here lets it close.
        m_messages->answer(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    openQuotationReference(&owner);
    QCOMPARE(title, "业务接单报价参考|业务接单报价参考");
    QVERIFY(!headerShown);
    QCOMPARE(first, "101");
    QVERIFY(!posted);
    // Asked for again under the same name and owner, the screen is back in ProductionIssue mode
    // with its own title.
    auto *screen = static_cast<Tspxsform *>(screens::instance("spxsform", &owner));
    QCOMPARE(screen->windowTitle(), "业务制作单下单");
    QCOMPARE(screen->mode(), Tspxsform::Mode::ProductionIssue);
}

void TestEntry::reworkLoadsIssue()
{
    // Two posted issues.
    for (const char *code : {"01", "02"}) {
        LineInput in;
        // Each issue takes the next issue number before its line is written and its header posted.
        in.number = numbering::assign(numbering::issue());
        in.quantity = 2;
        in.price = 10;
        addLine(Kind::Issue, *materialForLine(code, true), in, "here#1");
        HeaderInput h;
        h.number = in.number;
        h.partner = "2026031500001";
        h.operatorId = "李四";
        h.warehouse = "二号库";
        post(Kind::Issue, h, "here#1");
    }
    open(Kind::ReworkReturn);
    auto *list = m_screen->findChild<DropDown *>("szzd");
    list->dropDown();
    QCOMPARE(list->count(), 2);
    // Two issues are listed, the later number first.
    QCOMPARE(list->itemText(0), "XS2026031500002"); // newest first
    list->hidePopup();
    auto *rework = static_cast<Txsthform *>(m_screen.get());
    // Choosing the first issue loads its number, warehouse, work order, ZZR and its single line,
    // 01.
    rework->chooseIssue("XS2026031500001");
    QCOMPARE(box("rkbh")->text(), "XS2026031500001");
    QCOMPARE(box("ck")->text(), "二号库");
    QCOMPARE(box("gys")->text(), "2026031500001");
    QCOMPARE(box("ZZR")->text(), "李四");
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(grid()->value("编号", 0).toString(), "01");
    // The cost footer is 2 × 3.
    QCOMPARE(grid()->footerSum("成本"), 6.0);
    // Choosing the other issue replaces the grid, leaving only its own line.
    rework->chooseIssue("XS2026031500002");
    QCOMPARE(grid()->model()->rowCount(), 1);
    QCOMPARE(grid()->value("编号", 0).toString(), "02");
    // Posted after the question, under the issue's number.
    press(Qt::Key_PageDown);
    // PgDn asks first, then posts under the chosen issue's number and empties the boxes.
    QCOMPARE(m_messages->lastText(), "您是否确定退货过账?");
    QCOMPARE(Sql("select 单据编号 from salethM").scalar().toString(), "XS2026031500002");
    QCOMPARE(box("rkbh")->text(), "");
    QCOMPARE(box("ZZR")->text(), "");
    list->dropDown();
    // The list is read again, and the issue just posted no longer appears.
    QCOMPARE(list->count(), 1); // read afresh: the reworked issue is gone
    list->hidePopup();
    // Nothing chosen: refused.
    box("gys")->setText("乙");
    enterLine("01", "1", "5");
    m_messages->clear();
    // Lines exist but no issue has been chosen, so posting is refused and the header count stays
    // 1.
    press(Qt::Key_PageDown);
    QCOMPARE(m_messages->lastText(), "请先选择制作单号，再进行退货过账!");
    QCOMPARE(countOf("select count(*) from salethM"), 1);
}

void TestEntry::mainWindowEntries()
{
    // The main window's entries (F2-F7 and the menu) open these screens by name.
    screens::clear();
    // Registered afresh after clear(), as the main window does.
    registerProgramScreens();
    QWidget owner;
    for (Kind kind : kAllKinds) {
        const KindInfo &k = info(kind);
        auto *screen = qobject_cast<Tmdform *>(screens::instance(k.screen, &owner));
        QVERIFY2(screen, qPrintable(k.screen));
        // The screen's kind() must be the very KindInfo object that info() returns; the addresses
        // are compared.
        QCOMPARE(&screen->kind(), &k);
    }
}

void TestEntry::printShowsTheDocument_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("purchase") << Kind::Purchase << "材 料 采 购 单";
    QTest::newRow("purchase return") << Kind::PurchaseReturn << "采 购 退 货 单";
    QTest::newRow("rework return") << Kind::ReworkReturn << "退 货 返 工 单";
    QTest::newRow("transfer") << Kind::Transfer << "材 料 调 拨 单";
    QTest::newRow("scrap") << Kind::Scrap << "材 料 报 废 单";
}

void TestEntry::printShowsTheDocument()
{
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    // Company fields that the printed header must show.
    Sql("update SysSet set 公司名称 = '墨舟广告', 电话 = '0571-8888', 地址 = '文一路 8 号'").exec();
    open(kind);
    box("gys")->setText(kind == Kind::Transfer ? "二号库" : "甲供应商");
    // 3 at 2.5 and 2 at 4 make 7.5 + 8 = 15.50.
    enterLine("01", "3", "2.5");
    enterLine("101", "2", "4");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("doc.pdf");
    // Writes the document as a PDF, which pdftotext then turns into layout text on standard
    // output. The test needs pdftotext on the path.
    QVERIFY(m_screen->documentPrint().pdf(pdf, m_screen.get()));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected : {title, QString("墨舟广告"), QString("0571-8888"), QString("亚克力板"),
                                    QString("不锈钢字"), QString("15.50"), QString("一号库")})
        QVERIFY2(QString(page).remove(' ').contains(QString(expected).remove(' ')),
                 qPrintable(expected + " not in:\n" + page));
    // The screen's number is printed for every kind but ReworkReturn.
    if (kind != Kind::ReworkReturn)
        QVERIFY(page.contains(box("rkbh")->text()));
    // The supplier appears for every kind but Scrap and Transfer.
    QCOMPARE(page.contains("甲供应商"), kind != Kind::Scrap && kind != Kind::Transfer);
    // When MZ_KEEP_PRINTS is set, the PDF is copied into that directory, named after the template
    // file.
    if (qEnvironmentVariableIsSet("MZ_KEEP_PRINTS"))
        QFile::copy(pdf, qEnvironmentVariable("MZ_KEEP_PRINTS") + "/" + info(kind).templateFile + ".pdf");
}

// Creates a QApplication, since the screens are widgets.
QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
