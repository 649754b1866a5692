/*
 * Tests for the material screen TSpzlForm, driven the way a user drives it. Each test gets a fresh
 * test database and message recorder from init(), seeds goods rows with material(), builds and
 * shows the screen with open(), and then works it with key presses, clicks and typing. Results are
 * checked in the grid, the edit boxes, the recorded messages and the goods table, which is read
 * back with stored() or Sql. cleanup() releases the screen before the recorder and the database it
 * was created against.
 */
#include "app/startup.h"
#include "kit/screens.h"
#include "data/database.h"
#include "data/materialcodes.h"
#include "data/sql.h"
#include "data/stocklog.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "masterdata/catalog.h"
#include "masterdata/recordlist.h"
#include "masterdata/records.h"
#include "masterdata/spzl.h"
#include "printing/reportprint.h"
#include "sheets/export.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::masterdata;

namespace {

// Inserts one goods row whose 编号 is the given code, followed by any extra column values. An empty
// code still inserts a row, which is how codeInUseIsRefused seeds a material without a code.
void material(const QString &code, const records::Values &more = {})
{
    records::Values v = {{"编号", code}};
    v << more;
    records::insert("goods", v);
}

// The column name is spliced into the SQL text, while the code is bound as a parameter. So the
// column must be a real goods column name.
QVariant stored(const QString &code, const QString &column)
{
    Sql q(QStringLiteral("select %1 from goods where 编号 = :bh").arg(column));
    return q.bind("bh", code).scalar();
}

} // namespace

class TestSpzl : public QObject {
    Q_OBJECT

private slots:
    // Installs the screen keys once for the whole run, before any screen is built.
    void initTestCase() { installScreenKeys(); }
    void init()
    {
        // A new database for every test function and data row, so rows seeded by one test never
        // show up in another.
        m_db = std::make_unique<test::TestDatabase>();
        m_messages = std::make_unique<MessageRecorder>();
    }
    void cleanup()
    {
        // Torn down in reverse order of creation, so the screen never outlives the recorder or the
        // database it used.
        m_screen.reset();
        m_messages.reset();
        m_db.reset();
    }

    void layout();
    void searchFindsAnyOfSevenColumns_data();
    void searchFindsAnyOfSevenColumns();
    void searchServedByIndexOnServer();
    void footerSumsTheListedRows();
    void moneyShowsAsMoney();
    void notANumberIsRefused_data();
    void notANumberIsRefused();
    void stockTypedHereReplacesTheFigure();
    void untouchedBoxesKeepWhatOthersWrote();
    void codeInUseIsRefused_data();
    void codeInUseIsRefused();
    void repeatedCodesAreListedUntilChanged();
    void recordButtonsMoveAndWrite();
    void printListsTheRowsFound();
    void laterScreensSayNotAvailable_data();
    void laterScreensSayNotAvailable();
    void exportedListImportsBack();

private:
    // Waiting until the window is active makes sure that later key clicks reach the screen's focus
    // widget.
    void open()
    {
        m_screen = std::make_unique<TSpzlForm>();
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    // Sends the key to whichever widget has focus, falling back to the screen itself. This is how
    // the F-key actions are reached, just as a user's keystroke would reach them.
    void press(Qt::Key key)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_screen.get(), key);
    }
    QLineEdit *box(const QString &name) { return m_screen->findChild<QLineEdit *>(name); }
    Grid *grid() { return m_screen->findChild<Grid *>(QStringLiteral("spzlgrid")); }
    QPushButton *button(const QString &name) { return m_screen->findChild<QPushButton *>(name); }
    // Returns the 编号 of every grid row, in the order the grid shows them.
    QStringList listedCodes()
    {
        QStringList codes;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            codes << grid()->value(QStringLiteral("编号"), row).toString();
        return codes;
    }

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TSpzlForm> m_screen;
};

