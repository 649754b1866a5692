/*
 * Fills the program's open database with a made-up shop, driven by a seed. It writes the reference
 * lists first, then walks the days one by one, producing documents, work orders, receipts,
 * expenses and logins. After that it writes the materials with the stock that history left them, a
 * few unposted working lines and the number counters. Every row goes through one BulkRows per
 * table, created on first use and flushed at the end of Generator::run, all inside one
 * transaction, with the tables' indexes dropped before the load and rebuilt after it. Stock,
 * per-day sequences, recent orders and issues, and receipts still to come live in Generator's
 * members while the days are walked in order, so each step depends on the ones before it. The same
 * seed and Size draw the same random numbers in the same order.
 */
#include "support/shopgen.h"

#include "data/database.h"
#include "data/error.h"
#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "documents/kinds.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "session/passwords.h"
#include "session/workstation.h"
#include "support/bulkrows.h"
#include "workorders/workorder.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#ifndef MZ_SHOPGEN_SOURCES
// fingerprint hashes this text first; when the build does not define it, every build hashes the
// same fallback, and only the rules and sizes tell fingerprints apart.
#define MZ_SHOPGEN_SOURCES "unknown"
#endif

namespace mz::shopgen {

namespace {

using documents::Kind;

// Rows per kind, in the order of documents::Kind.
constexpr std::array<double, 6> kKindShare = {0.30, 0.05, 0.45, 0.03, 0.07, 0.10};

// Forty base names. materials() adds a random colour from kColours, and past 40 × 10 = 400
// materials it adds a number as well.
const QStringList kMaterialNames = {
    "亚克力板", "不锈钢字", "LED模组", "喷绘布", "铝塑板", "PVC发泡板", "灯箱布", "钛金字", "写真纸",
    "车贴", "背胶", "KT板", "雪弗板", "镀锌管", "角铁", "方管", "LED灯条", "开关电源", "防水胶", "玻璃胶",
    "铆钉", "螺丝", "双面胶", "UV墨水", "溶剂墨水", "反光膜", "磨砂贴", "单透贴", "铝型材", "吸塑字",
    "发光字", "水晶字", "树脂字", "霓虹灯管", "电线", "油漆", "喷漆", "焊条", "铁皮", "扣板"};
const QStringList kColours = {"白色", "黑色", "红色", "蓝色", "透明", "银色", "金色", "黄色", "绿色", "灰色"};
const QStringList kModels = {"1mm", "2mm", "3mm", "5mm", "8mm", "10mm", "12V", "24V", "A级", "B级", "普通", "加厚"};
const QStringList kSpecs = {"1220*2440", "1000*2000", "1.6m宽", "3.2m宽", "50m/卷", "6m/根", "300ml",
                            "5kg/桶", "100个/盒", "20*20", "40*40", "φ16"};
// Twelve categories. lists() takes them in order, and numbered() adds a counter once more
// categories are asked for.
const QStringList kCategories = {"板材", "字材", "灯具", "电源", "耗材", "型材", "五金", "油漆", "胶类",
                                 "膜类", "布类", "工具"};
// Twenty units. materials() draws only from the first twenty entries of m_units, and those are
// these names unchanged.
const QStringList kUnits = {"张", "块", "米", "平方米", "个", "卷", "桶", "支", "套", "箱",
                            "盒", "条", "根", "包", "瓶", "公斤", "片", "副", "台", "件"};
// Twenty places. They cycle fastest in customer and supplier names and are picked at random for
// addresses, makers and origins.
const QStringList kPlaces = {"华联", "东方", "新世纪", "金源", "万达", "福满多", "鸿运", "永辉", "大唐", "盛世",
                             "天和", "恒通", "宏达", "嘉禾", "四季", "阳光", "百佳", "佳乐", "乐家", "龙腾"};
const QStringList kBusinesses = {"超市", "酒店", "餐厅", "药房", "中学", "幼儿园", "美发店", "服装店",
                                 "汽车行", "家具城", "茶楼", "火锅店", "诊所", "物业", "商场", "网吧"};
const QStringList kTrades = {"建材", "广告材料", "灯饰", "五金", "不锈钢", "亚克力", "喷绘耗材", "电子", "型材"};
const QStringList kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
                               "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹"};
const QStringList kGivenNames = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛",
                                 "明", "超", "秀英", "华", "平", "刚", "桂英", "建华", "文", "玉兰", "海燕", "建国",
                                 "晓东", "志强", "丽娟", "春梅", "小龙", "红霞", "国庆", "建军", "亮", "斌", "鹏",
                                 "辉", "凯", "宇"};
const QStringList kDepartments = {"业务部", "制作部", "安装部", "设计部", "财务部"};
const QStringList kPositions = {"业务员", "制作员", "安装工", "设计师", "会计", "经理"};
const QStringList kProjects = {"门头招牌", "灯箱", "发光字", "喷绘", "写真", "展板", "指示牌", "水晶字",
                               "不锈钢字", "形象墙", "车身广告", "易拉宝", "横幅", "铜牌", "LED显示屏"};
const QStringList kOrderUnits = {"块", "个", "套", "平方米", "米", "张"};
const QStringList kExpenseItems = {"房租", "水电费", "工资", "材料运费", "餐费", "办公用品",
                                   "电话费", "油费", "维修费", "税费", "广告费", "招待费"};
const QStringList kAccounts = {"现金", "工商银行", "建设银行", "微信", "支付宝"};
// Names the first ten warehouses; from the eleventh on, lists() uses the number itself.
const QStringList kOrdinals = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// The seeded source of every random choice in the generator. A change to the number or order of
// draws anywhere shifts all data drawn after it.
class Rng {
public:
    explicit Rng(quint64 seed)
    {
        // Both halves of the 64-bit seed go into the generator, so seeds that differ only in their
        // high 32 bits still give different streams.
        const quint32 parts[2] = {quint32(seed), quint32(seed >> 32)};
        m_g = QRandomGenerator(parts, parts + 2);
    }
    // Gives 0 to n-1. For n of 0 or 1 it returns 0 without drawing, so picking from a one-element
    // list consumes no randomness.
    int below(int n) { return n <= 1 ? 0 : int(m_g.bounded(quint32(n))); }
    // Inclusive at both ends: between(1, 300) is 1 + below(300), that is 1 to 300.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return m_g.generateDouble(); }
    // True with probability p, since unit() lies in [0, 1).
    bool chance(double p) { return unit() < p; }
    const QString &pick(const QStringList &list) { return list[below(int(list.size()))]; }
    QString letters(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'A' + below(26));
        return s;
    }
    // Fixed-length digit text that may start with 0; used for postcodes, ID numbers, account
    // numbers and phone tails.
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }

private:
    QRandomGenerator m_g;
};

// Turns a u"" literal into a QString; every Chinese literal in the generator goes through it.
QString text(const char16_t *s) { return QString::fromUtf16(s); }

// One material as generated. It stays in memory through the whole history so writeMaterials can
// write its goods row with the final stock.
struct Material {
    QString code, barcode, name, model, spec, category, unit, maker, pinyin, wubi, remark, supplier,
        warehouse, origin;
    double cost = 0, price = 0;
};

// material is an index into m_materials, not a code. amount and cost are totals for the whole
// line, not per-unit figures.
struct Line {
    int material = 0;
    double quantity = 0;
    double price = 0;
    double amount = 0;
    double cost = 0;
};

struct Order {
    QString number, customer, taker;
};

// An issue kept for a later rework return, which reuses its number, lines, warehouse, maker and
// work order.
struct Issue {
    QString number, workOrder, maker, warehouse;
    std::vector<Line> lines;
};

// A receipt waiting for its day. before is a null QVariant on an order's first receipt, after is
// the amount received so far, and time stays empty because writeReceipt draws its own.
struct Receipt {
    QString number;
    QVariant before;
    double after = 0;
    double owed = 0;
    QString invoiced, operatorId, time;
};

