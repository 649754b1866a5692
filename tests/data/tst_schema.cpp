/*
 * Checks that a migrated database matches the schema described in code, and that migrate() refuses
 * databases it must not change. init() gives each test function a freshly migrated
 * test::TestDatabase and cleanup() drops it. Tests that need a bare database reset m_db first,
 * open a test::EmptyDatabase themselves and close Db at the end. Column and table checks compare
 * what Db reads from the live database with schema::tables(), columnNames() and allTableNames().
 * Migration tests append extra Migration steps to schemaMigrations() and watch schemaVersion();
 * refusals must raise DbError with a message naming the database through Db::description().
 */
#include "data/database.h"
#include "data/error.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <QTest>

using namespace mz;

namespace {

// Returns the live database's column list for the table, with id included, in the order Db reports
// it.
QStringList columnsOf(const QString &table) { return Db::columnNames(table); }

// Matches the table name without regard to case, so a name reported in lower case still counts as
// present.
bool tableExists(const QString &table)
{
    return Db::tableNames().contains(table, Qt::CaseInsensitive);
}

} // namespace

// Each slot runs against a database of its own, created before it and dropped after it.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    // After init the database is already at the last step's version, which everyTableHasItsColumns
    // checks first.
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void everyTableHasItsColumns();
    void tablesOfTheShop_data();
    void tablesOfTheShop();
    void initialRows();
    void headerAmountsDefaultToZero();
    void linesCopyByName();
    void columnWidths();
    void migrationStep();
    void failedMigrationLeavesVersion();
    void newerDatabaseRefused();
    void foreignDatabaseRefused();
    void unitsWidenedByStepTwo();
    void workOrderNumbersUnique();
    void schemaListsEveryTable();
    void incompleteDatabaseRefused_data();
    void incompleteDatabaseRefused();

private:
    // Owns the per-test database. Tests that open another database reset it first, so only one
    // connection is open at a time.
    std::unique_ptr<test::TestDatabase> m_db;
};

void TestSchema::everyTableHasItsColumns()
{
    // The freshly built test database must already carry the newest step's version.
    QCOMPARE(schemaVersion(), schemaMigrations().last().version);
    // PostgreSQL keeps unquoted names in lower case (SysSet's POS说明).
    const auto lower = [](const QStringList &names) { return names.join(QLatin1Char(' ')).toLower(); };
    // Every described table must have id followed by exactly its described columns, in the same
    // order. The names are joined with spaces before comparing, so order counts but case does not.
    for (const schema::Table &t : schema::tables())
        QCOMPARE(lower(columnsOf(t.name)), lower(QStringList{QStringLiteral("id")} + schema::columnNames(t.name)));
    // The owner column comes last in both pur and ywd.
    QCOMPARE(schema::columnNames(QStringLiteral("pur")).last(), QStringLiteral("owner"));
    QCOMPARE(schema::columnNames(QStringLiteral("ywd")).last(), QStringLiteral("owner"));
    // Compared as returned, without lowering, column order included.
    QCOMPARE(columnsOf(QStringLiteral("ywsk")),
             QStringList({"id", "业务单号", "原收款金额", "收款金额", "欠款", "是否开发票", "工号", "日期", "时间"}));
}