void TestSpzl::layout()
{
    open();
    QCOMPARE(m_screen->objectName(), QStringLiteral("SpzlForm"));
    QCOMPARE(m_screen->windowTitle(), QStringLiteral("材料资料管理--导入材料资料格式请参考材料格式模板"));
    const QList<QPair<QString, QString>> buttons = {
        {"BitBtn3", "增加 F2"}, {"BitBtn4", "修改 F3"}, {"BitBtn5", "删除 F4"}, {"BitBtn9", "保存 F5"},
        {"BitBtn7", "生成售价F6"}, {"BitBtn6", "打印 F7"}, {"BitBtn8", "打印条码F8"},
        {"BitBtn1", "打印标签F9"}, {"BitBtn10", "导出Excel F10"}, {"BitBtn15", "导入Excel"},
        {"BitBtn2", "关闭 Esc"}, {"BitBtn13", "首笔 &T"}, {"BitBtn12", "上一笔 &P"},
        {"BitBtn11", "下一笔 &N"}, {"BitBtn14", "末笔 &L"}};
    // QVERIFY2 runs before the caption check, so a missing button fails with its object name
    // instead of dereferencing null.
    for (const auto &[name, caption] : buttons) {
        QVERIFY2(button(name), qPrintable(name));
        QCOMPARE(button(name)->text(), caption);
    }
    // The add button must sit inside the panel named p1.
    QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("p1"))->isAncestorOf(button("BitBtn3")));
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("syeditLabel"))->text(), QStringLiteral("快速查找:"));
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("syeditHint"))->text(),
             QStringLiteral("（材料条码、材料编码、名称、型号、规格、分类、厂家）"));
    auto *pages = m_screen->findChild<QTabWidget *>(QStringLiteral("sppct"));
    QCOMPARE(pages->tabText(0), QStringLiteral("材料浏览"));
    QCOMPARE(pages->tabText(1), QStringLiteral("材料资料"));
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("spll"));
    QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("spmx"));
    const QStringList titles = {"编号(条码)", "编号2", "名称", "型号", "规格", "分类", "单位",
                                "仓库数量", "进价", "库存金额", "售价", "会员价", "批发价",
                                "库存上限", "库存下限", "仓库名称", "厂家", "产地", "拼音码",
                                "五笔码", "备注"};
    // The grid has exactly 21 columns, and their header titles must match in this order.
    QCOMPARE(grid()->model()->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(grid()->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("编号Label"))->text(), QStringLiteral("编号(条码)："));
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("商品编码Label"))->text(), QStringLiteral("编号2:"));
    // The edit boxes limit their length to the widths of their columns.
    QCOMPARE(box("编号")->maxLength(), 18); // the column's width
    QCOMPARE(box("单位")->maxLength(), 10);
}