// These overloads wrap values as BulkRows cells. int widens to qint64 so all integers use one
// variant alternative. none() is an SQL null, while v(QString()) is an empty string.
Value v(const QString &s) { return Value(s); }
Value v(double d) { return Value(d); }
Value v(int i) { return Value(qint64(i)); }
Value v(qint64 i) { return Value(i); }
Value v(bool b) { return Value(b); }
Value none() { return Value(Null{}); }

QString seriesDay(const QDate &day) { return numbering::dateText(day); }

// What a line costs and brings: the amount as the line strip computes it
// (quantity × price × discount, discount 1), the cost at purchase price.
Line makeLine(int material, double quantity, double price, double cost)
{
    // Example: quantity 3, price 12.5 and cost 8 give amount 37.5 and cost 24. Nothing is rounded
    // here; document() rounds the totals after summing them.
    return {material, quantity, price, quantity * price, cost * quantity};
}

// Builds the whole shop in one call to run(), keeping stock, numbers, pending receipts and every
// table's rows in its members. A Generator is used for a single run, since its members keep
// everything that run added.
class Generator {
public:
    Generator(const Size &size, quint64 seed) : m_size(size), m_rng(seed) {}

    Summary run()
    {
        // Working lines are written for this owner: the configured workstation, or this machine's
        // id when none is set.
        m_owner = m_size.workstation.isEmpty() ? workstation::id() : m_size.workstation;
        // One transaction spans the index drop, every insert, both updates and the index rebuild,
        // and it is committed only after all of them.
        Transaction t;
        // Declared after the transaction, so its destructor runs first when run() returns, after
        // the commit.
        const Settings settings;
        // Indexes must go before the first row is added, because BulkRows can already send full
        // batches while the lists are being built.
        const QStringList indexes = setIndexesAside();
        // The order matters. openingStock needs the materials and operators from lists; history
        // needs both. writeMaterials needs the stock that history left. workingLines and
        // finishCounters need the issues and sequences that history recorded.
        lists();
        openingStock();
        history();
        writeMaterials();
        workingLines();
        finishCounters();
        // Sends whatever each table still holds in memory. The updates below read these tables, so
        // they must come after the flush.
        for (auto &[name, rows] : m_tables)
            rows->flush();
        // Marks saleM rows whose 单据编号 also appears in salethM. Rework returns reuse their issue's
        // number, so the match goes by that shared number.
        Sql(QStringLiteral("update saleM set 是否返工 = :m where 单据编号 in (select 单据编号 from salethM)"))
            .bind("m", text(u"返工"))
            .exec();
        // Marks ywdM orders whose 业务单号 appears in saleM's 客户编号; in the issue headers that
        // document() writes, that column holds the work order's number.
        Sql(QStringLiteral("update ywdM set 是否制作 = :m where 业务单号 in (select 客户编号 from saleM)"))
            .bind("m", text(u"已制作"))
            .exec();
        // Runs after every row and both updates are in, and before the commit.
        for (const QString &create : indexes)
            Db::run(create);
        t.commit();
        // summary() reads only in-memory counts, so it can be built after the commit without
        // touching the database.
        return summary();
    }

private:
    // A large cache and memory for sorting while the shop goes in, the
    // connection's own settings again afterwards.
    class Settings {
    public:
        // On PostgreSQL, set local lasts until the transaction ends, so nothing needs undoing. On
        // SQLite the current cache size is saved first; a negative cache_size is counted in KiB,
        // so this asks for about 1 GiB.
        Settings()
        {
            if (Db::dialect().isPostgres()) {
                Db::run(QStringLiteral("set local maintenance_work_mem = '512MB'"));
                Db::run(QStringLiteral("set local synchronous_commit = off"));
            } else {
                m_cache = Sql(QStringLiteral("pragma cache_size")).scalar().toLongLong();
                Db::run(QStringLiteral("pragma cache_size = -1048576"));
            }
        }
        // Only SQLite needs restoring. A DbError is swallowed because a destructor that throws
        // while an exception unwinds ends the program.
        ~Settings()
        {
            if (!Db::dialect().isPostgres()) {
                try {
                    Db::run(QStringLiteral("pragma cache_size = %1").arg(m_cache));
                } catch (const DbError &) {
                }
            }
        }
        Settings(const Settings &) = delete;
        Settings &operator=(const Settings &) = delete;

    private:
        // The SQLite cache_size read before the change.
        qint64 m_cache = 0;
    };

    // The tables' indexes go while the rows go in and are built again at
    // the end from the engine's own text of them: one sort an index
    // instead of an index entry a row. Gives the statements that build
    // them again.
    static QStringList setIndexesAside()
    {
        // Names and creation text are collected first and the drops come afterwards, so the
        // reading statement is finished before the catalogue changes.
        QStringList names, create;
        {
            // PostgreSQL skips indexes named ..._pkey, the primary keys; the escape makes the
            // underscore literal. SQLite skips indexes whose sql is null, which are the ones it
            // makes itself for key and unique constraints.
            Sql q(Db::dialect().isPostgres()
                      ? QStringLiteral("select indexname, indexdef from pg_indexes where schemaname = current_schema() "
                                       "and indexname not like '%\\_pkey' escape '\\' order by indexname")
                      : QStringLiteral("select name, sql from sqlite_master where type = 'index' and sql is not null "
                                       "order by name"));
            q.exec();
            while (q.next()) {
                names << q.value(0).toString();
                create << q.value(1).toString();
            }
        }
        for (const QString &name : names)
            Db::run(QStringLiteral("drop index %1").arg(name));
        // These definitions are replayed unchanged at the end of run().
        return create;
    }

    // Keeps one BulkRows per table, made on the first call with that call's columns. Later calls'
    // columns are ignored, so every caller for a table must pass the same columns in the same
    // order. The object sits behind a unique_ptr in a map node, so a returned reference stays
    // valid as more tables are added.
    BulkRows &table(const QString &name, const QStringList &columns)
    {
        auto it = m_tables.find(name);
        if (it == m_tables.end())
            it = m_tables.emplace(name, std::make_unique<BulkRows>(name, columns)).first;
        return *it->second;
    }

    int skewed(int n)
    {
        // Some materials are used far more than others.
        const double u = m_rng.unit();
        // Cubing a uniform draw crowds the results toward 0. With n = 100, u = 0.5 gives 12 and u
        // = 0.9 gives 72, and half of all draws fall in the first eighth. The min keeps the result
        // at most n - 1.
        return std::min(n - 1, int(n * u * u * u));
    }

    QString personName() { return m_rng.pick(kSurnames) + m_rng.pick(kGivenNames); }

    // Takes the base names in order, then repeats them with a round number. With 12 names, i = 25
    // gives base[1] + "3".
    QString numbered(const QStringList &base, int i, const QString &suffix = {})
    {
        const int n = int(base.size());
        return i < n ? base[i] : base[i % n] + QString::number(i / n + 1) + suffix;
    }

