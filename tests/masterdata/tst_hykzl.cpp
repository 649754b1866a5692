/*
 * Tests the member points screen ThykzlForm on a test database that init() seeds with a shop rate
 * of 10 and two cards, A001 and A002. The grid shows points earned from the amount spent at the
 * rate and points left after those used. F8 and F7 open the rate and gift dialogs; rateDialog()
 * and giftDialog() hand out those objects beforehand, so whenShown can drive them inside their
 * modal loops. MessageRecorder collects what the screen says, and cleanup() drops screen, recorder
 * and database in the reverse of the order init() made them.
 */
#include "data/sql.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "masterdata/hykzl.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mz;
using namespace mz::masterdata;

namespace {

// Grid columns of the member list.
constexpr int kEarned = 4; // 累计积分
constexpr int kLeft = 6;   // 剩余积分

// No where clause: every row of mbcount gets the rate.
void setRate(int rate)
{
    Sql(QStringLiteral("update mbcount set 换算金额 = :r")).bind("r", rate).exec();
}

// rate is a QVariant so a card can be stored with a NULL rate, as QVariant(), as well as with a
// number.
void addCard(const QString &card, const QString &name, double spent, double used, const QVariant &rate)
{
    Sql q(QStringLiteral("insert into member (会员卡号, 姓名, 累计金额, 已用积分, 换算金额)"));
    q.add(QStringLiteral("values (:kh, :xm, :je, :jf, :hs)"));
    q.bind("kh", card).bind("xm", name).bind("je", spent).bind("jf", used).bind("hs", rate).exec();
}

QVariant cardValue(const QString &card, const QString &column)
{
    // The column name is pasted into the text because only values can be bound; the card is bound.
    Sql q(QStringLiteral("select %1 from member where 会员卡号 = :kh").arg(column));
    return q.bind("kh", card).scalar();
}

QStringList texts(const MessageRecorder &r)
{
    QStringList t;
    for (const Message &m : r.messages())
        t << m.text;
    return t;
}

// Runs `act` once `dialog` is up in its own event loop; a dialog the act
// left open is closed, so a failing check never hangs the test.
void whenShown(QDialog *dialog, std::function<void()> act)
{
    // A zero timer with the dialog as context fires once the dialog's exec() loop is running, and
    // not at all if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, act = std::move(act)] {
        // The offscreen platform leaves activation to a window manager.
        QApplication::setActiveWindow(dialog);
        if (dialog->isVisible() && QApplication::activeWindow() == dialog)
            act();
        else
            QTest::qFail("the dialog did not become the active window", __FILE__, __LINE__);
        // Rejecting ends exec(), so the key click that opened the dialog returns.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestHykzl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        // Database first, then the recorder, then the seed rows, then the screen, so the screen
        // loads both cards.
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
        setRate(10);
        addCard("A001", "张三", 157, 5, 10);
        addCard("A002", "李四", 123, 0, 10);
        m_screen = std::make_unique<ThykzlForm>();
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        m_grid = m_screen->findChild<QTableView *>("JcGrid");
        QVERIFY(m_grid);
    }
    void cleanup()
    {
        m_screen.reset();
        m_messages.reset();
        m_db.reset();
    }

    void pointsFollowTheRate();
    void rateRefused_data();
    void rateRefused();
    void giftExchange();
    void cardWithoutRateHasNoPoints();
    void newCardEarnsPointsAtOnce();

private:
    QString cell(int row, int column) const { return m_grid->model()->index(row, column).data().toString(); }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<ThykzlForm> m_screen;
    QTableView *m_grid = nullptr;
};