void TestSpzl::searchFindsAnyOfSevenColumns_data()
{
    QTest::addColumn<QString>("column");
    // One data row for each column the quick search covers, named after that column.
    for (const char *c : {"编号", "商品编码", "名称", "型号", "规格", "分类", "厂家"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

void TestSpzl::searchFindsAnyOfSevenColumns()
{
    QFETCH(QString, column);
    // The text in the middle of the column, and at the start of a code.
    if (column == QStringLiteral("编号"))
        material("XAB7Y");
    else
        material("M1", {{column, "XAB7Y"}});
    material("AB7-001");
    material("M2", {{"备注", "AB7"}, {"供应商", "AB7"}}); // columns the search leaves alone
    open();
    QCOMPARE(grid()->model()->rowCount(), 3);
    box("syedit")->setFocus();
    QTest::keyClicks(box("syedit"), "ab7"); // letter case does not matter
    QCOMPARE(grid()->model()->rowCount(), 2);
    QStringList found = listedCodes();
    found.sort();
    QCOMPARE(found, QStringList({"AB7-001", column == QStringLiteral("编号") ? "XAB7Y" : "M1"}));
}

// On a server the search over the seven columns finds a narrow text
// through their indexes, without reading every material.
void TestSpzl::searchServedByIndexOnServer()
{
    if (!test::onPostgres())
        QSKIP("SQLite's LIKE with a leading wildcard reads every row whatever the indexes");
    // Takes the statement the material list runs for a search and replaces each named placeholder
    // with the literal '%CL-00012%'. The regex skips the colons of a "::" cast, so ":kw" is
    // replaced but "::text" stays as it is.
    QString statement = listLines(materials(), true).join(QLatin1Char(' '));
    // The placeholders, not PostgreSQL's casts (::text).
    statement.replace(QRegularExpression(QStringLiteral("(?<!:):(?!:)[a-z]+")), QStringLiteral("'%CL-00012%'"));
    const QString plan = test::queryPlan(statement);
    // The plan must contain no sequential scan, and it must use the trigram index of every search
    // column.
    QVERIFY2(!plan.contains(QStringLiteral("Seq Scan")), qPrintable(plan));
    for (const SearchColumn &c : materials().search)
        QVERIFY2(plan.contains(QStringLiteral("ix_goods_%1_trgm").arg(c.column)), qPrintable(plan));
}

void TestSpzl::footerSumsTheListedRows()
{
    // Stock values are quantity times purchase price: A1 10×2.5=25, A2 4×1.25=5, B1 1.5×100=150.
    // The footer therefore shows 15.5 and 180.00. After filtering on 铝, only A1 and A2 remain,
    // giving 14 and 30.00.
    material("A1", {{"名称", "铝板"}, {"仓库数量", 10.0}, {"进价", 2.5}});
    material("A2", {{"名称", "铝条"}, {"仓库数量", 4.0}, {"进价", 1.25}});
    material("B1", {{"名称", "亚克力"}, {"仓库数量", 1.5}, {"进价", 100.0}});
    open();
    QCOMPARE(grid()->footerText("单位"), QStringLiteral("合计："));
    QCOMPARE(grid()->footerText("仓库数量"), QStringLiteral("15.5"));
    QCOMPARE(grid()->footerText("库存金额"), QStringLiteral("180.00"));
    box("syedit")->setText(QStringLiteral("铝"));
    QCOMPARE(grid()->footerText("仓库数量"), QStringLiteral("14"));
    QCOMPARE(grid()->footerText("库存金额"), QStringLiteral("30.00"));
    QCOMPARE(grid()->value("库存金额", 0).toDouble(), 25.0);
}

// Prices show "0.00" like the stock value beside them; no cell shows an
// exponent, whatever an older program left in the table.
void TestSpzl::moneyShowsAsMoney()
{
    // The 1e300 member price and the 1e20 quantity must still print without an exponent. A 1.5e-7
    // price rounds to 0.00. The stock value of row 0 is 20×85.5=1710.00.
    material("A1", {{"进价", 85.5}, {"售价", 120.0}, {"会员价", 1e300}, {"批发价", 0.0}, {"仓库数量", 20.0}});
    material("A2", {{"仓库数量", 1e20}, {"进价", 1.5e-7}});
    open();
    auto cell = [this](int row, const QString &field) {
        return grid()->model()->index(row, grid()->modelColumn(field)).data().toString();
    };
    QCOMPARE(cell(0, "进价"), QStringLiteral("85.50"));
    QCOMPARE(cell(0, "售价"), QStringLiteral("120.00"));
    QCOMPARE(cell(0, "批发价"), QStringLiteral("0.00"));
    QCOMPARE(cell(0, "库存金额"), QStringLiteral("1710.00"));
    QCOMPARE(cell(1, "仓库数量"), QStringLiteral("100000000000000000000"));
    QCOMPARE(cell(1, "进价"), QStringLiteral("0.00"));
    // Every cell of both rows is scanned for an 'e' in either case, so no column can fall back to
    // scientific notation.
    for (int row = 0; row < 2; ++row) {
        for (const mz::GridColumn &c : grid()->columns()) {
            const QString text = cell(row, c.field);
            QVERIFY2(!text.contains(QLatin1Char('e'), Qt::CaseInsensitive), qPrintable(c.field + ": " + text));
        }
    }
    QVERIFY(!grid()->footerText("仓库数量").contains(QLatin1Char('E')));
    // The box shows what its own reader takes back.
    QCOMPARE(box("仓库数量")->text(), QStringLiteral("20"));
    grid()->setCurrentIndex(grid()->model()->index(1, 0));
    QCOMPARE(box("仓库数量")->text(), QStringLiteral("100000000000000000000"));
}

void TestSpzl::notANumberIsRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    // Each row gives a column, a text that saving must refuse, and the label the error message
    // must name. Limits refuse fractions. Prices and limits refuse negatives. Commas are refused
    // whether they are used as a decimal point or as group separators.
    QTest::newRow("price") << "进价" << "12y" << "进价";
    QTest::newRow("sale price") << "售价" << "abc" << "售价";
    QTest::newRow("quantity") << "仓库数量" << "1,2,x" << "仓库数量";
    QTest::newRow("limit fraction") << "库存上限" << "2.5" << "库存上限";
    QTest::newRow("limit text") << "库存下限" << "many" << "库存下限";
    QTest::newRow("comma as decimal point") << "进价" << "12,5" << "进价";
    QTest::newRow("negative price") << "售价" << "-12" << "售价";
    QTest::newRow("negative wholesale price") << "批发价" << "-0.01" << "批发价";
    QTest::newRow("negative limit") << "库存上限" << "-5" << "库存上限";
    QTest::newRow("stock of 10^12") << "仓库数量" << "1,000,000,000,000" << "仓库数量";
}

void TestSpzl::notANumberIsRefused()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    material("A1", {{"名称", "铝板"}, {"进价", 3.0}, {"仓库数量", 5.0}});
    open();
    // F3 enters edit mode with the cursor in the code box.
    press(Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), box("编号"));
    box(column)->setFocus();
    QTest::keyClicks(box(column), typed);
    // The refused save gives exactly one error. The screen stays in Editing with focus back on the
    // bad box, and nothing reaches the table.
    press(Qt::Key_F5);
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().first().kind, MessageKind::Error);
    QVERIFY2(m_messages->lastText().contains(label), qPrintable(m_messages->lastText()));
    QCOMPARE(m_screen->mode(), TJcMdForm::Mode::Editing);
    QCOMPARE(QApplication::focusWidget(), box(column));
    QCOMPARE(stored("A1", "进价").toDouble(), 3.0);
    QCOMPARE(stored("A1", "仓库数量").toDouble(), 5.0);

    // Fixed, it saves.
    QTest::keyClicks(box(column), "8");
    // The stored value must come out as 8. That means the typed "8" replaces the refused text
    // rather than being appended to it, so the refusal must leave that text selected or cleared.
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存！"));
    QCOMPARE(stored("A1", column).toDouble(), 8.0);
}

