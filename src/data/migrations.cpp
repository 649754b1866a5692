#include "data/migrations.h"

#include "data/applog.h"
#include "data/database.h"
#include "data/error.h"
#include "data/integrity.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <algorithm>
#include <optional>

namespace mz {

namespace {

void createFirstRelease()
{
    for (const QString &statement : schema::createStatements(Db::dialect()))
        Db::run(statement);
}

bool hasVersionTable()
{
    return Db::tableNames().contains(QStringLiteral("schema_version"), Qt::CaseInsensitive);
}

bool hasTables() { return !Db::tableNames().isEmpty(); }

// Refuses, before anything is written, a database this program must not
// touch: one holding tables of another program, or one a newer program has
// changed in ways this one does not know.
void checkOwnDatabase(int latest)
{
    if (!hasVersionTable()) {
        if (hasTables()) {
            throw DbError(QStringLiteral("%1 不是本程序的数据库（其中已有别的表），程序不会改动它。")
                              .arg(Db::description()));
        }
        return;
    }
    const int current = schemaVersion();
    if (current > latest) {
        throw DbError(QStringLiteral("%1 的版本 %2 高于本程序支持的版本 %3，请使用新版程序打开。")
                          .arg(Db::description())
                          .arg(current)
                          .arg(latest));
    }
    // Every version has the first release's tables, and one up to date
    // every table and column of the latest: a database without them is
    // damaged or was changed by hand (and the steps would fail on it
    // half-way). Refused before the journal mode is set, which writes.
    if (current >= 1)
        integrity::requireSchema(current < schemaMigrations().last().version);
}

void ensureVersionTable()
{
    if (hasVersionTable())
        return;
    Transaction t;
    Db::run(QStringLiteral("create table schema_version (%1, version integer not null)")
                .arg(Db::dialect().surrogateKey()));
    Db::run(QStringLiteral("insert into schema_version (version) values (0)"));
    t.commit();
}

// Units of up to ten characters ("平方米") for materials, the unit list
// and the purchase plan, as the document lines have always taken. Text
// widths are kept by the boxes that edit them (schema::columnWidth), not
// by the database, so no table changes: the step's number is what tells a
// program that knows only the first release, whose boxes and prints take
// two characters, that this database is newer than it.
void widerUnits() {}

// The document line tables, the posted headers, the stock movement log
// and the material lookup index.
//
// Working lines get the workstation that entered them, so copies of the
// program entering documents at once never see or clear each other's
// lines. Posted numbers are unique per header table (a rework return
// carries the number of the one production issue it reworks, and an issue
// is reworked once). Material codes are stored trimmed, so stock updates
// compare the indexed column itself.
void documentsAndStockLog()
{
    const Dialect &d = Db::dialect();
    for (const QString &table : schema::workingLineTables()) {
        Db::run(QStringLiteral("alter table %1 add column owner %2 default ''")
                    .arg(table, d.columnType(ColumnType::Text)));
        Db::run(QStringLiteral("create index ix_%1_owner on %1 (owner, 编号)").arg(table));
    }
    for (const char *header : {"purM", "purthM", "saleM", "salethM", "moveM", "badM"}) {
        const QString table = QString::fromLatin1(header);
        Db::run(QStringLiteral("drop index ix_%1_单据编号").arg(table));
        Db::run(QStringLiteral("create unique index ux_%1_单据编号 on %1 (单据编号)").arg(table));
    }
    Db::run(QStringLiteral("create table stocklog (%1, 编号 %2, 变动数量 %3, 结存数量 %3, "
                           "来源 %2, 单据编号 %2, 工号 %2, 日期 %2, 时间 %2)")
                .arg(d.surrogateKey(), d.columnType(ColumnType::Text),
                     d.columnType(ColumnType::Double)));
    Db::run(QStringLiteral("create index ix_stocklog_编号 on stocklog (编号)"));
    Db::run(QStringLiteral("create index ix_stocklog_日期 on stocklog (日期)"));
    Db::run(QStringLiteral("update goods set 编号 = trim(编号) where 编号 <> trim(编号)"));
    for (const QString &statement : d.createSubstringIndex(
             QStringLiteral("goods"),
             {QStringLiteral("编号"), QStringLiteral("商品编码"), QStringLiteral("名称"),
              QStringLiteral("拼音码"), QStringLiteral("五笔码")}))
        Db::run(statement);
}

// The work order being entered and the expense lines not yet posted belong
// to their workstation, as the document lines do. A confirmed work order's
// number is unique; a receipt writes the order with its version, so it can
// tell that another workstation changed the order since it was loaded; and
// every receipt is kept in a history of its own (ywsk).
void workOrdersAndReceipts()
{
    const Dialect &d = Db::dialect();
    const QString text = d.columnType(ColumnType::Text);
    for (const char *name : {"ywd", "zcdj"}) {
        const QString table = QString::fromLatin1(name);
        Db::run(QStringLiteral("alter table %1 add column owner %2 default ''").arg(table, text));
        Db::run(QStringLiteral("create index ix_%1_owner on %1 (owner)").arg(table));
    }
    Db::run(QStringLiteral("alter table ywdM add column 版本 %1 default 0")
                .arg(d.columnType(ColumnType::Long)));
    Db::run(QStringLiteral("update ywdM set 版本 = 0"));
    Db::run(QStringLiteral("drop index ix_ywdM_业务单号"));
    Db::run(QStringLiteral("create unique index ux_ywdM_业务单号 on ywdM (业务单号)"));
    Db::run(QStringLiteral("create table ywsk (%1, 业务单号 %2, 原收款金额 %3, 收款金额 %3, 欠款 %3, "
                           "是否开发票 %2, 工号 %2, 日期 %2, 时间 %2)")
                .arg(d.surrogateKey(), text, d.columnType(ColumnType::Currency)));
    Db::run(QStringLiteral("create index ix_ywsk_业务单号 on ywsk (业务单号)"));
}

// The material screen's search looks in 型号, 规格, 分类 and 厂家 as well as in
// the five columns of the lookup index: on a server, one column without an
// index of its own has every search read every material.
void materialSearchIndex()
{
    for (const QString &statement : Db::dialect().createSearchIndex(
             QStringLiteral("goods"),
             {QStringLiteral("型号"), QStringLiteral("规格"), QStringLiteral("分类"), QStringLiteral("厂家")}))
        Db::run(statement);
}

// Numbering finds the day's highest number by a few index lookups: the
// numbers of one day and one length are a range of an index on (length,
// number), whose top is the highest. (The unique index alone cannot serve
// it: 99999 sorts above 100000 as text, and on the server a prefix search
// on case-insensitive text reads the whole table.) One index for each table
// whose numbers a series must stay above: the posted and held documents of
// each numbered kind, and the confirmed work orders.
void numberingIndexes()
{
    for (const char *name : {"purM", "purgd", "purthM", "purthgd", "saleM", "salegd", "moveM", "movegd", "badM",
                             "badgd"}) {
        const QString table = QString::fromLatin1(name);
        Db::run(QStringLiteral("create index ix_%1_number_digits on %1 ((length(单据编号)), 单据编号)").arg(table));
    }
    Db::run(QStringLiteral("create index ix_ywdM_number_digits on ywdM ((length(业务单号)), 业务单号)"));
}

} // namespace

const QList<Migration> &schemaMigrations()
{
    static const QList<Migration> steps = {
        {1, QStringLiteral("first release"), createFirstRelease},
        {2, QStringLiteral("units of up to ten characters"), widerUnits},
        {3, QStringLiteral("document lines per workstation, unique document numbers, stock log, "
                           "material lookup index"),
         documentsAndStockLog},
        {4, QStringLiteral("work orders and expenses per workstation, unique work-order numbers, "
                           "receipt history"),
         workOrdersAndReceipts},
        {5, QStringLiteral("material search index over every column the screen searches"), materialSearchIndex},
        {6, QStringLiteral("document and work-order numbers indexed by length, for the day's highest number"),
         numberingIndexes},
    };
    return steps;
}

int schemaVersion()
{
    if (!hasVersionTable())
        return 0;
    return Sql(QStringLiteral("select max(version) from schema_version")).scalar().toInt();
}

void migrate(const QList<Migration> &steps)
{
    QList<Migration> ordered = steps;
    std::sort(ordered.begin(), ordered.end(),
              [](const Migration &a, const Migration &b) { return a.version < b.version; });
    const int latest = ordered.isEmpty() ? 0 : ordered.last().version;
    checkOwnDatabase(latest);
    Db::prepareForWriting();
    try {
        // An empty database gets the whole schema or nothing: a server
        // user who may create tables but not the text type they need
        // leaves no version table behind to mistake for a started schema.
        // An existing one keeps every step that went through.
        std::optional<Transaction> creating;
        if (!hasVersionTable())
            creating.emplace();
        ensureVersionTable();
        const int current = schemaVersion();
        for (const Migration &step : ordered) {
            if (step.version <= current)
                continue;
            Transaction t;
            step.apply();
            Sql(QStringLiteral("update schema_version set version = :v")).bind("v", step.version).exec();
            t.commit();
        }
        if (creating)
            creating->commit();
        // Brought up to date: every table and column the program reads is
        // there.
        if (schemaVersion() >= schemaMigrations().last().version)
            integrity::requireSchema(false);
    } catch (const DbError &e) {
        if (e.fault() != DbFault::Denied)
            throw;
        applog::write(QStringLiteral("%1: %2 (%3)").arg(Db::description(), e.message(), e.statement()));
        throw DbError(QStringLiteral("无法在%1中建立或升级本程序的数据表：数据库用户没有建立数据表的权限。"
                                     "请用这个数据库的所有者运行一次 mozhou --init，或请服务器的管理员授予权限。")
                          .arg(Db::description()),
                      e.statement(), e.fault());
    }
}

} // namespace mz