// The column lists a reader finds in the shop's documentation.
void TestSchema::tablesOfTheShop_data()
{
    // Each row gives a table and its columns separated by single spaces, without id.
    // tablesOfTheShop adds the id itself.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("goods") << "goods"
        << "编号 名称 仓库数量 型号 规格 分类 单位 进价 售价 会员价 批发价 库存上限 库存下限 厂家 "
           "拼音码 五笔码 备注 其它1 其它2 其它3 供应商 计划数量 金额 日期 仓库名称 商品编码 盘点数量 产地";
    QTest::newRow("pur") << "pur"
        << "编号 名称 型号 规格 数量 单位 进价 金额 折扣 单据编号 备注 供应商 仓库名称 owner";
    QTest::newRow("sale") << "sale"
        << "编号 名称 型号 规格 数量 单位 售价 金额 折扣 单据编号 备注 供应商 客户 仓库名称 成本 owner";
    QTest::newRow("moveD") << "moveD"
        << "编号 名称 型号 规格 数量 单位 进价 金额 折扣 单据编号 备注 调出仓库 调入仓库";
    QTest::newRow("saleM") << "saleM"
        << "单据编号 日期 时间 工号 制作人 客户 客户编号 业务员 仓库名称 合计数量 单据金额 合计成本 "
           "折后金额 欠款金额 还款金额 来款金额 找回金额 是否返工";
    QTest::newRow("salethM") << "salethM"
        << "单据编号 日期 时间 工号 制作人 客户 业务单号 仓库名称 合计数量 单据金额 合计成本 "
           "折后金额 欠款金额 还款金额";
    QTest::newRow("badM") << "badM"
        << "单据编号 日期 时间 工号 供应商 仓库名称 合计数量 单据金额 折后金额";
    QTest::newRow("purhk") << "purhk" << "单据编号 还款金额 工号 日期 时间 供应商";
    QTest::newRow("salethhk") << "salethhk" << "单据编号 还款金额 工号 日期 时间 客户";
    QTest::newRow("purgd") << "purgd"
        << "编号 名称 型号 规格 数量 单位 进价 金额 折扣 单据编号 备注 供应商 仓库名称 日期";
    QTest::newRow("usertable") << "usertable"
        << "工号 姓名 密码 职务 锁定时间 业务管理 商品销售 销售记录 销售退货 销售退货记录 商品采购 "
           "采购记录 采购退货 采购退货记录 商品调拨 调拨记录 商品报废 报废记录 库存盘点 进货计划 "
           "统计报表 基础信息 系统设置 会员资料";
    QTest::newRow("djno") << "djno"
        << "进货日期 进货编号 进退日期 进退编号 销售日期 销售编号 调拨日期 调拨编号 报废日期 "
           "报废编号 业务单日期 业务单号";
    QTest::newRow("staff") << "staff"
        << "编号 姓名 性别 部门 职务 身份证号 电话 住址 入职日期 备注 接单比例 制作比例";
    QTest::newRow("member") << "member"
        << "会员卡号 姓名 累计金额 已用积分 性别 生日 身份证号 电话 地址 邮编 备注 折扣 换算金额";
    QTest::newRow("zcdjM") << "zcdjM" << "日期 供应商 支出项目 支出金额 支出帐户 支出人 备注";
    QTest::newRow("jsptemp") << "jsptemp" << "编号 数量 金额";
    QTest::newRow("logintime") << "logintime" << "工号 姓名 登录时间";
    // The only row whose column names are ASCII.
    QTest::newRow("bktime") << "bktime" << "bk_time bk_path";
}

void TestSchema::tablesOfTheShop()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    // An exact, ordered, case-sensitive comparison of the live columns against id followed by the
    // row's list.
    QCOMPARE(columnsOf(table), QStringList{"id"} + columns.split(QLatin1Char(' ')));
}

// A fresh database starts with one row each in djno, SysSet and mbcount, and no user rows.
void TestSchema::initialRows()
{
    QCOMPARE(Sql(QStringLiteral("select count(*) from djno")).scalar().toInt(), 1);
    Sql djno(QStringLiteral("select * from djno"));
    djno.exec();
    QVERIFY(djno.next());
    // Each of the six listed columns must be non-null in djno's single row. The column name is the
    // failure text.
    for (const char *c : {"进货日期", "进退日期", "销售日期", "调拨日期", "报废日期", "业务单日期"})
        QVERIFY2(!djno.value(QString::fromUtf8(c)).isNull(), c);
    // SysSet here and sysset below name the same table, so table names are taken without regard to
    // case.
    QCOMPARE(Sql(QStringLiteral("select count(*) from SysSet")).scalar().toInt(), 1);
    QCOMPARE(Sql(QStringLiteral("select count(*) from sysset where 使用价格 = '零售价'")).scalar().toInt(), 1);
    QCOMPARE(Sql(QStringLiteral("select count(*) from mbcount")).scalar().toInt(), 1);
    QCOMPARE(Sql(QStringLiteral("select count(*) from usertable")).scalar().toInt(), 0);
}

