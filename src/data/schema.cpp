/*
 * Describes the first release's tables and indexes as data and turns them into create statements
 * for a Dialect. Small column helpers fix each column's type, width and default; kinds() lists six
 * document kinds, each of which yields its lines, header, detail, held and, for four of them,
 * repayment tables, with columns chosen by kind. tables() and indexes() are built once into
 * function-local statics. The lookups (findTable, columnNames, columnWidth, allTableNames) read
 * them together with addedTables and addedColumns, which hold what later schema steps add.
 * createStatements emits the dialect's preamble, the tables, the indexes and finally the initial
 * rows of the one-row tables.
 */
#include "data/schema.h"

namespace mz::schema {

namespace {

using T = ColumnType;

// Only text columns carry a width; every other helper passes 0.
Column text(const QString &name, int width = 0) { return {name, T::Text, width, {}}; }
Column dbl(const QString &name) { return {name, T::Double, 0, {}}; }
Column lng(const QString &name) { return {name, T::Long, 0, {}}; }
Column num(const QString &name) { return {name, T::Number, 0, {}}; }
// `zero` is a Number column defaulting to 0; `yesNo` below defaults to "false", which literal()
// turns into the dialect's boolean literal.
Column zero(const QString &name) { return {name, T::Number, 0, QStringLiteral("0")}; }
Column cur(const QString &name) { return {name, T::Currency, 0, {}}; }
Column dec(const QString &name) { return {name, T::Decimal, 0, {}}; }
Column date(const QString &name) { return {name, T::Date, 0, {}}; }
Column time(const QString &name) { return {name, T::Time, 0, {}}; }
Column dateTime(const QString &name) { return {name, T::DateTime, 0, {}}; }
Column yesNo(const QString &name) { return {name, T::Bool, 0, QStringLiteral("false")}; }
Column autoNumber(const QString &name) { return {name, T::AutoNumber, 0, {}}; }
Column picture(const QString &name) { return {name, T::Picture, 0, {}}; }

// Widths follow the column order; for example cust passes 8 for 编号 and gys 50.
QList<Column> partyColumns(int code, int name, int phone, int fax, int address, int post,
                           int contact, int bank, int account, int remarks)
{
    return {text(QStringLiteral("编号"), code),     text(QStringLiteral("名称"), name),
            text(QStringLiteral("电话"), phone),    text(QStringLiteral("传真"), fax),
            text(QStringLiteral("地址"), address),  text(QStringLiteral("邮编"), post),
            text(QStringLiteral("联系人"), contact), text(QStringLiteral("开户银行"), bank),
            text(QStringLiteral("帐号"), account),  text(QStringLiteral("备注"), remarks)};
}

enum class Kind { Purchase, PurchaseReturn, Issue, ReworkReturn, Transfer, Scrap };

// The table names of one kind; `repayment` is empty for Transfer and Scrap, which then get neither
// a repayment table nor its index.
struct KindTables {
    Kind kind;
    QString lines, header, detail, held, repayment;
};

const QList<KindTables> &kinds()
{
    // Built once on first call; this order fixes the order of the kinds' tables in tables() and of
    // workingLineTables().
    static const QList<KindTables> k = {
        {Kind::Purchase, "pur", "purM", "purD", "purgd", "purhk"},
        {Kind::PurchaseReturn, "purth", "purthM", "purthD", "purthgd", "purthhk"},
        {Kind::Issue, "sale", "saleM", "saleD", "salegd", "salehk"},
        {Kind::ReworkReturn, "saleth", "salethM", "salethD", "salethgd", "salethhk"},
        {Kind::Transfer, "move", "moveM", "moveD", "movegd", ""},
        {Kind::Scrap, "bad", "badM", "badD", "badgd", ""},
    };
    return k;
}

// The columns of a kind's document lines (working, detail and held tables).
QList<Column> lineColumns(Kind kind)
{
    // Worked counts: a Purchase line has 13 columns (six item columns, 进价, four more, 供应商, 仓库名称);
    // an Issue line has 15 (售价, 供应商, 客户, 仓库名称, 成本); a Transfer line has 13, with the two warehouse
    // columns in place of 仓库名称.
    const bool sold = kind == Kind::Issue || kind == Kind::ReworkReturn;
    QList<Column> c = {text("编号", 50), text("名称", 50), text("型号", 50), text("规格", 50),
                       dbl("数量"),      text("单位", 10)};
    c << dbl(sold ? "售价" : "进价");
    c << dbl("金额") << dbl("折扣") << text("单据编号", 50) << text("备注", 100);
    // Issue lines carry both 供应商 and 客户, ReworkReturn lines only 客户.
    if (kind == Kind::Purchase || kind == Kind::PurchaseReturn || kind == Kind::Issue)
        c << text("供应商", 50);
    if (sold)
        c << text("客户", 50);
    if (kind == Kind::Transfer)
        c << text("调出仓库", 50) << text("调入仓库", 50);
    else
        c << text("仓库名称", 50);
    if (sold)
        c << dbl("成本");
    return c;
}

QList<Column> headerColumns(Kind kind)
{
    // Headers differ more than lines: Transfer and Scrap headers still get 供应商, only Issue has
    // 客户编号 and 业务员, and only ReworkReturn has 业务单号.
    const bool purchase = kind == Kind::Purchase || kind == Kind::PurchaseReturn;
    const bool sold = kind == Kind::Issue || kind == Kind::ReworkReturn;
    QList<Column> c = {text("单据编号", 50), date("日期"), time("时间"), text("工号", 50)};
    if (sold)
        c << text("制作人", 50);
    if (purchase || kind == Kind::Transfer || kind == Kind::Scrap)
        c << text("供应商", 100);
    if (sold)
        c << text("客户", 100);
    if (kind == Kind::Issue)
        c << text("客户编号", 50);
    if (kind == Kind::ReworkReturn)
        c << text("业务单号", 50);
    if (kind == Kind::Issue)
        c << text("业务员", 50);
    if (kind != Kind::Transfer)
        c << text("仓库名称", 50);
    else
        c << text("调出仓库", 50) << text("调入仓库", 50);
    c << num("合计数量") << num("单据金额");
    if (sold)
        c << num("合计成本");
    // 折后金额 defaults to 0 for every kind; the debt and repayment amounts exist only for purchase
    // and sold kinds.
    c << zero("折后金额");
    if (purchase || sold)
        c << zero("欠款金额") << zero("还款金额");
    if (kind == Kind::Issue)
        c << zero("来款金额") << zero("找回金额") << text("是否返工", 50);
    return c;
}

QList<Column> repaymentColumns(Kind kind)
{
    const bool purchase = kind == Kind::Purchase || kind == Kind::PurchaseReturn;
    // Here the date and time are text columns of widths 10 and 8, not the Date and Time types used
    // in the headers.
    return {text("单据编号", 50), num("还款金额"), text("工号", 50), text("日期", 10),
            text("时间", 8), text(purchase ? "供应商" : "客户", 100)};
}

// `confirmed` builds ywdM: its 日期 is text of width 50 instead of DateTime, and four commission and
// status columns follow at the end. The loop adds three groups of eight columns with suffixes 1 to
// 3, from 项目名称1 to 金额3.
QList<Column> workOrderColumns(bool confirmed)
{
    QList<Column> c;
    c << (confirmed ? text("日期", 50) : dateTime("日期"));
    c << text("业务单号", 50) << text("接单员", 50) << text("客户名称", 50) << text("客户电话", 50);
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        c << text("项目名称" + n, 50) << text("内容" + n, 50) << text("规格" + n, 50)
          << text("要求" + n, 50) << lng("数量" + n) << text("单位" + n, 50) << dbl("单价" + n)
          << cur("金额" + n);
    }
    c << picture("附图") << text("经手人", 50) << text("制作人", 50) << text("客户确认", 50)
      << cur("制作金额") << cur("收款金额") << cur("欠款") << cur("定金") << text("中文日期", 50)
      << text("备注", 200) << dbl("接单比例") << dbl("制作比例");
    if (confirmed)
        c << dbl("接单提成") << dbl("制作提成") << text("是否制作", 50) << text("是否开发票", 50);
    return c;
}

// zcdj and zcdjM share these columns; all text columns here have no width.
QList<Column> expenseColumns()
{
    return {text("日期"), text("供应商"), text("支出项目"), num("支出金额"),
            text("支出帐户"), text("支出人"), text("备注")};
}

QList<Table> buildTables()
{
    QList<Table> t;
    t << Table{"goods",
               {text("编号", 18), text("名称", 20), dbl("仓库数量"), text("型号", 12),
                text("规格", 12), text("分类", 12), text("单位", 10), dbl("进价"), dbl("售价"),
                dbl("会员价"), dbl("批发价"), lng("库存上限"), lng("库存下限"), text("厂家", 20),
                text("拼音码", 13), text("五笔码", 13), text("备注", 20), text("其它1", 16),
                text("其它2", 16), text("其它3", 12), text("供应商", 100), lng("计划数量"),
                dbl("金额"), text("日期", 50), text("仓库名称", 50), text("商品编码", 50),
                text("盘点数量", 50), text("产地", 50)}};
    t << Table{"goodslb", {autoNumber("编号"), text("分类", 12)}};
    t << Table{"goodsdw", {autoNumber("编号"), text("单位", 10)}};
    t << Table{"whouse",
               {text("仓库编号", 50), text("仓库名称", 20), text("负责人", 8), text("地点", 38)}};
    t << Table{"cust", partyColumns(8, 20, 13, 13, 20, 6, 8, 20, 30, 20)};
    t << Table{"gys", partyColumns(50, 100, 50, 50, 100, 50, 50, 100, 100, 100)};
    t << Table{"staff",
               {text("编号", 8), text("姓名", 8), text("性别", 2), text("部门", 8), text("职务", 8),
                text("身份证号", 19), text("电话", 13), text("住址", 20), text("入职日期", 10),
                text("备注", 20), dbl("接单比例"), dbl("制作比例")}};
    t << Table{"member",
               {text("会员卡号", 18), text("姓名", 8), dec("累计金额"), dec("已用积分"),
                text("性别", 2), text("生日", 12), text("身份证号", 18), text("电话", 15),
                text("地址", 38), text("邮编", 6), text("备注", 20), dec("折扣"), dec("换算金额")}};
    t << Table{"mbcount", {num("换算金额")}};

    // usertable gets five text columns, then one Bool column per permission in permissionColumns()
    // order, each defaulting to false.
    QList<Column> users = {text("工号"), text("姓名"), text("密码"), text("职务"), text("锁定时间")};
    for (const QString &p : permissionColumns())
        users << yesNo(p);
    t << Table{"usertable", users};
    t << Table{"SysSet",
               {text("公司名称"), text("地址"), text("电话"), text("传真"), text("备注"),
                text("POS说明"), text("单据说明"), text("使用价格"), yesNo("过帐并打印"),
                yesNo("钱箱"), yesNo("客显"), text("COM")}};
    t << Table{"djno",
               {text("进货日期"), lng("进货编号"), text("进退日期"), lng("进退编号"),
                text("销售日期"), lng("销售编号"), text("调拨日期"), lng("调拨编号"),
                text("报废日期"), lng("报废编号"), text("业务单日期"), lng("业务单号")}};
    t << Table{"logintime", {text("工号"), text("姓名"), dateTime("登录时间")}};
    t << Table{"bktime", {text("bk_time"), text("bk_path")}};

    // Each kind adds four or five tables, 28 in all. Lines and detail share columns, and held
    // copies them before appending 日期, so `lines` itself is unchanged.
    for (const KindTables &k : kinds()) {
        const QList<Column> lines = lineColumns(k.kind);
        t << Table{k.lines, lines};
        t << Table{k.header, headerColumns(k.kind)};
        t << Table{k.detail, lines};
        t << Table{k.held, QList<Column>(lines) << date("日期")};
        if (!k.repayment.isEmpty())
            t << Table{k.repayment, repaymentColumns(k.kind)};
    }

    t << Table{"ywd", workOrderColumns(false)};
    t << Table{"ywdM", workOrderColumns(true)};
    t << Table{"zcdj", expenseColumns()};
    t << Table{"zcdjM", expenseColumns()};
    t << Table{"purplan",
               {text("编号", 18), text("名称", 20), dbl("仓库数量"), lng("计划数量"),
                text("型号", 12), text("规格", 12), text("分类", 12), dbl("进价"), dbl("金额"),
                text("单位", 10), text("供应商", 100), text("厂家", 20), text("日期")}};

    t << Table{"dtemp", {text("日期")}};
    t << Table{"xstemp", {text("日期"), num("销售数量"), num("销售利润")}};
    t << Table{"thtemp", {text("日期"), num("退货数量"), num("退货利润")}};
    t << Table{"pnotemp", {text("编号")}};
    // The five per-item temporary tables share one column list.
    for (const char *name : {"xsptemp", "salethtemp", "jsptemp", "purthtemp", "badtemp"})
        t << Table{name, {text("编号"), num("数量"), num("金额")}};
    return t;
}

QList<Index> buildIndexes()
{
    // Every index here covers a single column.
    QList<Index> i = {{"goods", {"编号"}},      {"goods", {"商品编码"}}, {"goods", {"名称"}},
                      {"cust", {"编号"}},       {"cust", {"名称"}},      {"gys", {"编号"}},
                      {"gys", {"名称"}},        {"staff", {"编号"}},     {"member", {"会员卡号"}},
                      {"usertable", {"工号"}},  {"logintime", {"登录时间"}},
                      {"ywdM", {"业务单号"}},   {"ywdM", {"日期"}},      {"ywdM", {"客户名称"}},
                      {"zcdjM", {"日期"}},      {"purplan", {"日期"}}};
    // Each kind indexes its header, detail and held tables, plus its repayment table when it has
    // one.
    for (const KindTables &k : kinds()) {
        i << Index{k.header, {"单据编号"}} << Index{k.header, {"日期"}}
          << Index{k.detail, {"单据编号"}} << Index{k.detail, {"编号"}}
          << Index{k.held, {"日期"}};
        if (!k.repayment.isEmpty())
            i << Index{k.repayment, {"单据编号"}};
    }
    i << Index{"saleM", {"客户编号"}} << Index{"salethM", {"业务单号"}};
    return i;
}

// Only the defaults "false" and "true" are translated; any other default, such as "0", is passed
// on as written.
QString literal(const Dialect &dialect, const QString &value)
{
    if (value == QLatin1String("false"))
        return dialect.boolLiteral(false);
    if (value == QLatin1String("true"))
        return dialect.boolLiteral(true);
    return value;
}

} // namespace

