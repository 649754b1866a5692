#include "masterdata/records.h"

#include "data/error.h"
#include "data/format.h"
#include "data/materialcodes.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/stocklog.h"
#include "data/transaction.h"

#include <initializer_list>
#include <optional>

namespace mz::records {

namespace {

// Table and column names reach SQL only as the schema spells them.
const schema::Table &knownTable(const QString &table)
{
    const schema::Table *t = schema::findTable(table);
    if (!t)
        throw Error(QStringLiteral("没有这个数据表: %1").arg(table));
    return *t;
}

const schema::Column *findColumn(const QString &table, const QString &column)
{
    for (const schema::Column &c : knownTable(table).columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    }
    throw Error(QStringLiteral("数据表 %1 没有字段 %2").arg(table, column));
}

bool numeric(ColumnType type)
{
    switch (type) {
    case ColumnType::Double:
    case ColumnType::Currency:
    case ColumnType::Decimal:
    case ColumnType::Number:
    case ColumnType::Long:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isNumeric(const QString &table, const QString &column)
{
    return numeric(findColumn(table, column)->type);
}

fmt::NumberRule numberRule(const QString &table, const QString &column)
{
    const schema::Column *c = findColumn(table, column);
    const QString t = knownTable(table).name;
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (c->name == QString::fromUtf8(n))
                return true;
        return false;
    };
    if (t == QLatin1String("staff") && is({"接单比例", "制作比例"}))
        return fmt::NumberRule::percent();
    if (t == QLatin1String("member") && is({"已用积分"}))
        return {0.0, fmt::NumberRule::kLimit, true};
    if (c->type == ColumnType::Long)
        return fmt::NumberRule::count(is({"库存上限", "库存下限", "计划数量"}) ? 0.0 : -2147483647.0);
    // The stock figure may run below zero (issued before the purchase was
    // entered); prices, costs, amounts, rates and discounts may not.
    if (is({"进价", "售价", "会员价", "批发价", "累计金额", "折扣", "换算金额", "成本"}))
        return fmt::NumberRule::notNegative();
    return fmt::NumberRule::any();
}

QVariant fromText(const QString &table, const QString &column, const QString &label,
                  const QString &text)
{
    const schema::Column *c = findColumn(table, column);
    if (numeric(c->type)) {
        std::optional<double> v;
        const QString problem = fmt::readNumber(text, numberRule(table, column), label, &v);
        if (!problem.isEmpty())
            throw Error(problem);
        if (!v)
            return {};
        if (c->type == ColumnType::Long)
            return QVariant(qlonglong(*v));
        return QVariant(*v);
    }
    if (c->type == ColumnType::Text && c->width > 0 && text.size() > c->width)
        throw Error(QStringLiteral("“%1”最多只能输入 %2 个字。").arg(fmt::labelName(label)).arg(c->width));
    return text;
}

namespace {

// The stock figure among the values written to goods, if it is one of them.
std::optional<double> stockWritten(const QString &table, const Values &values)
{
    if (knownTable(table).name != QLatin1String("goods"))
        return std::nullopt;
    for (const auto &[column, value] : values) {
        if (column == QStringLiteral("仓库数量"))
            return value.toDouble();
    }
    return std::nullopt;
}

QString codeWritten(const Values &values, const QString &otherwise)
{
    for (const auto &[column, value] : values) {
        if (column == QStringLiteral("编号"))
            return value.toString();
    }
    return otherwise;
}

const stocklog::Source kMaterialScreen = {QStringLiteral("材料资料")};

bool isMaterials(const QString &table) { return knownTable(table).name == QLatin1String("goods"); }

// A material's code as codes compare: without the blanks around it.
Values withTrimmedCode(const QString &table, Values values)
{
    if (!isMaterials(table))
        return values;
    for (auto &[column, value] : values) {
        if (column == QStringLiteral("编号") && !value.isNull())
            value = value.toString().trimmed();
    }
    return values;
}

// Inside the unit of work that writes it: a code another material has
// (as the unique index would find it) is refused, naming that material.
// A row keeping the code it had is not refused, so that a database whose
// codes still repeat lets the shop change everything else meanwhile.
void checkCode(const QString &table, const Values &values, qint64 rowId)
{
    if (!isMaterials(table))
        return;
    for (const auto &[column, value] : values) {
        if (column != QStringLiteral("编号"))
            continue;
        const QString code = value.toString();
        if (rowId != 0) {
            Sql was(QStringLiteral("select count(*) from goods where id = :id and 编号 = :bh"));
            if (was.bind(QStringLiteral("id"), rowId).bind(QStringLiteral("bh"), code).scalar().toInt() > 0)
                return;
        }
        if (const std::optional<QString> other = materialcodes::holder(code, rowId))
            throw ValueRefused(column, codeInUse(code, *other));
    }
}

// The unique index refused the code: another workstation stored it after
// this unit of work looked. Told as the check tells it.
[[noreturn]] void codeCollided(const QString &table, const Values &values, qint64 rowId, const DbError &e)
{
    if (e.fault() == DbFault::Duplicate && isMaterials(table)) {
        const QString code = codeWritten(values, {});
        if (const std::optional<QString> other = materialcodes::holder(code, rowId))
            throw ValueRefused(QStringLiteral("编号"), codeInUse(code, *other));
    }
    throw e;
}

} // namespace

QString codeInUse(const QString &code, const QString &material)
{
    return QStringLiteral("编号(条码)“%1”已经是材料“%2”的编号，请换一个编号!").arg(code, material);
}

qint64 insert(const QString &table, const Values &typed)
{
    const Values values = withTrimmedCode(table, typed);
    const std::optional<double> stock = stockWritten(table, values);
    QStringList columns;
    QStringList placeholders;
    for (qsizetype i = 0; i < values.size(); ++i) {
        columns << findColumn(table, values[i].first)->name;
        placeholders << QStringLiteral(":v%1").arg(i);
    }
    try {
        return atomically([&] {
            checkCode(table, values, 0);
            Sql q(QStringLiteral("insert into %1 (%2)").arg(knownTable(table).name, columns.join(QStringLiteral(", "))));
            q.add(QStringLiteral("values (%1)").arg(placeholders.join(QStringLiteral(", "))));
            for (qsizetype i = 0; i < values.size(); ++i)
                q.bind(QStringLiteral("v%1").arg(i), values[i].second);
            q.exec();
            const qint64 id = q.lastInsertId().toLongLong();
            if (stock)
                stocklog::recordSet(codeWritten(values, {}), 0, *stock, kMaterialScreen);
            return id;
        });
    } catch (const DbError &e) {
        codeCollided(table, values, 0, e);
    }
}

void update(const QString &table, qint64 rowId, const Values &typed)
{
    if (typed.isEmpty())
        return;
    const Values values = withTrimmedCode(table, typed);
    // A stock figure typed on the material screen is a change of stock, and
    // the stock log says so: from the figure this unit of work reads, so a
    // posting of another workstation in between is neither lost nor
    // counted twice.
    const std::optional<double> stock = stockWritten(table, values);
    QStringList sets;
    for (qsizetype i = 0; i < values.size(); ++i)
        sets << QStringLiteral("%1 = :v%2").arg(findColumn(table, values[i].first)->name).arg(i);
    try {
        atomically([&] {
            checkCode(table, values, rowId);
            double before = 0;
            QString code;
            if (stock) {
                Sql was(QStringLiteral("select 仓库数量, 编号 from goods where id = :id"));
                was.bind(QStringLiteral("id"), rowId).exec();
                if (was.next()) {
                    before = was.value(0).toDouble();
                    code = was.value(1).toString();
                }
            }
            Sql q(QStringLiteral("update %1 set %2").arg(knownTable(table).name, sets.join(QStringLiteral(", "))));
            q.add(QStringLiteral("where id = :id"));
            for (qsizetype i = 0; i < values.size(); ++i)
                q.bind(QStringLiteral("v%1").arg(i), values[i].second);
            q.bind(QStringLiteral("id"), rowId).exec();
            if (stock)
                stocklog::recordSet(codeWritten(values, code), before, *stock, kMaterialScreen);
        });
    } catch (const DbError &e) {
        codeCollided(table, values, rowId, e);
    }
}

void remove(const QString &table, qint64 rowId)
{
    atomically([&] {
        Sql q(QStringLiteral("delete from %1 where id = :id").arg(knownTable(table).name));
        q.bind(QStringLiteral("id"), rowId).exec();
    });
}

} // namespace mz::records