void TestSchema::headerAmountsDefaultToZero()
{
    // Only 单据编号 is given, so every other column takes its default.
    Sql(QStringLiteral("insert into purM (单据编号) values ('JH2026031500001')")).exec();
    Sql q(QStringLiteral("select (欠款金额+还款金额) as 欠款余额, 折后金额 from purM"));
    q.exec();
    QVERIFY(q.next());
    // A null in either amount would make the sum null, so a non-null 0 shows that both default to
    // 0.
    QVERIFY(!q.value(0).isNull());
    QCOMPARE(q.value(0).toDouble(), 0.0);
    QCOMPARE(q.value(1).toDouble(), 0.0);
    Sql(QStringLiteral("insert into usertable (工号) values ('01')")).exec();
    // A new user row gets 0 in 系统设置 when the insert does not name it.
    QCOMPARE(Sql(QStringLiteral("select 系统设置 from usertable")).scalar().toInt(), 0);
}

void TestSchema::linesCopyByName()
{
    // Posting copies working lines into the detail table by column name.
    Sql(QStringLiteral("insert into sale (编号, 数量, 售价, 成本, 单据编号) values ('A', 2, 5, 6, 'XS1')")).exec();
    // mid(1) drops id so saleD assigns its own ids. The insert–select works only while every other
    // saleD column also exists in sale under the same name.
    const QStringList cols = columnsOf(QStringLiteral("saleD")).mid(1);
    Sql(QStringLiteral("insert into saleD (%1) select %1 from sale").arg(cols.join(QStringLiteral(", ")))).exec();
    // The line was stored as 'XS1' and is found with 'xs1', which relies on 单据编号 comparing without
    // case.
    QCOMPARE(Sql(QStringLiteral("select 成本 from saleD where 单据编号 = 'xs1'")).scalar().toDouble(), 6.0);
}

void TestSchema::columnWidths()
{
    // Expected widths are 18 and 10, 0 for 进价, and 100 for gys.名称. The table is found even when
    // written as GOODS, and an unknown column gives -1.
    QCOMPARE(schema::columnWidth(QStringLiteral("goods"), QStringLiteral("编号")), 18);
    QCOMPARE(schema::columnWidth(QStringLiteral("GOODS"), QStringLiteral("单位")), 10);
    QCOMPARE(schema::columnWidth(QStringLiteral("goods"), QStringLiteral("进价")), 0);
    QCOMPARE(schema::columnWidth(QStringLiteral("gys"), QStringLiteral("名称")), 100);
    QCOMPARE(schema::columnWidth(QStringLiteral("goods"), QStringLiteral("nope")), -1);
}

void TestSchema::migrationStep()
{
    QList<Migration> steps = schemaMigrations();
    // The extra step takes the number one past the last real step, so migrate() must run exactly
    // that step.
    const int next = steps.last().version + 1;
    steps << Migration{next, QStringLiteral("material colour"), [] {
                           // The column type comes from the open dialect, so the same step works
                           // on SQLite and PostgreSQL.
                           Db::run(QStringLiteral("alter table goods add column 颜色 %1")
                                       .arg(Db::dialect().columnType(ColumnType::Text)));
                           Db::run(QStringLiteral("update goods set 颜色 = '白'"));
                       }};
    // This row exists before the step runs, so the step's update has to reach existing rows.
    Sql(QStringLiteral("insert into goods (编号) values ('M-1')")).exec();
    migrate(steps);
    QCOMPARE(schemaVersion(), next);
    QCOMPARE(Sql(QStringLiteral("select 颜色 from goods")).scalar().toString(), QStringLiteral("白"));
    // The version already equals next, so no step runs. Running the alter again would add a column
    // that is already there.
    migrate(steps); // nothing left to do
    QCOMPARE(schemaVersion(), next);
    // The second run neither added nor removed rows.
    QCOMPARE(Sql(QStringLiteral("select count(*) from goods")).scalar().toInt(), 1);
}