void TestSpzl::stockTypedHereReplacesTheFigure()
{
    material("A1", {{"仓库数量", 3.0}, {"进价", 2.0}});
    open();
    press(Qt::Key_F3);
    box("仓库数量")->setFocus();
    box("仓库数量")->selectAll();
    // The old figure 3 is selected, so the typing replaces it with 10. The footer value becomes
    // 10×2=20.00.
    QTest::keyClicks(box("仓库数量"), "10");
    press(Qt::Key_F5);
    QCOMPARE(stored("A1", "仓库数量").toDouble(), 10.0);
    QCOMPARE(grid()->footerText("仓库数量"), QStringLiteral("10"));
    QCOMPARE(grid()->footerText("库存金额"), QStringLiteral("20.00"));
}

// The row is edited on the screen while another workstation posts a
// purchase of it: saving writes what was typed (the price), and the
// stock figure the posting left stays, with a stock log that adds up.
void TestSpzl::untouchedBoxesKeepWhatOthersWrote()
{
    material("A1", {{"名称", "铝板"}, {"仓库数量", 10.0}, {"进价", 2.0}});
    open();
    press(Qt::Key_F3);
    box("进价")->setFocus();
    box("进价")->selectAll();
    QTest::keyClicks(box("进价"), "3");
    // The purchase of 5 is posted between F3 and F5. The stock box was never touched, so the save
    // keeps the posted total of 10+5=15. The sum of the stock log must agree with that figure, and
    // the box must refresh to show it.
    stocklog::add(QStringLiteral("A1"), 5, {QStringLiteral("材料采购"), QStringLiteral("JH2026031500001")});
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存！"));
    QCOMPARE(stored("A1", "进价").toDouble(), 3.0);
    QCOMPARE(stored("A1", "仓库数量").toDouble(), 15.0);
    QCOMPARE(Sql("select sum(变动数量) from stocklog where 编号 = 'A1'").scalar().toDouble(), 15.0);
    QCOMPARE(box("仓库数量")->text(), QStringLiteral("15"));
}

