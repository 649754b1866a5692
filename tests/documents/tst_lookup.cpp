/*
 * Checks the material lookup functions against a small test database that init builds fresh for
 * every test case and cleanup drops. Each search row runs one text and column choice through both
 * materialScan and materialSearch, and both must give the same codes in the same order.
 * indexFollowsTheTable checks that materialSearch follows later edits to the goods table. The
 * lineMaterial rows check which single material materialForLine picks for a line's text.
 */
#include "data/sql.h"
#include "documents/lookup.h"
#include "docfixture.h"
#include "support/testdb.h"

#include <QTest>

#include <memory>

using namespace mz;
using namespace mz::documents;

// Lets QTest data columns carry SearchColumns so search() can read it with QFETCH.
Q_DECLARE_METATYPE(mz::documents::SearchColumns)

namespace {

// Runs one query builder on a fresh Sql and returns the 编号 of each row in the order the query
// yields them; the tests compare these lists including their order.
QStringList codes(void (*build)(Sql &, const QString &, SearchColumns), const QString &text,
                  SearchColumns columns)
{
    Sql q;
    build(q, text, columns);
    q.exec();
    QStringList found;
    while (q.next())
        found << q.value("编号").toString();
    return found;
}

} // namespace

class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new database per test case keeps the edits made by indexFollowsTheTable out of the
        // other tests.
        m_db = std::make_unique<test::TestDatabase>();
        // "01" also occurs inside "101" and "AB-001", "ab-002" differs from "AB-001" only in case,
        // and some codes and names hold %, _ and a double quote, which have meaning in LIKE
        // patterns and SQL literals.
        test::addMaterial("101", "不锈钢字", 0, 1, 2, "6901234567892", "BXGZ", "GQDP");
        test::addMaterial("01", "亚克力板", 0, 3, 5, "", "YKLB", "GDLS");
        test::addMaterial("AB-001", "灯箱布", 0, 4, 6, "6900000000017", "DXB", "OTD");
        test::addMaterial("ab-002", "LED灯珠", 0, 4, 6, "", "LEDDZ", "");
        test::addMaterial("X_1", "50%透光板", 0, 4, 6, "", "", "");
        test::addMaterial("Q\"1", "引号\"材料", 0, 4, 6, "", "", "");
    }
    void cleanup() { m_db.reset(); }

    void search_data();
    void search();
    void indexFollowsTheTable();
    void lineMaterial_data();
    void lineMaterial();

private:
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestLookup::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SearchColumns>("columns");
    QTest::addColumn<QStringList>("expected");
    const auto all = SearchColumns::WithBarcode;
    const auto picker = SearchColumns::WithoutBarcode;
    QTest::newRow("one by name") << "克力" << all << QStringList{"01"};
    QTest::newRow("one by barcode") << "4567892" << all << QStringList{"101"};
    // With WithoutBarcode the barcode column is not searched, so material 101's barcode digits
    // find nothing.
    QTest::newRow("barcode not in the picker") << "4567892" << picker << QStringList{};
    // The expected order 101, 01, AB-001 is the order the materials were added in init, not an
    // exact-match-first order.
    QTest::newRow("several by code") << "01" << all << QStringList{"101", "01", "AB-001"};
    QTest::newRow("letter case") << "ab-00" << all << QStringList{"AB-001", "ab-002"};
    QTest::newRow("pinyin") << "ykl" << all << QStringList{"01"};
    // Lower-case "gdl" must match "GDLS", the last field given for material 01.
    QTest::newRow("wubi") << "gdl" << picker << QStringList{"01"};
    QTest::newRow("none") << "不存在的" << all << QStringList{};
    QTest::newRow("one character") << "板" << all << QStringList{"01", "X_1"};
    QTest::newRow("two characters") << "灯珠" << all << QStringList{"ab-002"};
    // Empty text returns every material in the order added.
    QTest::newRow("empty lists all") << "" << picker << QStringList{"101", "01", "AB-001", "ab-002", "X_1", "Q\"1"};
    QTest::newRow("percent is a wildcard") << "0%透" << all << QStringList{"X_1"};
    QTest::newRow("underscore is a wildcard") << "X_1" << all << QStringList{"X_1"};
    QTest::newRow("quote") << "号\"材" << all << QStringList{"Q\"1"};
    QTest::newRow("LED in a name") << "led" << all << QStringList{"ab-002"};
}

void TestLookup::search()
{
    QFETCH(QString, text);
    QFETCH(SearchColumns, columns);
    QFETCH(QStringList, expected);
    QCOMPARE(codes(materialScan, text, columns), expected);
    QCOMPARE(codes(materialSearch, text, columns), expected);
}

void TestLookup::indexFollowsTheTable()
{
    // After the rename, 101 must be found by 铜字 and no longer by 不锈钢.
    Sql("update goods set 名称 = '铜字' where 编号 = '101'").exec();
    Sql("update goods set 仓库数量 = 5 where 编号 = '01'").exec(); // not an indexed column
    Sql("delete from goods where 编号 = 'AB-001'").exec();
    test::addMaterial("N-9", "新铜字牌", 0, 1, 1);
    // 101 matches through its new name and N-9 through 新铜字牌, in that order; the deleted AB-001 and
    // the old name must find nothing.
    QCOMPARE(codes(materialSearch, "铜字", SearchColumns::WithBarcode), QStringList({"101", "N-9"}));
    QCOMPARE(codes(materialSearch, "不锈钢", SearchColumns::WithBarcode), QStringList{});
    QCOMPARE(codes(materialSearch, "灯箱布", SearchColumns::WithBarcode), QStringList{});
    QCOMPARE(codes(materialSearch, "亚克力", SearchColumns::WithBarcode), QStringList{"01"});
}

void TestLookup::lineMaterial_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exactly");
    QTest::addColumn<QString>("code"); // empty: none
    // "01" equals material 01's code and is chosen even though 101, added earlier, also contains
    // it.
    QTest::newRow("equal code wins") << "01" << false << "01";
    QTest::newRow("first containing") << "10" << false << "101";
    QTest::newRow("letter case") << "ab-001" << false << "AB-001";
    QTest::newRow("none") << "zz" << false << "";
    QTest::newRow("exactly") << "01" << true << "01";
    // With exactly set, text that is only part of a code finds no material.
    QTest::newRow("exactly, partial") << "10" << true << "";
}

void TestLookup::lineMaterial()
{
    QFETCH(QString, text);
    QFETCH(bool, exactly);
    QFETCH(QString, code);
    const auto m = materialForLine(text, exactly);
    // A missing material is compared as an empty code, matching the empty expected value.
    QCOMPARE(m ? m->code : QString(), code);
}

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