void TestSchema::failedMigrationLeavesVersion()
{
    QList<Migration> steps = schemaMigrations();
    const int last = steps.last().version;
    // The step creates a table and then fails on a table that does not exist.
    steps << Migration{last + 1, QStringLiteral("half done"), [] {
                           Db::run(QStringLiteral("create table half (v integer)"));
                           Db::run(QStringLiteral("insert into missing_table values (1)"));
                       }};
    // migrate() must pass the step's DbError on.
    QVERIFY_THROWS_EXCEPTION(DbError, migrate(steps));
    // The failed step must leave the version at the last good step.
    QCOMPARE(schemaVersion(), last);
    // The table created before the failure is gone, so the step's statements are undone together.
    QVERIFY(!tableExists(QStringLiteral("half")));
}

void TestSchema::newerDatabaseRefused()
{
    // 99 is above every step's version.
    Sql(QStringLiteral("update schema_version set version = 99")).exec();
    try {
        migrate();
        QFAIL("a newer database was accepted");
    } catch (const DbError &e) {
        // The refusal names the database's version.
        QVERIFY(e.message().contains(QStringLiteral("99")));
    }
}

// A database holding another program's tables is not ours: migrating it
// is refused before anything changes (no table, no extension added).
void TestSchema::foreignDatabaseRefused()
{
    // The per-test database closes before another is opened.
    m_db.reset();
    test::EmptyDatabase foreign;
    Db::open(foreign.target());
    // A table that no step creates, holding one row.
    Db::run(QStringLiteral("create table 客户 (名称 text)"));
    Db::run(QStringLiteral("insert into 客户 (名称) values ('张三')"));
    try {
        migrate();
        QFAIL("another program's database was taken over");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("不是本程序的数据库")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(Db::description()), qPrintable(e.message()));
    }
    // After the refusal the only table is still the one made here. No schema_version or other
    // table was created.
    QCOMPARE(Db::tableNames(), QStringList{QStringLiteral("客户")});
    // On PostgreSQL, also checks that the citext extension was not installed.
    if (Db::dialect().isPostgres())
        QCOMPARE(Sql(QStringLiteral("select count(*) from pg_extension where extname = 'citext'")).scalar().toInt(), 0);
    // Closed by hand, since m_db no longer owns this connection.
    Db::close();
}

// A database of the first release takes units of ten characters once it
// is brought up to date, and a program that knows only the first release
// refuses it rather than cut such units to two characters.
void TestSchema::unitsWidenedByStepTwo()
{
    m_db.reset();
    test::EmptyDatabase old;
    Db::open(old.target());
    // A step list holding only the first step, as a program of the first release would have.
    const QList<Migration> firstRelease = {schemaMigrations().first()};
    migrate(firstRelease);
    QCOMPARE(schemaVersion(), 1);
    // A one-character unit written while the database is at version 1.
    Sql(QStringLiteral("insert into goodsdw (单位) values ('张')")).exec();

    // Runs all remaining steps on top of version 1.
    migrate();
    QVERIFY(schemaVersion() >= 2);
    QCOMPARE(Sql(QStringLiteral("select 单位 from goodsdw")).scalar().toString(), QStringLiteral("张"));
    // The 单位 column in each of these three tables now reports width 10.
    for (const char *table : {"goods", "goodsdw", "purplan"})
        QCOMPARE(schema::columnWidth(QString::fromLatin1(table), QStringLiteral("单位")), 10);
    // The database is now above version 1, so a step list ending at 1 is refused, as in
    // newerDatabaseRefused.
    QVERIFY_THROWS_EXCEPTION(DbError, migrate(firstRelease));
    Db::close();
}