void TestSpzl::codeInUseIsRefused_data()
{
    QTest::addColumn<QString>("edited"); // the material edited with F3; empty: a new one with F2
    QTest::addColumn<QString>("typed");
    // The code is compared ignoring letter case and surrounding blanks. Editing B1 to a1 collides
    // with A1 just as a new row would.
    QTest::newRow("new, the same code") << "" << "A1";
    QTest::newRow("new, other letter case") << "" << "a1";
    QTest::newRow("new, blanks around") << "" << " A1 ";
    QTest::newRow("edited to another's code") << "B1" << "a1";
}

// A code another material has is refused where it is saved, naming that
// material; the row stays in edit mode with the cursor in the code, and
// a code of its own saves.
void TestSpzl::codeInUseIsRefused()
{
    QFETCH(QString, edited);
    QFETCH(QString, typed);
    material("A1", {{"名称", "铝板"}});
    material("B1", {{"名称", "灯管"}});
    // Materials without a code are no code in use.
    material("", {{"名称", "无编号一"}});
    open();
    if (edited.isEmpty()) {
        press(Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), box("编号"));
        QTest::keyClicks(box("编号"), typed);
        box("名称")->setText(QStringLiteral("新材料"));
    } else {
        // Selects B1's row by finding its position among the listed codes.
        grid()->setCurrentIndex(grid()->model()->index(listedCodes().indexOf(edited), 0));
        press(Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), box("编号"));
        box("编号")->selectAll();
        QTest::keyClicks(box("编号"), typed);
    }
    press(Qt::Key_F5);
    QCOMPARE(m_messages->messages().size(), 1);
    QCOMPARE(m_messages->messages().first().kind, MessageKind::Error);
    // The error names the trimmed code as typed and the material that already holds it, 铝板.
    QCOMPARE(m_messages->lastText(), records::codeInUse(typed.trimmed(), QStringLiteral("铝板")));
    // The screen stays in adding or editing mode, not Browse. The table still holds the same three
    // rows.
    QVERIFY(m_screen->mode() != TJcMdForm::Mode::Browse);
    QCOMPARE(QApplication::focusWidget(), box("编号"));
    QCOMPARE(Sql("select count(*) from goods where 编号 = 'A1'").scalar().toInt(), 1);
    QCOMPARE(Sql("select count(*) from goods where 编号 = 'B1'").scalar().toInt(), 1);
    QCOMPARE(Sql("select count(*) from goods").scalar().toInt(), 3);

    box("编号")->selectAll();
    // The leading blank is trimmed before the save. A new material adds a fourth row, while an
    // edited B1 becomes C1 and the count stays at 3.
    QTest::keyClicks(box("编号"), " C1");
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存！"));
    QCOMPARE(Sql("select count(*) from goods where 编号 = 'C1'").scalar().toInt(), 1); // stored trimmed
    QCOMPARE(Sql("select count(*) from goods").scalar().toInt(), edited.isEmpty() ? 4 : 3);

    // A second material without a code saves too.
    press(Qt::Key_F2);
    box("名称")->setText(QStringLiteral("无编号二"));
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存！"));
    // coalesce counts null and empty codes alike, so both uncoded materials are found.
    QCOMPARE(Sql("select count(*) from goods where coalesce(编号, '') = ''").scalar().toInt(), 2);
}