const QStringList &permissionColumns()
{
    // The order also fixes the order of usertable's permission columns.
    static const QStringList p = {"业务管理", "商品销售",   "销售记录", "销售退货",
                                  "销售退货记录", "商品采购", "采购记录", "采购退货",
                                  "采购退货记录", "商品调拨", "调拨记录", "商品报废",
                                  "报废记录", "库存盘点",   "进货计划", "统计报表",
                                  "基础信息", "系统设置",   "会员资料"};
    return p;
}

const QStringList &workingLineTables()
{
    // The lambda runs once; the names follow kinds() order: pur, purth, sale, saleth, move, bad.
    static const QStringList names = [] {
        QStringList n;
        for (const KindTables &k : kinds())
            n << k.lines;
        return n;
    }();
    return names;
}

const QList<Table> &tables()
{
    static const QList<Table> t = buildTables();
    return t;
}

const QList<Index> &indexes()
{
    static const QList<Index> i = buildIndexes();
    return i;
}

// A case-insensitive linear search over the first release's tables only, so stocklog and ywsk give
// nullptr. The pointer stays valid for the program's life because the list is static.
const Table *findTable(const QString &name)
{
    for (const Table &t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const QList<Table> &addedColumns()
{
    // Steps are listed in order, so columnNames appends owner to each line table before step 4's
    // columns; ywd and zcdj gain owner only in step 4.
    static const QList<Table> added = [] {
        QList<Table> a;
        // Step 3: the workstation of each document line.
        for (const QString &table : workingLineTables())
            a << Table{table, {text("owner")}};
        // Step 4: the workstation of the work order being entered and of
        // the expense lines, and the version of a confirmed work order.
        a << Table{"ywd", {text("owner")}} << Table{"zcdj", {text("owner")}}
          << Table{"ywdM", {lng("版本")}};
        return a;
    }();
    return added;
}

const QList<Table> &addedTables()
{
    static const QList<Table> added = {
        // Step 3: every change of a material's stock, with its cause.
        Table{"stocklog",
              {text("编号"), dbl("变动数量"), dbl("结存数量"), text("来源"), text("单据编号"), text("工号"),
               text("日期"), text("时间")}},
        // Step 4: every receipt against a work order.
        Table{"ywsk",
              {text("业务单号"), cur("原收款金额"), cur("收款金额"), cur("欠款"), text("是否开发票"),
               text("工号"), text("日期"), text("时间")}},
    };
    return added;
}

// Names come out as written: first-release tables in creation order, then the added tables, then
// schema_version.
QStringList allTableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << t.name;
    for (const Table &t : addedTables())
        names << t.name;
    names << QStringLiteral("schema_version");
    return names;
}

// The columns come in the latest version's order: first-release columns, then those of a table a
// later step created, then columns later steps added. For example sale gives its 15 columns and
// then owner; an unknown name gives an empty list.
QStringList columnNames(const QString &table)
{
    QStringList names;
    if (const Table *t = findTable(table))
        for (const Column &c : t->columns)
            names << c.name;
    for (const Table &t : addedTables())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            for (const Column &c : t.columns)
                names << c.name;
    for (const Table &t : addedColumns())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            for (const Column &c : t.columns)
                names << c.name;
    return names;
}

// Only first-release tables and columns are searched, so owner, 版本 and every column of stocklog or
// ywsk give -1.
int columnWidth(const QString &table, const QString &column)
{
    const Table *t = findTable(table);
    if (!t)
        return -1;
    for (const Column &c : t->columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type == ColumnType::Text ? c.width : 0;
    }
    return -1;
}

QStringList createStatements(const Dialect &dialect)
{
    QStringList s = dialect.schemaPreamble();
    for (const Table &t : tables()) {
        // The surrogate key comes first; each column is "name type", plus " default literal" when
        // it has one, so 折后金额 becomes its Number type followed by "default 0".
        QStringList cols = {dialect.surrogateKey()};
        for (const Column &c : t.columns) {
            QString decl = c.name + QLatin1Char(' ') + dialect.columnType(c.type);
            if (!c.defaultValue.isEmpty())
                decl += QStringLiteral(" default ") + literal(dialect, c.defaultValue);
            cols << decl;
        }
        s << QStringLiteral("create table %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
    }
    for (const Index &i : indexes()) {
        // The index name joins the table and its columns with underscores, for example
        // ix_purM_单据编号.
        s << QStringLiteral("create index ix_%1_%2 on %1 (%3)")
                 .arg(i.table, i.columns.join(QLatin1Char('_')),
                      i.columns.join(QStringLiteral(", ")));
    }
    // The one-row tables. The counter dates are empty, so the first
    // document of each kind starts its day at 1.
    s << QStringLiteral("insert into djno (进货日期, 进货编号, 进退日期, 进退编号, 销售日期, "
                        "销售编号, 调拨日期, 调拨编号, 报废日期, 报废编号, 业务单日期, 业务单号) "
                        "values ('', 1, '', 1, '', 1, '', 1, '', 1, '', 1)");
    // The Bool settings columns are left to their false defaults; 使用价格 starts as 零售价.
    s << QStringLiteral("insert into SysSet (公司名称, 地址, 电话, 传真, 备注, POS说明, "
                        "单据说明, 使用价格, COM) values ('', '', '', '', '', '', '', '零售价', "
                        "'COM1')");
    s << QStringLiteral("insert into mbcount (换算金额) values (1)");
    return s;
}

} // namespace mz::schema