// Two confirmed work orders never share a number; a new one starts at
// version 0 for its receipts.
void TestSchema::workOrderNumbersUnique()
{
    Sql(QStringLiteral("insert into ywdM (业务单号) values ('2026031500001')")).exec();
    // 版本 defaults to 0 when the insert does not name it.
    QCOMPARE(Sql(QStringLiteral("select 版本 from ywdM")).scalar().toInt(), 0);
    // A second row with the same 业务单号 is rejected by the database.
    QVERIFY_THROWS_EXCEPTION(DbError, Sql(QStringLiteral("insert into ywdM (业务单号) values ('2026031500001')")).exec());
    Sql(QStringLiteral("insert into ywdM (业务单号) values ('2026031500002')")).exec();
    // The rejected row left nothing behind: only the two distinct numbers are stored.
    QCOMPARE(Sql(QStringLiteral("select count(*) from ywdM")).scalar().toInt(), 2);
}

// The list the start-up check holds every database to is the schema the
// steps build: a table a new step adds goes into schema::addedTables().
void TestSchema::schemaListsEveryTable()
{
    QStringList built;
    // Tables whose names start with goods_fts are left out, since schema::allTableNames() does not
    // list them.
    for (const QString &t : Db::tableNames()) {
        // SQLite's material lookup index and its own tables.
        if (!t.startsWith(QStringLiteral("goods_fts"), Qt::CaseInsensitive))
            built << t.toLower();
    }
    QStringList listed;
    for (const QString &t : schema::allTableNames())
        listed << t.toLower();
    // Both lists are lowered and sorted, so neither case nor order counts.
    built.sort();
    listed.sort();
    QCOMPARE(built, listed);
    const auto lower = [](const QStringList &names) { return names.join(QLatin1Char(' ')).toLower(); };
    // Columns of the added tables are checked the same way as in everyTableHasItsColumns.
    for (const schema::Table &t : schema::addedTables())
        QCOMPARE(lower(columnsOf(t.name)), lower(QStringList{QStringLiteral("id")} + schema::columnNames(t.name)));
}

// A database of our version (or an older one) that lacks a table or a
// column the program reads is refused before anything is written to it,
// naming the database, what it lacks and what to do.
void TestSchema::incompleteDatabaseRefused_data()
{
    // The statements break the database before migrate() runs. A version above 0 is written into
    // schema_version, and "says" is the table or table.column the message must name.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("version"); // 0: as it is
    QTest::addColumn<QString>("says");
    QTest::newRow("materials table") << QStringList{"drop table goods"} << 0 << "goods";
    QTest::newRow("stock log") << QStringList{"drop table stocklog"} << 0 << "stocklog";
    QTest::newRow("a column") << QStringList{"alter table purD drop column 单据编号"} << 0 << "purD.单据编号";
    // owner in pur is a column that a later step adds.
    QTest::newRow("an added column") << QStringList{"alter table pur drop column owner"} << 0 << "pur.owner";
    // The same missing table at version 3, an older database, must be refused too.
    QTest::newRow("older, materials table") << QStringList{"drop table goods"} << 3 << "goods";
}

void TestSchema::incompleteDatabaseRefused()
{
    QFETCH(QStringList, statements);
    QFETCH(int, version);
    QFETCH(QString, says);
    // On SQLite the indexes over the two dropped columns must go first, or dropping the columns
    // would fail.
    if (!Db::dialect().isPostgres()) {
        // SQLite keeps an indexed column.
        for (const char *index : {"ix_purD_单据编号", "ix_pur_owner"})
            Db::run(QStringLiteral("drop index %1").arg(QString::fromUtf8(index)));
    }
    for (const QString &statement : statements)
        Db::run(statement);
    if (version > 0)
        Sql(QStringLiteral("update schema_version set version = :v")).bind("v", version).exec();
    // Read after the statements and the version change, so the refusal must not alter what the
    // test set up.
    const int before = schemaVersion();
    try {
        migrate();
        QFAIL("an incomplete database was taken");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(Db::description()), qPrintable(e.message()));
        // The missing name follows the fixed text directly, e.g. "…列：purD.单据编号".
        QVERIFY2(e.message().contains(QStringLiteral("缺少本程序的数据表或列：") + says), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("备份")), qPrintable(e.message()));
    }
    // The refusal came before any step ran.
    QCOMPARE(schemaVersion(), before);
}

// Runs without creating a GUI application.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