// A database kept before codes were unique may hold a code twice: it
// opens, the screen names the repeated codes each time it opens, the
// materials can be changed meanwhile, and the start after the last one
// was mended makes the codes unique.
void TestSpzl::repeatedCodesAreListedUntilChanged()
{
    // Dropping the unique index lets the inserts below store repeated codes. A1 and a1 count as
    // one code regardless of letter case, B1 appears twice, and C1 appears once.
    Db::run(QStringLiteral("drop index ux_goods_编号"));
    for (const auto &[code, name] : {std::pair{"A1", "铝板"}, std::pair{"a1", "铝板(旧)"}, std::pair{"B1", "灯管"},
                                     std::pair{"B1", "灯管(二)"}, std::pair{"C1", "亚克力"}}) {
        Sql(QStringLiteral("insert into goods (编号, 名称, 进价) values (:bh, :mc, 2)"))
            .bind("bh", QString::fromUtf8(code))
            .bind("mc", QString::fromUtf8(name))
            .exec();
    }
    // Reopening through openProgramDatabase copies a program start. While repeats remain, the
    // unique index is not built.
    Db::close();
    QVERIFY(openProgramDatabase(m_db->path()).opened);
    QVERIFY(!materialcodes::indexed());

    open();
    // QTRY_COMPARE waits, because the warning may arrive after the screen is shown. It must list
    // each repeated code with both names and must leave out C1.
    QTRY_COMPARE(m_messages->messages().size(), 1);
    const Message notice = m_messages->messages().first();
    QCOMPARE(notice.kind, MessageKind::Warning);
    QCOMPARE(notice.caption, msg::kPromptCaption);
    QVERIFY2(notice.text.contains(QStringLiteral("编号“A1”：铝板、铝板(旧)")), qPrintable(notice.text));
    QVERIFY2(notice.text.contains(QStringLiteral("编号“B1”：灯管、灯管(二)")), qPrintable(notice.text));
    QVERIFY(!notice.text.contains(QStringLiteral("C1")));
    m_messages->clear();

    // Rows are found by id through the list's rowOf, because a repeated code cannot tell the two
    // rows apart.
    auto editNamed = [this](const QString &name) {
        const qint64 id = Sql(QStringLiteral("select id from goods where 名称 = :mc")).bind("mc", name).scalar().toLongLong();
        QVERIFY(m_screen->list()->rowOf(id) >= 0);
        grid()->setCurrentIndex(grid()->model()->index(m_screen->list()->rowOf(id), 0));
        press(Qt::Key_F3);
    };
    // Another column of a material whose code repeats saves as it is.
    editNamed(QStringLiteral("铝板"));
    QCOMPARE(box("编号")->text(), QStringLiteral("A1"));
    box("进价")->setFocus();
    box("进价")->selectAll();
    QTest::keyClicks(box("进价"), "3");
    press(Qt::Key_F5);
    QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存！"));
    QCOMPARE(Sql("select 进价 from goods where 名称 = '铝板'").scalar().toDouble(), 3.0);

    // Mended one by one; until the last, each start leaves the index waiting.
    auto recode = [this, editNamed](const QString &name, const QString &code) {
        editNamed(name);
        box("编号")->selectAll();
        QTest::keyClicks(box("编号"), code);
        press(Qt::Key_F5);
        QCOMPARE(m_messages->lastText(), QStringLiteral("资料已保存！"));
    };
    // After A2 is fixed, B1 still repeats, so makeUnique() must still fail.
    recode(QStringLiteral("铝板(旧)"), QStringLiteral("A2"));
    QVERIFY(!materialcodes::makeUnique());
    recode(QStringLiteral("灯管(二)"), QStringLiteral("B2"));
    // Even with no repeats left, the index is not built during this session. Only the next opening
    // of the database builds it.
    QVERIFY(!materialcodes::indexed());
    m_screen.reset();
    m_messages->clear();

    Db::close();
    QVERIFY(openProgramDatabase(m_db->path()).opened); // the next start
    QVERIFY(materialcodes::indexed());
    open();
    // A short wait gives a late warning time to show up; none is expected.
    QTest::qWait(50);
    QVERIFY(m_messages->messages().isEmpty());
    // The index itself now keeps the codes single, whoever writes.
    try {
        // 'b2' matches B2 when letter case is ignored, so even a raw insert must fail with
        // DbFault::Duplicate.
        Sql(QStringLiteral("insert into goods (编号, 名称) values ('b2', '第三种灯管')")).exec();
        QFAIL("a repeated code was stored");
    } catch (const DbError &e) {
        QCOMPARE(e.fault(), DbFault::Duplicate);
    }
}

