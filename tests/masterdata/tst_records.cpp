/*
 * Exercises the master data layer. records::fromText turns typed text into a stored value or
 * refuses it with an error naming the field. records::insert, update and remove write rows, and
 * stock changes are logged. Each screen's list lines and search parameters must form a query that
 * runs. codesFound builds a screen's list query as the screen does and returns the first grid
 * column of each row, so searches are judged by the codes they return.
 */
#include "data/error.h"
#include "data/sql.h"
#include "masterdata/catalog.h"
#include "masterdata/records.h"
#include "support/testdb.h"

#include <QTest>

using namespace mz;

namespace {

// The list lines depend on whether text is given, and the search parameters are bound only in that
// case, to match the lines chosen.
QStringList codesFound(const masterdata::Screen &screen, const QString &text)
{
    Sql q;
    for (const QString &line : masterdata::listLines(screen, !text.isEmpty()))
        q.add(line);
    for (const auto &c : screen.search) {
        if (!text.isEmpty())
            q.bind(c.parameter, "%" + text + "%");
    }
    q.exec();
    QStringList codes;
    while (q.next())
        codes << q.value(screen.grid.first().column).toString();
    return codes;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void typedValues_data();
    void typedValues();
    void writeRows();
    void quickSearchAnywhere();
    void stockTypedIsLogged();
    void staffSearchLooksAtAddress();
    void everyScreenListsItsTable();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestRecords::typedValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    // An invalid expected value marks text that must be refused. A value holding nullptr marks
    // text that must give null.
    QTest::addColumn<QVariant>("value"); // invalid: refused
    QTest::newRow("price") << "goods" << "进价" << " 12.5 " << QVariant(12.5);
    QTest::newRow("blank price") << "goods" << "进价" << "" << QVariant(QVariant::fromValue(nullptr));
    QTest::newRow("price not a number") << "goods" << "进价" << "12元" << QVariant();
    QTest::newRow("limit whole") << "goods" << "库存上限" << "100" << QVariant(qlonglong(100));
    QTest::newRow("limit fraction") << "goods" << "库存上限" << "1.5" << QVariant();
    QTest::newRow("unit fits") << "goods" << "单位" << "平方米" << QVariant(QStringLiteral("平方米"));
    // A unit of ten characters is accepted and one of eleven is refused.
    QTest::newRow("unit of ten") << "goodsdw" << "单位" << "0123456789" << QVariant(QStringLiteral("0123456789"));
    QTest::newRow("unit too long") << "goods" << "单位" << "01234567890" << QVariant();
    QTest::newRow("rate") << "staff" << "接单比例" << "5" << QVariant(5.0);
    // Plausible values only: what a slip of the finger gives is refused.
    QTest::newRow("comma as decimal point") << "goods" << "进价" << "12,5" << QVariant();
    // Thousands separators and full-width digits are accepted, while a lone comma that could be a
    // decimal point is refused.
    QTest::newRow("thousands") << "goods" << "售价" << "1,234.5" << QVariant(1234.5);
    QTest::newRow("full-width") << "goods" << "售价" << QString::fromUtf8("\uFF18\uFF0E\uFF15") << QVariant(8.5);
    QTest::newRow("negative price") << "goods" << "进价" << "-1" << QVariant();
    QTest::newRow("negative member price") << "goods" << "会员价" << "-0.5" << QVariant();
    QTest::newRow("zero price") << "goods" << "批发价" << "0" << QVariant(0.0);
    QTest::newRow("stock below zero") << "goods" << "仓库数量" << "-3" << QVariant(-3.0);
    // Stock may go below zero but must stay under 10^12, the bound the price just beneath it
    // meets.
    QTest::newRow("stock of 10^12") << "goods" << "仓库数量" << "1000000000000" << QVariant();
    QTest::newRow("price just below 10^12") << "goods" << "进价" << "999999999999.99" << QVariant(999999999999.99);
    QTest::newRow("negative limit") << "goods" << "库存下限" << "-1" << QVariant();
    // Stock limits must be whole and not negative, and 3000000000 is refused.
    QTest::newRow("limit beyond its column") << "goods" << "库存上限" << "3000000000" << QVariant();
    // Staff rates run from 0 to 100 inclusive.
    QTest::newRow("rate 100") << "staff" << "制作比例" << "100" << QVariant(100.0);
    QTest::newRow("rate over 100") << "staff" << "制作比例" << "100.5" << QVariant();
    QTest::newRow("negative rate") << "staff" << "接单比例" << "-1" << QVariant();
    QTest::newRow("negative spending") << "member" << "累计金额" << "-10" << QVariant();
    QTest::newRow("points used in part") << "member" << "已用积分" << "1.5" << QVariant();
    QTest::newRow("negative discount") << "member" << "折扣" << "-1" << QVariant();
}

void TestRecords::typedValues()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    // For refusals the label is the column followed by a colon, and the error message must contain
    // the column name so the user can tell which field was refused.
    if (!value.isValid()) {
        try {
            records::fromText(table, column, column + "：", text);
            QFAIL("accepted");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(column), qPrintable(e.message()));
        }
        return;
    }
    const QVariant got = records::fromText(table, column, column, text);
    // Blank text is checked only for being null, whatever the variant's type.
    if (value.typeId() == QMetaType::Nullptr)
        QVERIFY(got.isNull());
    else
        QCOMPARE(got, value);
}