    // Builds every reference list. Rows get 1-based ids, and the names are kept in members for the
    // random picks that follow.
    void lists()
    {
        for (int i = 0; i < m_size.categories; ++i) {
            m_categories << numbered(kCategories, i);
            table("goodslb", {"编号", "分类"}).add({v(i + 1), v(m_categories.last())});
        }
        for (int i = 0; i < m_size.units; ++i) {
            m_units << numbered(kUnits, i);
            table("goodsdw", {"编号", "单位"}).add({v(i + 1), v(m_units.last())});
        }
        for (int i = 0; i < m_size.warehouses; ++i) {
            // Warehouses 1 to 10 take an ordinal name; from 11 on they take the plain number, such
            // as 11号库. Their codes run CK001, CK002 and so on.
            m_warehouses << (i < 10 ? kOrdinals[i] + text(u"号库") : QStringLiteral("%1号库").arg(i + 1));
            table("whouse", {"仓库编号", "仓库名称", "负责人", "地点"})
                .add({v(QStringLiteral("CK%1").arg(i + 1, 3, 10, QLatin1Char('0'))), v(m_warehouses.last()),
                      v(personName()), v(m_rng.pick(kPlaces) + text(u"路") + QString::number(m_rng.between(1, 300)) + text(u"号"))});
        }
        const QStringList partyColumns = {"编号", "名称", "电话", "传真", "地址", "邮编", "联系人", "开户银行", "帐号", "备注"};
        for (int i = 0; i < m_size.customers; ++i) {
            // The place cycles fastest and the business changes every 20 customers. From the 320th
            // customer a round number and 店 are added: i = 345 gives kPlaces[5] + kBusinesses[1] +
            // "2店".
            const int base = int(kPlaces.size() * kBusinesses.size());
            QString name = kPlaces[i % kPlaces.size()] + kBusinesses[(i / kPlaces.size()) % kBusinesses.size()];
            if (i >= base)
                name += QString::number(i / base + 1) + text(u"店");
            m_customers << name;
            table("cust", partyColumns)
                .add({v(QStringLiteral("K%1").arg(i + 1, 5, 10, QLatin1Char('0'))), v(name), v(phone()), v(QString()),
                      v(m_rng.pick(kPlaces) + text(u"大道") + QString::number(m_rng.between(1, 999)) + text(u"号")),
                      v(m_rng.digits(6)), v(personName()), v(QString()), v(QString()), v(QString())});
        }
        for (int i = 0; i < m_size.suppliers; ++i) {
            // The same scheme with 9 trades, giving 180 names before a round number is needed.
            // Every third supplier, starting with the first, ends in 商行; the rest end in 有限公司.
            const int base = int(kPlaces.size() * kTrades.size());
            QString name = kPlaces[i % kPlaces.size()] + kTrades[(i / kPlaces.size()) % kTrades.size()];
            if (i >= base)
                name += QString::number(i / base + 1);
            name += i % 3 == 0 ? text(u"商行") : text(u"有限公司");
            m_suppliers << name;
            table("gys", partyColumns)
                .add({v(QStringLiteral("G%1").arg(i + 1, 4, 10, QLatin1Char('0'))), v(name), v(phone()), v(phone()),
                      v(m_rng.pick(kPlaces) + text(u"工业园") + QString::number(m_rng.between(1, 99)) + text(u"号")),
                      v(m_rng.digits(6)), v(personName()), v(text(u"工商银行")), v(m_rng.digits(19)), v(QString())});
        }
        // The hire date falls up to 1999 days before the first day. The two ratios are whole
        // numbers, 2 to 8 and 1 to 5, stored as doubles.
        for (int i = 0; i < m_size.staff; ++i) {
            m_staff << personName();
            table("staff", {"编号", "姓名", "性别", "部门", "职务", "身份证号", "电话", "住址", "入职日期", "备注",
                            "接单比例", "制作比例"})
                .add({v(QStringLiteral("S%1").arg(i + 1, 4, 10, QLatin1Char('0'))), v(m_staff.last()),
                      v(m_rng.chance(0.6) ? text(u"男") : text(u"女")), v(m_rng.pick(kDepartments)),
                      v(m_rng.pick(kPositions)), v(m_rng.digits(18)), v(phone()),
                      v(m_rng.pick(kPlaces) + text(u"小区")),
                      v(fmt::dateText(m_size.firstDay.addDays(-m_rng.below(2000)))), v(QString()),
                      v(double(m_rng.between(2, 8))), v(double(m_rng.between(1, 5)))});
        }
        // Later code picks from m_staff and indexes it, so one name is kept even when there are no
        // staff rows; no staff row is written for it.
        if (m_staff.isEmpty())
            m_staff << personName();
        for (int i = 0; i < m_size.members; ++i) {
            // The total is 0 to 20000.00, drawn in cents. Used points stay below a tenth of it: a
            // total of 123.45 gives below(13), so 0 to 12. The discount is 0.80 to 1.00.
            const double total = m_rng.between(0, 2000000) / 100.0;
            table("member", {"会员卡号", "姓名", "累计金额", "已用积分", "性别", "生日", "身份证号", "电话", "地址",
                             "邮编", "备注", "折扣", "换算金额"})
                .add({v(QStringLiteral("VIP%1").arg(i + 1, 8, 10, QLatin1Char('0'))), v(personName()), v(total),
                      v(double(m_rng.below(int(total / 10) + 1))), v(m_rng.chance(0.5) ? text(u"男") : text(u"女")),
                      v(fmt::dateText(QDate(1960, 1, 1).addDays(m_rng.below(16000)))), v(m_rng.digits(18)),
                      v(phone()), v(m_rng.pick(kPlaces) + text(u"小区")), v(m_rng.digits(6)), v(QString()),
                      v(m_rng.between(80, 100) / 100.0), v(1.0)});
        }
        // Operators reuse staff names, and materials use categories, units, suppliers and
        // warehouses, so these two run last.
        operators();
        materials();
    }

    // An 11-character number: "1" followed by ten random digits.
    QString phone() { return QStringLiteral("1%1").arg(m_rng.digits(10)); }

    void operators()
    {
        // Hashing costs a noticeable moment on purpose: one hash for all.
        const QString hash = passwords::hash(m_size.password);
        QStringList columns = {"工号", "姓名", "密码", "职务", "锁定时间"};
        columns << schema::permissionColumns();
        // There is at least one operator, since openingStock takes the first and operatorOf
        // indexes the list.
        const int count = std::max(1, m_size.operators);
        for (int i = 0; i < count; ++i) {
            m_operators << QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            // Operator i shares staff member i's name as long as there are enough staff.
            m_operatorNames << (i < m_staff.size() ? m_staff[i] : personName());
            // The first operator is 经理 and holds every permission; the others hold each permission
            // with probability 0.6. The lock time is an empty string.
            std::vector<Value> row = {v(m_operators.last()), v(m_operatorNames.last()), v(hash),
                                      v(i == 0 ? text(u"经理") : m_rng.pick(kPositions)), v(QString())};
            for (qsizetype p = 0; p < schema::permissionColumns().size(); ++p)
                row.push_back(v(i == 0 || m_rng.chance(0.6)));
            table("usertable", columns).add(std::move(row));
        }
    }

    void materials()
    {
        m_materials.reserve(std::size_t(m_size.materials));
        for (int i = 0; i < m_size.materials; ++i) {
            Material m;
            // The code is the zero-based index padded to six digits, so code order and index order
            // agree.
            m.code = QStringLiteral("CL-%1").arg(i, 6, 10, QLatin1Char('0'));
            // "69" plus eleven digits of i × 7919 mod 10^11; i = 1 gives 6900000007919. Since 7919
            // has no factor 2 or 5, distinct i below 10^11 give distinct barcodes.
            m.barcode = QStringLiteral("69%1").arg(qint64(i) * 7919 % 100000000000LL, 11, 10, QLatin1Char('0'));
            m.name = kMaterialNames[i % kMaterialNames.size()] + m_rng.pick(kColours);
            if (i >= kMaterialNames.size() * kColours.size())
                m.name += QString::number(i % 997);
            m.model = m_rng.pick(kModels);
            m.spec = m_rng.pick(kSpecs);
            // Categories are handed out in turn. Unit, supplier and warehouse are random, and the
            // warehouse is mostly one of the first three.
            m.category = m_categories.isEmpty() ? QString() : m_categories[i % m_categories.size()];
            m.unit = m_units.isEmpty() ? text(u"张") : m_units[m_rng.below(int(std::min<qsizetype>(m_units.size(), 20)))];
            m.maker = m_rng.pick(kPlaces) + text(u"厂");
            m.pinyin = m_rng.letters(5);
            m.wubi = m_rng.letters(4);
            m.remark = m_rng.chance(0.1) ? text(u"常用") : QString();
            m.supplier = m_suppliers.isEmpty() ? QString() : m_suppliers[m_rng.below(int(m_suppliers.size()))];
            m.warehouse = warehouse(true);
            m.origin = m_rng.pick(kPlaces);
            // Cost is 0.50 to 500.00. Price is cost times 1.20 to 1.99, rounded to cents: cost
            // 10.00 with below(80) = 35 gives 15.50.
            m.cost = m_rng.between(50, 50000) / 100.0;
            m.price = fmt::round(m.cost * (1.2 + m_rng.below(80) / 100.0), 2);
            m_materials.push_back(m);
        }
        // Stock starts at zero for every material; openingStock and the history add to it through
        // logStock.
        m_stock.assign(m_materials.size(), 0.0);
    }