void TestSpzl::recordButtonsMoveAndWrite()
{
    material("A1", {{"名称", "一"}});
    material("A2", {{"名称", "二"}});
    material("A3", {{"名称", "三"}});
    open();
    // In the checks below, BitBtn14 is last, BitBtn12 previous, BitBtn11 next and BitBtn13 first.
    auto click = [this](const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); };
    press(Qt::Key_F3);
    QCOMPARE(box("名称")->text(), QStringLiteral("一"));
    click("BitBtn14");
    QCOMPARE(box("名称")->text(), QStringLiteral("三"));
    click("BitBtn12");
    QCOMPARE(box("名称")->text(), QStringLiteral("二"));
    box("备注")->setFocus();
    QTest::keyClicks(box("备注"), "note"); // editing, then moving on writes it
    // Moving to the next record while editing saves the typed note to A2 without showing any
    // message.
    click("BitBtn11");
    QCOMPARE(box("名称")->text(), QStringLiteral("三"));
    QCOMPARE(stored("A2", "备注").toString(), QStringLiteral("note"));
    click("BitBtn13");
    QCOMPARE(box("编号")->text(), QStringLiteral("A1"));
    QVERIFY(m_messages->messages().isEmpty());
}

void TestSpzl::printListsTheRowsFound()
{
    material("A1", {{"名称", "铝板"}, {"仓库数量", 2.0}});
    material("A2", {{"名称", "铝条"}});
    material("B1", {{"名称", "亚克力"}});
    open();
    int previews = 0;
    // The preview runner is replaced with a counter so that no preview window opens. The empty
    // runner set after F7 comes back into use for later tests.
    report::ReportPrint::setPreviewRunner([&previews](QWidget *) { ++previews; });
    box("syedit")->setText(QStringLiteral("铝"));
    press(Qt::Key_F7);
    report::ReportPrint::setPreviewRunner({});
    QCOMPARE(previews, 1);
    QVERIFY(m_messages->messages().isEmpty());

    auto texts = [this] {
        // Lays out the list print without showing it and gathers the text of every item. With 铝 in
        // the search box, B1 is left out. Once the box is cleared, B1 prints again, so the print
        // follows the current search.
        const auto layout = m_screen->listPrint().layout(m_screen.get());
        QStringList t;
        for (const auto &page : layout->pages)
            for (const auto &item : page.items)
                t << item.text;
        return t;
    };
    QStringList printed = texts();
    QVERIFY(printed.contains("A1"));
    QVERIFY(printed.contains("A2"));
    QVERIFY(!printed.contains("B1"));
    box("syedit")->clear();
    printed = texts();
    QVERIFY(printed.contains("B1"));
}