void TestRecords::writeRows()
{
    const qint64 id = records::insert("cust", {{"编号", "K01"}, {"名称", "张三广告"}, {"电话", "13800"}});
    // Only the given columns change, so the phone set at insert must survive.
    records::update("cust", id, {{"名称", "张三广告公司"}, {"备注", "老客户"}});
    Sql q(QStringLiteral("select 名称, 备注, 电话 from cust where id = :id"));
    q.bind("id", id).exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张三广告公司"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("老客户"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("13800"));
    records::remove("cust", id);
    QCOMPARE(Sql(QStringLiteral("select count(*) from cust")).scalar().toInt(), 0);
    // Table or column names that carry extra SQL must be refused with an error.
    QVERIFY_THROWS_EXCEPTION(Error, records::insert("cust; drop table goods", {{"编号", "x"}}));
    QVERIFY_THROWS_EXCEPTION(Error, records::update("cust", 1, {{"名称 = 1, 编号", "x"}}));
}

void TestRecords::stockTypedIsLogged()
{
    // The insert with stock 5 logs a change of 5. The next two updates leave the stock out or keep
    // it equal, so they log nothing.
    const qint64 id = records::insert("goods", {{"编号", "M1"}, {"仓库数量", 5.0}});
    records::update("goods", id, {{"名称", "铝板"}});          // no stock: no entry
    records::update("goods", id, {{"仓库数量", 5.0}});         // unchanged: no entry
    // Going from 5 to 12.5 logs a change of 7.5 and a balance of 12.5, along with the goods code
    // and the source label.
    records::update("goods", id, {{"仓库数量", 12.5}});
    Sql q(QStringLiteral("select 编号, 变动数量, 结存数量, 来源 from stocklog order by id"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toDouble(), 5.0);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("M1"));
    QCOMPARE(q.value(1).toDouble(), 7.5);
    QCOMPARE(q.value(2).toDouble(), 12.5);
    QCOMPARE(q.value(3).toString(), QStringLiteral("材料资料"));
    QVERIFY(!q.next());
}

void TestRecords::quickSearchAnywhere()
{
    const auto &customers = masterdata::screen("KhzlForm");
    records::insert("cust", {{"编号", "K130"}, {"名称", "甲"}});
    records::insert("cust", {{"编号", "K200"}, {"名称", "乙"}, {"电话", "0571-88131"}});
    records::insert("cust", {{"编号", "K300"}, {"名称", "丙"}, {"联系人", "李13"}});
    records::insert("cust", {{"编号", "K400"}, {"名称", "丁"}, {"邮编", "313000"}}); // 邮编 is not searched
    // 13 matches K130 by code, K200 by phone and K300 by contact person. K400 has it only in its
    // postcode, which is not searched.
    QCOMPARE(codesFound(customers, "13"), (QStringList{"K130", "K200", "K300"}));
    QCOMPARE(codesFound(customers, "").size(), 4);
    // Matching ignores case. A quote is bound as data, so it finds nothing rather than breaking
    // the query.
    QCOMPARE(codesFound(customers, "k2"), QStringList{"K200"});
    QCOMPARE(codesFound(customers, "'").size(), 0);
}

void TestRecords::staffSearchLooksAtAddress()
{
    records::insert("staff", {{"编号", "01"}, {"姓名", "王"}, {"住址", "解放路13号"}});
    records::insert("staff", {{"编号", "02"}, {"姓名", "李"}});
    // Only staff 01 has the text, and only in its address.
    QCOMPARE(codesFound(masterdata::screen("ygzlForm"), "解放"), QStringList{"01"});
}

void TestRecords::everyScreenListsItsTable()
{
    // Every screen must list without text and must search when it has search parameters. Each of
    // its boxes must also accept blank text.
    for (const auto &s : masterdata::screens()) {
        QVERIFY_THROWS_NO_EXCEPTION(codesFound(s, ""));
        if (!s.search.isEmpty())
            QVERIFY_THROWS_NO_EXCEPTION(codesFound(s, "x"));
        for (const auto &b : s.boxes)
            QVERIFY_THROWS_NO_EXCEPTION(records::fromText(s.table, b.column, b.label, ""));
    }
    // Six screens are defined, so adding one changes this count.
    QCOMPARE(masterdata::screens().size(), 6);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