// 157 at 10 a point is 16 points (11 left after 5 used), 123 is 12; the
// rate 20 turns 157 into 8 at once, for every card.
void TestHykzl::pointsFollowTheRate()
{
    QCOMPARE(m_grid->model()->headerData(kEarned, Qt::Horizontal).toString(), "累计积分");
    QCOMPARE(m_grid->model()->headerData(kLeft, Qt::Horizontal).toString(), "剩余积分");
    QCOMPARE(cell(0, 0), "A001");
    // The expected values match rounding to the nearest point: 157 / 10 = 15.7 gives 16, 123 / 10
    // = 12.3 gives 12.
    QCOMPARE(cell(0, kEarned), "16");
    QCOMPARE(cell(0, kLeft), "11");
    QCOMPARE(cell(1, kEarned), "12");
    QCOMPARE(cell(1, kLeft), "12");

    TJfhsForm *dialog = m_screen->rateDialog();
    // whenShown is armed before F8 because F8 opens the dialog modally and the key click returns
    // only after it closes.
    whenShown(dialog, [dialog] {
        auto *zsedit = dialog->findChild<QLineEdit *>("zsedit");
        QCOMPARE(zsedit->text(), "10");
        QTest::keyClicks(zsedit, "20"); // replaces the selected rate
        QTest::keyClick(zsedit, Qt::Key_F2);
    });
    QTest::keyClick(m_grid, Qt::Key_F8);
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_messages->messages().isEmpty());
    // 157 / 20 = 7.85 gives 8, less 5 used leaves 3; 123 / 20 = 6.15 gives 6.
    QCOMPARE(cell(0, kEarned), "8");
    QCOMPARE(cell(0, kLeft), "3");
    QCOMPARE(cell(1, kEarned), "6");
    QCOMPARE(Sql(QStringLiteral("select 换算金额 from mbcount")).scalar().toInt(), 20);
    // The card's own rate changed too, so the dialog rewrites the cards' rates as well as the
    // shop's.
    QCOMPARE(cardValue("A002", "换算金额").toInt(), 20);
}

void TestHykzl::rateRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << "0" << "换算比例必须是大于0的整数!";
    QTest::newRow("not a number") << "ab" << "“换算金额”必须是整数，“ab”不是有效的整数。";
}

// The dialog stays open with the box to correct; nothing changes.
void TestHykzl::rateRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TJfhsForm *dialog = m_screen->rateDialog();
    bool stayedOpen = false;
    whenShown(dialog, [&] {
        auto *zsedit = dialog->findChild<QLineEdit *>("zsedit");
        QTest::keyClicks(zsedit, typed);
        QTest::keyClick(zsedit, Qt::Key_F2);
        // Read right after F2 and before Escape closes the dialog.
        stayedOpen = dialog->isVisible();
        QTest::keyClick(zsedit, Qt::Key_Escape);
    });
    // F8 is sent to the screen itself, not the grid, and still opens the dialog.
    QTest::keyClick(m_screen.get(), Qt::Key_F8);
    QVERIFY(stayedOpen);
    // Exactly one message, the refusal's; the rate stays 10 in both tables and the points are
    // unchanged.
    QCOMPARE(texts(*m_messages), QStringList{message});
    QCOMPARE(Sql(QStringLiteral("select 换算金额 from mbcount")).scalar().toInt(), 10);
    QCOMPARE(cardValue("A001", "换算金额").toInt(), 10);
    QCOMPARE(cell(0, kEarned), "16");
}