void TestSpzl::laterScreensSayNotAvailable_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("prices") << int(Qt::Key_F6);
    QTest::newRow("barcodes") << int(Qt::Key_F8);
    QTest::newRow("labels") << int(Qt::Key_F9);
}

void TestSpzl::laterScreensSayNotAvailable()
{
    QFETCH(int, key);
    // With screens::clear() called first, each of F6, F8 and F9 must answer with
    // screens::kNotAvailable.
    screens::clear();
    open();
    press(Qt::Key(key));
    QCOMPARE(m_messages->lastText(), screens::kNotAvailable);
}

// Every column a material keeps that the screen shows or the import reads.
QList<QStringList> allMaterials()
{
    // Rows are ordered by code, so the comparison does not depend on insertion order. Null is
    // shown as <空>, so a null that comes back as an empty string still counts as a difference.
    const QStringList columns = {"编号", "商品编码", "名称", "仓库数量", "型号", "规格", "分类",
                                 "单位", "进价", "售价", "会员价", "批发价", "库存上限", "库存下限",
                                 "厂家", "拼音码", "五笔码", "供应商", "仓库名称", "产地", "备注"};
    Sql q(QStringLiteral("select %1 from goods order by 编号").arg(columns.join(", ")));
    q.exec();
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (const QString &c : columns)
            row << (q.value(c).isNull() ? QStringLiteral("<空>") : q.value(c).toString());
        rows << row;
    }
    return rows;
}

void TestSpzl::exportedListImportsBack()
{
    // The first material fills every column the import reads.
    material("6901234567892", {{"商品编码", "AK-003"}, {"名称", "亚克力板"}, {"仓库数量", 20.5},
                               {"型号", "3mm"}, {"规格", "1220×2440"}, {"分类", "板材"}, {"单位", "张"},
                               {"进价", 85.5}, {"售价", 128}, {"会员价", 120}, {"批发价", 110.25},
                               {"库存上限", 100}, {"库存下限", 10}, {"厂家", "华南塑胶厂"},
                               {"拼音码", "YKLB"}, {"五笔码", "GDLS"}, {"供应商", "华南材料公司"},
                               {"仓库名称", "主仓库"}, {"产地", "广东"}, {"备注", "透明"}});
    // The second has a code with leading zeros, a negative stock and a price with four decimals,
    // all of which must come back from the sheet unchanged.
    material("0012", {{"名称", "灯箱布"}, {"仓库数量", -3}, {"单位", "米"}, {"进价", 12.3456}});
    open();
    const QList<QStringList> before = allMaterials();

    // Exported with F10, under a name typed without the extension; the
    // offscreen desktop opens nothing, so the screen says where it went.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("材料备份"));
    // The recorder answers the file dialog with the chosen path. The export dialog must first
    // suggest sheets::suggestedExportPath for 材料资料.
    FileDialogRecorder files;
    files.answer(path);
    // The offscreen desktop cannot open the file, so the warning that names openDocument is
    // expected and ignored. The screen then reports the path with .xlsx added.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("openDocument"));
    press(Qt::Key_F10);
    QCOMPARE(files.requests().first().directory, sheets::suggestedExportPath(QStringLiteral("材料资料")));
    QCOMPARE(m_messages->lastText(), sheets::notOpenedMessage(path + ".xlsx"));

    // The table is emptied and the same file is imported with BitBtn15. Every column must match
    // the rows taken before the export, and the grid must list the codes in order, 0012 first.
    Sql("delete from goods").exec();
    files.answer(path + ".xlsx");
    QTest::mouseClick(button("BitBtn15"), Qt::LeftButton);
    QVERIFY2(m_messages->lastText().startsWith(QStringLiteral("导入操作成功！")), qPrintable(m_messages->lastText()));
    QCOMPARE(allMaterials(), before);
    QCOMPARE(listedCodes(), (QStringList{"0012", "6901234567892"}));
}

// QTEST_MAIN supplies main with a QApplication, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestSpzl)
#include "tst_spzl.moc"