    // The materials with the stock their history left them.
    void writeMaterials()
    {
        // Runs after history, so 仓库数量 is the balance left by every logged change. The member and
        // wholesale prices are 95% and 90% of the price, and the stock limits are fixed at 1000
        // and 10.
        BulkRows &goods = table("goods", {"编号", "名称", "仓库数量", "型号", "规格", "分类", "单位", "进价", "售价",
                                          "会员价", "批发价", "库存上限", "库存下限", "厂家", "拼音码", "五笔码", "备注",
                                          "供应商", "仓库名称", "商品编码", "产地"});
        for (std::size_t i = 0; i < m_materials.size(); ++i) {
            const Material &m = m_materials[i];
            goods.add({v(m.code), v(m.name), v(m_stock[i]), v(m.model), v(m.spec), v(m.category), v(m.unit), v(m.cost),
                       v(m.price), v(fmt::round(m.price * 0.95, 2)), v(fmt::round(m.price * 0.9, 2)), v(qint64(1000)),
                       v(qint64(10)), v(m.maker), v(m.pinyin), v(m.wubi), v(m.remark), v(m.supplier), v(m.warehouse),
                       v(m.barcode), v(m.origin)});
        }
    }

    QString warehouse(bool usual)
    {
        // With no warehouses, a fixed name is returned so that callers still get text.
        if (m_warehouses.isEmpty())
            return text(u"一号库");
        // Most goods go through the first few stores.
        const int n = int(m_warehouses.size());
        // With 12 warehouses, usual picks land on only 3 of them; unusual picks may land on any.
        return m_warehouses[usual ? m_rng.below(std::min(n, 3)) : m_rng.below(n)];
    }

    // Keeps the running stock and writes each change together with the balance after it. The
    // balances hold together only while changes arrive in time order, which history's day-by-day
    // walk keeps.
    void logStock(int material, double change, const QString &source, const QString &number,
                  const QString &operatorId, const QString &date, const QString &time)
    {
        // The stocklog table is looked up once, and its pointer is reused for every later change.
        if (!m_stocklog)
            m_stocklog = &table("stocklog", {"编号", "变动数量", "结存数量", "来源", "单据编号", "工号", "日期", "时间"});
        double &figure = m_stock[std::size_t(material)];
        figure += change;
        m_stocklog->add({v(m_materials[std::size_t(material)].code), v(change), v(figure), v(source), v(number),
                         v(operatorId), v(date), v(time)});
    }

    void openingStock()
    {
        // The figures typed on the material screen when the shop started.
        const QString source = text(u"材料资料");
        const QString date = fmt::dateText(m_size.firstDay);
        // Each material opens with 0 to 500, entered by the first operator at 08:00 on the first
        // day, with no document number.
        for (int i = 0; i < int(m_materials.size()); ++i)
            logStock(i, double(m_rng.between(0, 500)), source, QString(), m_operators.first(), date,
                     QStringLiteral("08:00:00"));
    }

    // How many of `total` fall on each day: in proportion to a day's
    // weight (quieter Sundays, a shop that grows), busy days apart.
    std::vector<int> spread(qint64 total, const std::vector<double> &weight)
    {
        // Counts come from rounding the running share down, so they add up to the total. Total 10
        // with weights {1, 1, 2} gives 2, 3 and 5. A day with weight 0 gets nothing.
        double sum = 0;
        for (double w : weight)
            sum += w;
        std::vector<int> counts(weight.size(), 0);
        double cumulative = 0;
        qint64 given = 0;
        for (std::size_t d = 0; d < weight.size(); ++d) {
            cumulative += weight[d];
            const qint64 upTo = sum > 0 ? qint64(double(total) * cumulative / sum) : 0;
            counts[d] = int(upTo - given);
            given = upTo;
        }
        // Floating-point drift can leave the cumulative count short, so the last day takes any
        // remainder. When every weight is 0, the last day takes everything.
        if (!counts.empty())
            counts.back() += int(total - given);
        return counts;
    }

    void history()
    {
        // Days are counted inclusively; generate() rejects a reversed range before this runs.
        const int days = int(m_size.firstDay.daysTo(m_size.lastDay)) + 1;
        std::vector<double> weight(std::size_t(std::max(days, 0)));
        for (int d = 0; d < days; ++d) {
            const QDate day = m_size.firstDay.addDays(d);
            // Growth rises from 0.6 on the first day to 1.4 on the last. Sundays count half, and
            // each day also gets a random factor of 0.7 to 1.3.
            const double growth = 0.6 + 0.8 * d / std::max(1, days - 1);
            weight[std::size_t(d)] = growth * (day.dayOfWeek() == 7 ? 0.5 : 1.0) * (0.7 + 0.6 * m_rng.unit());
        }
        std::vector<bool> busy(weight.size(), false);
        // The last day cannot be busy. If the busy days would take more documents than there are
        // in total, no day is busy.
        int busyDays = std::min(m_size.busyDays, std::max(0, days - 1));
        qint64 busyTotal = qint64(busyDays) * m_size.busyDayDocuments;
        if (busyTotal > m_size.documents) {
            busyDays = 0;
            busyTotal = 0;
        }
        // Distinct days are drawn by retrying. The loop ends because busyDays is at most days - 1,
        // and with a single day it never draws at all.
        for (int b = 0; b < busyDays;) {
            const int d = m_rng.below(days - 1); // never the last day
            if (busy[std::size_t(d)])
                continue;
            busy[std::size_t(d)] = true;
            ++b;
        }
        std::vector<double> quiet = weight;
        for (std::size_t d = 0; d < quiet.size(); ++d)
            if (busy[d])
                quiet[d] = 0;
        // Busy days have weight 0 here, so ordinary documents skip them; then each gets exactly
        // busyDayDocuments. With 200000 documents and 10 busy days of 2000, 180000 are spread over
        // the other days.
        std::vector<int> documents = spread(m_size.documents - busyTotal, quiet);
        for (std::size_t d = 0; d < documents.size(); ++d)
            if (busy[d])
                documents[d] = m_size.busyDayDocuments;
        // Work orders, expenses and logins follow the full weights, busy days included.
        const std::vector<int> orders = spread(m_size.workOrders, weight);
        const std::vector<int> expenses = spread(m_size.expenses, weight);
        const std::vector<int> logins = spread(m_size.logins, weight);

        // Days must go in order: receipts are scheduled for later days, sequences restart each
        // day, and stock balances follow time.
        for (int d = 0; d < days; ++d) {
            const QDate day = m_size.firstDay.addDays(d);
            const std::size_t i = std::size_t(d);
            // The extra purchases fall on the last day only, on top of its normal share.
            const int extra = d == days - 1 ? m_size.lastDayPurchases : 0;
            dayOfShop(day, documents[i], extra, orders[i], expenses[i], logins[i]);
        }
    }

    QString timeOf(int index, int count)
    {
        // Spread over the working day, 08:00 to 20:00.
        const int seconds = 8 * 3600 + int(qint64(index) * 12 * 3600 / std::max(1, count));
        return fmt::timeText(QTime(0, 0).addSecs(seconds));
    }