// 11 points left: 12 are refused with the dialog kept open, 11 are
// exchanged and leave 0.
void TestHykzl::giftExchange()
{
    m_grid->setFocus();
    // Row 0 is A001, the card the gift dialog loads.
    QCOMPARE(m_grid->currentIndex().row(), 0);
    TDhlpForm *dialog = m_screen->giftDialog();
    bool refusedStayedOpen = false;
    whenShown(dialog, [&] {
        QCOMPARE(dialog->findChild<QLineEdit *>("DBEdit1")->text(), "张三");
        QCOMPARE(dialog->findChild<QLineEdit *>("syjfedit")->text(), "11"); // what the card has left
        QCOMPARE(dialog->findChild<QLabel *>("jfeditLabel")->text(), "兑换礼品所需要的积分：");
        auto *jfedit = dialog->findChild<QLineEdit *>("jfedit");
        QCOMPARE(QApplication::focusWidget(), jfedit);
        QTest::keyClicks(jfedit, "12");
        QTest::keyClick(jfedit, Qt::Key_F2);
        refusedStayedOpen = dialog->isVisible();
        // The refused 12 wrote nothing: used stays 5.
        QCOMPARE(cardValue("A001", "已用积分").toInt(), 5);
        // Cleared so 11 replaces the refused 12 rather than being appended to it.
        jfedit->clear();
        QTest::keyClicks(jfedit, "11");
        QTest::keyClick(jfedit, Qt::Key_F2);
    });
    QTest::keyClick(m_grid, Qt::Key_F7);
    QVERIFY(refusedStayedOpen);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages()[0].text, "该会员剩余积分不够兑换礼品!");
    QCOMPARE(m_messages->messages()[0].caption, "信息");
    QCOMPARE(m_messages->messages()[0].kind, MessageKind::Warning);
    // 5 used plus 11 exchanged gives 16, and 16 earned less 16 used leaves 0.
    QCOMPARE(cardValue("A001", "已用积分").toInt(), 16);
    QCOMPARE(cardValue("A002", "已用积分").toInt(), 0);
    QCOMPARE(cell(0, kLeft), "0");
    QCOMPARE(m_grid->currentIndex().row(), 0);
}

// A card without a rate lists with empty points; the rest keep theirs.
void TestHykzl::cardWithoutRateHasNoPoints()
{
    addCard("A000", "王五", 80, 0, 0);
    addCard("A003", "赵六", 90, 0, QVariant());
    auto *search = m_screen->findChild<QLineEdit *>("qkedit");
    search->setFocus();
    // "A00" matches all four codes, so all cards are listed.
    QTest::keyClicks(search, "A00");
    QCOMPARE(m_grid->model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QString card = cell(row, 0);
        if (card == "A000" || card == "A003") {
            // Rate 0 and a NULL rate both give empty point cells.
            QVERIFY2(cell(row, kEarned).isEmpty(), qPrintable(card));
            QVERIFY2(cell(row, kLeft).isEmpty(), qPrintable(card));
        } else {
            QVERIFY2(!cell(row, kEarned).isEmpty(), qPrintable(card));
        }
    }
}

// A card added on the screen earns points at the shop's rate at once;
// cards without a rate (written by an older program) get it when the
// screen closes.
void TestHykzl::newCardEarnsPointsAtOnce()
{
    addCard("A003", "旧卡", 90, 0, QVariant());
    QTest::keyClick(m_screen.get(), Qt::Key_F2);
    auto *card = m_screen->findChild<QLineEdit *>("会员卡号");
    QCOMPARE(QApplication::focusWidget(), card);
    QTest::keyClicks(card, "B100");
    // Return moves focus from the card box to the next box, which is filled through its text
    // property.
    QTest::keyClick(card, Qt::Key_Return);
    QApplication::focusWidget()->setProperty("text", "新会员");
    m_screen->findChild<QLineEdit *>("累计金额")->setText("200");
    QTest::keyClick(card, Qt::Key_F5);
    QCOMPARE(texts(*m_messages), QStringList{"资料已保存!"});
    QCOMPARE(cardValue("B100", "换算金额").toInt(), 10);
    QCOMPARE(cardValue("B100", "姓名").toString(), "新会员");
    // match gives an empty list if B100 is not listed, and value(0) then an invalid index whose
    // row is -1.
    const int row = m_grid->model()->match(m_grid->model()->index(0, 0), Qt::DisplayRole, "B100").value(0).row();
    // 200 spent at the rate of 10 gives 20 points; with none used, 20 are left.
    QCOMPARE(cell(row, kEarned), "20");
    QCOMPARE(cell(row, kLeft), "20");
    // A003's NULL rate is kept while the screen is open.
    QVERIFY(cardValue("A003", "换算金额").isNull());

    QTest::keyClick(m_screen.get(), Qt::Key_Escape);
    QVERIFY(!m_screen->isVisible());
    QCOMPARE(cardValue("A003", "换算金额").toInt(), 10);
}

QTEST_MAIN(TestHykzl)
#include "tst_hykzl.moc"