    QString operatorOf() { return m_operators[m_rng.below(int(m_operators.size()))]; }

    // Within a day the order is logins, then work orders (so the day's issues can refer to them),
    // then receipts due today (including any just scheduled for today), then documents, extra
    // purchases and expenses.
    void dayOfShop(const QDate &day, int documents, int extraPurchases, int orders, int expenses, int logins)
    {
        for (int i = 0; i < logins; ++i) {
            const int who = m_rng.below(int(m_operators.size()));
            table("logintime", {"工号", "姓名", "登录时间"})
                .add({v(m_operators[who]), v(m_operatorNames[who]),
                      v(fmt::dateText(day) + QLatin1Char(' ') + timeOf(i, logins))});
        }
        for (int i = 0; i < orders; ++i)
            workOrder(day);
        for (const auto &receipt : takeReceipts(day))
            writeReceipt(day, receipt);
        const int all = documents + extraPurchases;
        // Times are spread over the documents and extra purchases together, so the extra purchases
        // take the day's last time slots.
        for (int i = 0; i < documents; ++i)
            document(day, drawKind(), timeOf(i, all), 0);
        for (int i = 0; i < extraPurchases; ++i)
            document(day, Kind::Purchase, timeOf(documents + i, all), m_rng.between(1, 3));
        for (int i = 0; i < expenses; ++i)
            expense(day);
        // The comparison is strictly greater, so among equally busy days the earliest is kept.
        if (documents + extraPurchases > m_busiestCount) {
            m_busiestCount = documents + extraPurchases;
            m_busiest = day;
        }
    }

    Kind drawKind()
    {
        // Walks the cumulative shares: u = 0.40 passes 0.30 and 0.05, leaving 0.05, which is under
        // 0.45, so the result is Kind(2). Rounding can leave u past every share, which is what the
        // Issue fallback is for.
        double u = m_rng.unit();
        for (int k = 0; k < 6; ++k) {
            if (u < kKindShare[std::size_t(k)])
                return Kind(k);
            u -= kKindShare[std::size_t(k)];
        }
        return Kind::Issue;
    }

    QString nextNumber(const numbering::Series &series, const QDate &day)
    {
        // One counter per number column. A new day resets it, so the first document of each day
        // gets sequence 1.
        auto &[last, seq] = m_sequences[series.numberColumn];
        if (last != day) {
            last = day;
            seq = 0;
        }
        return numbering::format(series, day, ++seq);
    }

    // Materials are distinct within a document; the count is capped at the number of materials so
    // the retry loop ends. Issues and rework returns are priced at sale price, the rest at cost.
    // Sorting by index also sorts by code, because codes are the padded index.
    std::vector<Line> pickLines(Kind kind, int count)
    {
        std::vector<Line> lines;
        QSet<int> used;
        const int n = int(m_materials.size());
        count = std::min(count, n);
        while (int(lines.size()) < count) {
            const int m = skewed(n);
            if (used.contains(m))
                continue;
            used.insert(m);
            const Material &mat = m_materials[std::size_t(m)];
            double quantity = 1;
            switch (kind) {
            case Kind::Purchase:
                quantity = m_rng.between(5, 200);
                break;
            case Kind::Issue:
                quantity = m_rng.between(1, 20);
                break;
            case Kind::Transfer:
                quantity = m_rng.between(1, 50);
                break;
            default:
                quantity = m_rng.between(1, 5);
                break;
            }
            const bool sold = kind == Kind::Issue || kind == Kind::ReworkReturn;
            lines.push_back(makeLine(m, quantity, sold ? mat.price : mat.cost, mat.cost));
        }
        // Posting changes stock in code order.
        std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.material < b.material; });
        return lines;
    }

    QStringList lineColumns(Kind kind, bool working)
    {
        // The list must match lineRow's values one for one. Working lines add owner last, which
        // workingLines appends.
        const documents::KindInfo &k = documents::info(kind);
        QStringList c;
        if (kind == Kind::ReworkReturn) {
            c = {"编号", "名称", "型号", "规格", "数量", "单位", "售价", "金额", "折扣", "单据编号", "备注", "客户",
                 "仓库名称", "成本"};
        } else {
            // The price column's name comes from the kind's info; the columns after 金额 depend on
            // the kind.
            c = {"编号", "名称", "型号", "规格", "单位", "备注", "单据编号", "折扣", "数量", k.priceColumn, "金额"};
            switch (kind) {
            case Kind::Purchase:
            case Kind::PurchaseReturn:
                c << "仓库名称" << "供应商";
                break;
            case Kind::Issue:
                c << "仓库名称" << "供应商" << "成本";
                break;
            case Kind::Transfer:
                c << "调出仓库" << "调入仓库";
                break;
            default:
                c << "仓库名称";
                break;
            }
        }
        if (working)
            c << "owner";
        return c;
    }

    // A line as addLine (or, for a rework return, the issue's copy) writes it.
    std::vector<Value> lineRow(Kind kind, const Line &l, const QString &number, const QString &warehouse,
                               const QString &partner)
    {
        // Rework rows carry a null 客户 and discount 1.0. For the other kinds, the partner column
        // holds the supplier for purchases and their returns and the receiving warehouse for
        // transfers, while issues take the material's own supplier and its cost.
        const Material &m = m_materials[std::size_t(l.material)];
        if (kind == Kind::ReworkReturn) {
            return {v(m.code), v(m.name), v(m.model), v(m.spec), v(l.quantity), v(m.unit), v(l.price), v(l.amount),
                    v(1.0), v(number), v(m.remark), none(), v(warehouse), v(l.cost)};
        }
        std::vector<Value> row = {v(m.code), v(m.name), v(m.model), v(m.spec), v(m.unit), v(m.remark),
                                  v(number), v(1.0), v(l.quantity), v(l.price), v(l.amount)};
        switch (kind) {
        case Kind::Purchase:
        case Kind::PurchaseReturn:
            row.insert(row.end(), {v(warehouse), v(partner)});
            break;
        case Kind::Issue:
            row.insert(row.end(), {v(warehouse), v(m.supplier), v(l.cost)});
            break;
        case Kind::Transfer:
            row.insert(row.end(), {v(warehouse), v(partner)});
            break;
        default:
            row.push_back(v(warehouse));
            break;
        }
        return row;
    }

    void document(const QDate &day, Kind kind, const QString &time, int lineCount)
    {
        // A rework needs an earlier issue and an issue needs a work order, so early days fall back
        // to an issue and then to a purchase.
        if (kind == Kind::ReworkReturn && m_issues.empty())
            kind = Kind::Issue;
        if (kind == Kind::Issue && m_orders.empty())
            kind = Kind::Purchase;
        // 0 means a random count of 1 to 2L - 1 lines, averaging L; with L = 10 that is 1 to 19.
        if (lineCount == 0)
            lineCount = m_rng.between(1, std::max(1, 2 * m_size.linesPerDocument - 1));
        const documents::KindInfo &k = documents::info(kind);
        const QString operatorId = operatorOf();
        QString number, partner, wh = warehouse(true);
        std::vector<Line> lines;
        std::optional<Issue> reworked;
        const Order *order = nullptr;
        if (kind == Kind::ReworkReturn) {
            // The issue leaves the list, so it is reworked at most once. The return reuses its
            // number, lines and warehouse and takes no new number from the series.
            const std::size_t at = std::size_t(m_rng.below(int(m_issues.size())));
            reworked = std::move(m_issues[at]);
            m_issues.erase(m_issues.begin() + std::ptrdiff_t(at));
            number = reworked->number;
            lines = reworked->lines;
            wh = reworked->warehouse;
        } else {
            number = nextNumber(*k.series, day);
            lines = pickLines(kind, lineCount);
        }
        switch (kind) {
        case Kind::Purchase:
        case Kind::PurchaseReturn:
            partner = m_suppliers.isEmpty() ? QString() : m_suppliers[m_rng.below(int(m_suppliers.size()))];
            break;
        case Kind::Issue:
            // A pointer into m_orders, used below for the header and the remembered issue; nothing
            // in this call changes m_orders.
            order = &m_orders[std::size_t(m_rng.below(int(m_orders.size())))];
            partner = order->number;
            break;
        case Kind::Transfer:
            // Draws again until the receiving warehouse differs from the sending one, unless there
            // is only one warehouse.
            do {
                partner = warehouse(false);
            } while (partner == wh && m_warehouses.size() > 1);
            break;
        default:
            break;
        }

        // Totals accumulate through FooterSum and are rounded to cents only after all lines are
        // in.
        fmt::FooterSum quantity, amount, cost;
        const QString date = fmt::dateText(day);
        BulkRows &detail = table(k.detail, lineColumns(kind, false));
        for (const Line &l : lines) {
            quantity.add(l.quantity);
            amount.add(l.amount);
            cost.add(l.cost);
            detail.add(lineRow(kind, l, number, wh, partner));
            // A stockSign of 0 leaves stock alone. Otherwise the sign times the quantity is logged
            // at the document's time, under the kind's line title.
            if (k.stockSign != 0)
                logStock(l.material, k.stockSign * l.quantity, k.lineTitle, number, operatorId, date, time);
        }
        const double total = fmt::round(amount.value(), 2);
        const double costs = fmt::round(cost.value(), 2);
        switch (kind) {
        case Kind::Purchase:
        case Kind::PurchaseReturn:
            table(k.header, {"单据编号", "日期", "时间", "工号", "单据金额", "供应商", "仓库名称", "合计数量"})
                .add({v(number), v(date), v(time), v(operatorId), v(total), v(partner), v(wh), v(quantity.value())});
            break;
        case Kind::Issue:
            table(k.header, {"单据编号", "日期", "时间", "工号", "单据金额", "客户", "客户编号", "业务员", "仓库名称",
                             "合计成本", "制作人", "合计数量"})
                .add({v(number), v(date), v(time), v(operatorId), v(total), v(order->customer), v(order->number),
                      v(order->taker), v(wh), v(costs), v(operatorId), v(quantity.value())});
            // The issue is remembered with its work order number and maker, for a later rework
            // return.
            m_issues.push_back({number, order->number, operatorId, wh, lines});
            // Only recent issues come back for rework.
            if (m_issues.size() > 200)
                m_issues.pop_front();
            break;
        case Kind::ReworkReturn:
            // The rework header names the original issue's maker and work order.
            table(k.header, {"单据编号", "日期", "时间", "工号", "单据金额", "制作人", "业务单号", "仓库名称",
                             "合计成本", "合计数量"})
                .add({v(number), v(date), v(time), v(operatorId), v(total), v(reworked->maker),
                      v(reworked->workOrder), v(wh), v(costs), v(quantity.value())});
            break;
        case Kind::Transfer:
            // 折后金额 repeats the total. The receiving warehouse is the partner, and the sending one
            // is wh.
            table(k.header, {"单据编号", "日期", "时间", "工号", "单据金额", "折后金额", "调入仓库", "调出仓库", "合计数量"})
                .add({v(number), v(date), v(time), v(operatorId), v(total), v(total), v(partner), v(wh),
                      v(quantity.value())});
            break;
        case Kind::Scrap:
            table(k.header, {"单据编号", "日期", "时间", "工号", "单据金额", "折后金额", "仓库名称", "合计数量"})
                .add({v(number), v(date), v(time), v(operatorId), v(total), v(total), v(wh), v(quantity.value())});
            break;
        }
        // Counters for summary(); rework returns count here too.
        ++m_documents;
        m_lines += qint64(lines.size());
    }

    void workOrder(const QDate &day)
    {
        const QString number = nextNumber(numbering::workOrder(), day);
        // Customers are skewed like materials, so the first ones order most; with no customers, a
        // fixed walk-in name is used.
        const QString customer = m_customers.isEmpty() ? text(u"散客") : m_customers[skewed(int(m_customers.size()))];
        const int taker = m_rng.below(int(m_staff.size()));
        const QString maker = m_rng.pick(m_staff);
        // The row starts with five fixed columns, then three item slots of eight columns each, in
        // workOrderColumns order.
        std::vector<Value> row = {v(fmt::dateText(day)), v(number), v(m_staff[taker]), v(customer), v(phone())};
        QList<double> amounts;
        for (int i = 1; i <= 3; ++i) {
            // Slot 1 is always filled, and slots 2 and 3 each with probability 0.3. An empty slot
            // writes empty strings, with nulls for quantity, price and amount.
            if (i == 1 || m_rng.chance(0.3)) {
                const qint64 quantity = m_rng.between(1, 5);
                const double price = m_rng.between(50, 30000) / 10.0;
                const double amount = workorder::lineAmount(double(quantity), price);
                amounts << amount;
                row.insert(row.end(), {v(m_rng.pick(kProjects)), v(customer + text(u"门头")),
                                       v(QStringLiteral("%1m×%2m").arg(m_rng.between(1, 12)).arg(m_rng.between(1, 3))),
                                       v(m_rng.chance(0.5) ? text(u"含安装") : QString()), v(quantity),
                                       v(m_rng.pick(kOrderUnits)), v(price), v(amount)});
            } else {
                row.insert(row.end(), {v(QString()), v(QString()), v(QString()), v(QString()), none(), v(QString()),
                                       none(), none()});
            }
        }
        // The total sums only the filled slots. 60% of orders get a deposit of 30% of it, rounded
        // to whole units: a total of 1234.50 gives 370.
        const double total = workorder::total(amounts);
        std::optional<double> deposit;
        if (m_rng.chance(0.6))
            deposit = fmt::round(total * 0.3, 0);
        // Receipts over the following weeks; most orders end paid, some
        // still owe.
        const double due = total - deposit.value_or(0.0);
        // Up to three receipts are scheduled, and none when the deposit covers the total.
        const int receipts = due <= 0 ? 0 : m_rng.between(0, 3);
        const bool paysAll = m_rng.chance(0.9);
        const QString invoiced = m_rng.chance(0.2) ? text(u"已开发票") : QString();
        std::optional<double> received;
        QVariant before;
        int version = 0;
        QDate when = day;
        // Each receipt falls 0 to 20 days after the one before, and one past the last day ends the
        // schedule. after is the running amount: a due of 900 with three receipts gives 225, 450
        // and 675, or 900 for the third when paysAll.
        for (int r = 1; r <= receipts; ++r) {
            when = when.addDays(m_rng.between(0, 20));
            if (when > m_size.lastDay)
                break;
            const double after = r == receipts && paysAll ? fmt::round(due, 1)
                                                          : fmt::round(due * r / (receipts + 1.0), 1);
            const double owed = workorder::owed(total, after, deposit);
            const auto key = m_size.firstDay.daysTo(when);
            // Filed under its day offset for takeReceipts to find; the operator is drawn now, not
            // on the receipt's day.
            m_receipts.emplace(key, Receipt{number, before, after, owed, invoiced, operatorOf(), QString()});
            before = after;
            received = after;
            ++version;
        }
        // The order row shows the last scheduled receipt's running amount, or null when there are
        // no receipts, even though those receipts are written on later days.
        const double owed = workorder::owed(total, received, deposit);
        const auto money = [](std::optional<double> x) { return x ? v(*x) : none(); };
        // The trailing columns come in workOrderColumns order. 是否制作 stays null here for run() to
        // set, 是否开发票 is written only when a receipt was scheduled, and 版本 counts those receipts.
        row.insert(row.end(), {none(), v(m_rng.pick(m_staff)), v(maker), v(QString()), v(total), money(received),
                               v(owed), money(deposit), v(workorder::chineseDate(day)), v(QString()),
                               v(double(m_rng.between(2, 8))), v(double(m_rng.between(1, 5))), none(), none(), none(),
                               version > 0 ? v(invoiced) : none(), v(version)});
        table("ywdM", workOrderColumns()).add(std::move(row));
        // Only the latest 300 orders stay available for issues to pick.
        m_orders.push_back({number, customer, m_staff[taker]});
        if (m_orders.size() > 300)
            m_orders.pop_front();
        // The latest order that still owes money, reported by summary().
        if (owed > 0)
            m_owing = number;
    }

    // 5 fixed columns, 3 × 8 item columns and 17 closing ones, 46 in all; workOrder must add its
    // values in this order.
    static QStringList workOrderColumns()
    {
        QStringList c = {"日期", "业务单号", "接单员", "客户名称", "客户电话"};
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            c << "项目名称" + n << "内容" + n << "规格" + n << "要求" + n << "数量" + n << "单位" + n << "单价" + n
              << "金额" + n;
        }
        c << "附图" << "经手人" << "制作人" << "客户确认" << "制作金额" << "收款金额" << "欠款" << "定金" << "中文日期"
          << "备注" << "接单比例" << "制作比例" << "接单提成" << "制作提成" << "是否制作" << "是否开发票" << "版本";
        return c;
    }

    std::vector<Receipt> takeReceipts(const QDate &day)
    {
        // Receipts filed under this day are removed, so each is written exactly once.
        const auto key = m_size.firstDay.daysTo(day);
        std::vector<Receipt> due;
        auto range = m_receipts.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            due.push_back(it->second);
        m_receipts.erase(range.first, range.second);
        return due;
    }

    void writeReceipt(const QDate &day, const Receipt &r)
    {
        // A null before becomes an SQL null. The time is one of 100 slots, 432 seconds apart,
        // starting at 08:00.
        const Value before = r.before.isNull() ? none() : v(r.before.toDouble());
        table("ywsk", {"业务单号", "原收款金额", "收款金额", "欠款", "是否开发票", "工号", "日期", "时间"})
            .add({v(r.number), before, v(r.after), v(r.owed), v(r.invoiced), v(r.operatorId), v(fmt::dateText(day)),
                  v(timeOf(m_rng.below(100), 100))});
        ++m_receiptCount;
    }

    void expense(const QDate &day)
    {
        // chance() is drawn before the emptiness test, so the random stream is the same whether or
        // not there are suppliers. Amounts run from 1.00 to 5000.00.
        table("zcdjM", {"日期", "供应商", "支出项目", "支出金额", "支出帐户", "支出人", "备注"})
            .add({v(fmt::dateText(day)),
                  v(m_rng.chance(0.3) && !m_suppliers.isEmpty() ? m_suppliers[m_rng.below(int(m_suppliers.size()))]
                                                                : QString()),
                  v(m_rng.pick(kExpenseItems)), v(m_rng.between(100, 500000) / 100.0), v(m_rng.pick(kAccounts)),
                  v(m_rng.pick(m_staff)), v(QString())});
    }

    void workingLines()
    {
        // Writes lines not yet posted: one set per kind, owned by m_owner and dated the last day.
        if (m_size.workingLines <= 0 || m_materials.empty())
            return;
        const QDate today = m_size.lastDay;
        for (Kind kind : documents::kAllKinds) {
            const documents::KindInfo &k = documents::info(kind);
            QString number, partner, wh = warehouse(true);
            std::vector<Line> lines;
            // A rework set copies the newest remembered issue and cycles through its lines, so 200
            // lines from a 7-line issue repeat each line about 29 times.
            if (kind == Kind::ReworkReturn && !m_issues.empty()) {
                number = m_issues.back().number;
                for (int i = 0; i < m_size.workingLines; ++i) {
                    const Line &l = m_issues.back().lines[std::size_t(i) % m_issues.back().lines.size()];
                    lines.push_back(l);
                }
            } else {
                // Takes the number the series would give next, without advancing m_sequences. When
                // the series last numbered today, that is seq + 1, the same value finishCounters
                // stores as the next; otherwise it is 1.
                if (k.series) {
                    const auto &[last, seq] = m_sequences[k.series->numberColumn];
                    number = numbering::format(*k.series, today, last == today ? seq + 1 : 1);
                }
                // Without an earlier issue, the rework set is drawn like an issue's, at sale
                // price.
                lines = pickLines(kind == Kind::ReworkReturn ? Kind::Issue : kind, m_size.workingLines);
            }
            if (kind == Kind::Purchase || kind == Kind::PurchaseReturn)
                partner = m_suppliers.isEmpty() ? QString() : m_suppliers.first();
            if (kind == Kind::Transfer)
                partner = m_warehouses.size() > 1 && m_warehouses[1] != wh ? m_warehouses[1] : m_warehouses.value(0);
            BulkRows &rows = table(k.lines, lineColumns(kind, true));
            for (const Line &l : lines) {
                std::vector<Value> row = lineRow(kind, l, number, wh, partner);
                row.push_back(v(m_owner));
                rows.add(std::move(row));
            }
        }
        // Working expense rows for the same owner, 1.00 to 500.00 each.
        for (int i = 0; i < m_size.workingLines; ++i) {
            table("zcdj", {"日期", "供应商", "支出项目", "支出金额", "支出帐户", "支出人", "备注", "owner"})
                .add({v(fmt::dateText(today)), v(QString()), v(m_rng.pick(kExpenseItems)),
                      v(m_rng.between(100, 50000) / 100.0), v(m_rng.pick(kAccounts)), v(m_rng.pick(m_staff)),
                      v(QString()), v(m_owner)});
        }
    }

    // The counter row as posting leaves it: the day of each series' last
    // number, and the sequence after it.
    void finishCounters()
    {
        // For each series that numbered anything, this writes the day of its last number and the
        // last sequence plus one into every djno row; a last number with sequence 57 stores its
        // day and 58. Series never used keep their columns.
        const numbering::Series *all[] = {&numbering::purchase(), &numbering::purchaseReturn(), &numbering::issue(),
                                          &numbering::transfer(),  &numbering::scrap(),          &numbering::workOrder()};
        for (const numbering::Series *s : all) {
            const auto it = m_sequences.find(s->numberColumn);
            if (it == m_sequences.end())
                continue;
            Sql(QStringLiteral("update djno set %1 = :d, %2 = :n").arg(s->dateColumn, s->numberColumn))
                .bind("d", seriesDay(it->second.first))
                .bind("n", it->second.second + 1)
                .exec();
        }
        // Puts a fixed company name, address and phone into every SysSet row.
        Sql(QStringLiteral("update SysSet set 公司名称 = :n, 地址 = :a, 电话 = :t"))
            .bind("n", text(u"墨舟广告"))
            .bind("a", text(u"新世纪大道88号"))
            .bind("t", QStringLiteral("0571-88886666"))
            .exec();
    }

    Summary summary() const
    {
        Summary s;
        for (const auto &[name, rows] : m_tables)
            s.rows.insert(name, rows->added());
        s.documents = m_documents;
        s.lines = m_lines;
        s.busiestDay = m_busiest;
        s.busiestDayDocuments = m_busiestCount;
        // The sample material, customer and supplier are the middle entries; QList::value gives an
        // empty string for an empty list.
        if (!m_materials.empty()) {
            const Material &m = m_materials[m_materials.size() / 2];
            s.material = m.code;
            s.materialName = m.name;
        }
        s.customer = m_customers.value(m_customers.size() / 2);
        s.supplier = m_suppliers.value(m_suppliers.size() / 2);
        s.workOrder = m_owing;
        return s;
    }

    Size m_size;
    Rng m_rng;
    QString m_owner;
    // Sorted by table name, which also sets the order of the final flush.
    std::map<QString, std::unique_ptr<BulkRows>> m_tables;
    // The stocklog table, cached on the first call to logStock.
    BulkRows *m_stocklog = nullptr;
    QStringList m_categories, m_units, m_warehouses, m_customers, m_suppliers, m_staff, m_operators,
        m_operatorNames;
    std::vector<Material> m_materials;
    // Running stock per material, indexed like m_materials.
    std::vector<double> m_stock;
    std::map<QString, std::pair<QDate, qint64>> m_sequences; // counter column -> last day, last sequence
    // Recent work orders; a deque lets the oldest drop from the front cheaply.
    std::deque<Order> m_orders;
    std::deque<Issue> m_issues;
    std::multimap<qint64, Receipt> m_receipts; // by day from the first
    qint64 m_documents = 0;
    qint64 m_lines = 0;
    qint64 m_receiptCount = 0;
    QDate m_busiest;
    int m_busiestCount = 0;
    QString m_owing;
};

} // namespace

Size Size::tenYears()
{
    // About ten years: firstDay is lastDay minus ten years plus a day, with both ends included.
    // The 10 busy days × 2000 take 20000 of the 200000 documents.
    Size s;
    s.materials = 100000;
    s.categories = 120;
    s.units = 40;
    s.warehouses = 12;
    s.customers = 8000;
    s.suppliers = 600;
    s.staff = 60;
    s.members = 20000;
    s.operators = 30;
    s.lastDay = QDate(2026, 3, 15);
    s.firstDay = s.lastDay.addYears(-10).addDays(1);
    s.documents = 200000;
    s.linesPerDocument = 10;
    s.busyDays = 10;
    s.busyDayDocuments = 2000;
    s.workOrders = 50000;
    s.expenses = 20000;
    s.logins = 30000;
    return s;
}

Size Size::screens()
{
    // A 60-day span (lastDay minus 59, both ends included), with about 300 to 400 entries per list
    // and 200 working lines per kind.
    Size s;
    s.materials = 400;
    s.categories = 300;
    s.units = 300;
    s.warehouses = 300;
    s.customers = 400;
    s.suppliers = 300;
    s.staff = 300;
    s.members = 400;
    s.operators = 300;
    s.lastDay = QDate(2026, 3, 15);
    s.firstDay = s.lastDay.addDays(-59);
    s.documents = 1500;
    s.linesPerDocument = 4;
    s.workOrders = 1200;
    s.expenses = 1200;
    s.logins = 1000;
    s.workingLines = 200;
    return s;
}

Size Size::withDocuments(int count) const
{
    Size s = *this;
    // Work orders, expenses, logins and busy days scale by count / documents, rounded down:
    // tenYears().withDocuments(20000) gives f = 0.1, 5000 work orders and 1 busy day, still of
    // 2000 documents. Lists and lines per document keep their sizes, and a documents value of 0
    // makes f 0.
    const double f = documents > 0 ? double(count) / documents : 0;
    s.documents = count;
    s.workOrders = int(workOrders * f);
    s.expenses = int(expenses * f);
    s.logins = int(logins * f);
    s.busyDays = int(busyDays * f);
    return s;
}

Summary generate(const Size &size, quint64 seed)
{
    // The date range is checked before any database work.
    if (!size.firstDay.isValid() || !size.lastDay.isValid() || size.firstDay > size.lastDay)
        throw Error(QStringLiteral("生成数据的日期范围无效"));
    Generator g(size, seed);
    return g.run();
}

void addWorkingLines(Kind kind, const QString &owner, int lines)
{
    // Adds lines through documents::addLine, the program's own path, one call per line inside a
    // transaction, rather than through the bulk load.
    const documents::KindInfo &k = documents::info(kind);
    Transaction t;
    QList<documents::Material> materials;
    {
        // Takes the first `lines` materials by id, so a lines value of 0 gets none and fails
        // below.
        Sql q(QStringLiteral("select * from goods order by id"));
        q.add(QStringLiteral("limit %1").arg(lines));
        q.exec();
        while (q.next())
            materials << documents::materialFrom(q);
    }
    if (materials.isEmpty())
        throw Error(QStringLiteral("没有材料"));
    documents::LineInput in;
    // Kinds without a series get an empty number.
    in.number = k.series ? numbering::assign(*k.series) : QString();
    in.warehouse = Sql(QStringLiteral("select 仓库名称 from whouse order by id")).scalar().toString();
    // Transfers go to the last warehouse by id; every other kind names the first supplier.
    in.partner = kind == Kind::Transfer ? Sql(QStringLiteral("select 仓库名称 from whouse order by id desc")).scalar().toString()
                                        : Sql(QStringLiteral("select 名称 from gys order by id")).scalar().toString();
    for (int i = 0; i < lines; ++i) {
        const documents::Material &m = materials[i % materials.size()];
        in.quantity = 1 + i % 7;
        in.price = kind == Kind::Issue || kind == Kind::ReworkReturn ? m.price : m.cost;
        documents::addLine(kind, m, in, owner);
    }
    t.commit();
}

QString fingerprint(const Size &s, quint64 seed)
{
    // Hashes the sources text, the program's current results for fixed cases, every Size figure,
    // the dates, the workstation, the password and the seed, so a change to any of them changes
    // the hash input.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayLiteral(MZ_SHOPGEN_SOURCES));
    // The program's rules as they stand, by what they give for a few cases.
    QStringList rules;
    const QDate day(2026, 3, 5);
    // Formatting sequences 7 and 123456 shows how short and long sequence numbers come out.
    for (const numbering::Series *series : {&numbering::purchase(), &numbering::purchaseReturn(), &numbering::issue(),
                                            &numbering::transfer(), &numbering::scrap(), &numbering::workOrder()})
        rules << numbering::format(*series, day, 7) << numbering::format(*series, day, 123456) << series->dateColumn
              << series->numberColumn << series->tables.join(QLatin1Char(',')) << series->numberField;
    for (Kind kind : documents::kAllKinds) {
        const documents::KindInfo &k = documents::info(kind);
        rules << k.lines << k.header << k.detail << k.priceColumn << k.lineTitle << QString::number(k.stockSign);
    }
    fmt::FooterSum sum;
    // None of these values is exact in binary floating point, so summing and rounding them exposes
    // exactly how FooterSum and fmt::round behave. 'g' with 17 digits identifies each double
    // uniquely.
    for (double x : {0.1, 0.2, 2.675, 1.005, 1e6 / 3})
        sum.add(x);
    rules << QString::number(sum.value(), 'g', 17) << QString::number(fmt::round(2.675, 2), 'g', 17)
          << QString::number(fmt::round(1.005, 2), 'g', 17) << QString::number(workorder::lineAmount(3, 2.25), 'g', 17)
          << QString::number(workorder::total({1.25, 2.35, 3.45}), 'g', 17)
          << QString::number(workorder::owed(100.05, 30.0, 20.0), 'g', 17) << workorder::chineseDate(day)
          << fmt::dateText(day) << fmt::timeText(QTime(8, 5, 9)) << schema::permissionColumns().join(QLatin1Char(','));
    h.addData(rules.join(QLatin1Char('|')).toUtf8());
    // Each figure is followed by a comma so neighbouring numbers cannot run together: 1 and 23
    // hash differently from 12 and 3.
    const QList<qint64> figures = {s.materials, s.categories, s.units,      s.warehouses,       s.customers,
                                   s.suppliers, s.staff,      s.members,    s.operators,        s.documents,
                                   s.linesPerDocument, s.busyDays, s.busyDayDocuments, s.lastDayPurchases,
                                   s.workOrders, s.expenses,  s.logins,     s.workingLines,     qint64(seed)};
    for (qint64 f : figures)
        h.addData(QByteArray::number(f) + ',');
    h.addData((s.firstDay.toString(Qt::ISODate) + s.lastDay.toString(Qt::ISODate) + s.workstation + s.password)
                  .toUtf8());
    // The first 16 hex digits, which are 8 of the 20 SHA-1 bytes.
    return QString::fromLatin1(h.result().toHex().left(16));
}

} // namespace mz::shopgen
