/*
 * Reads and writes a workstation's working lines for a document kind, selected by `owner`. Each
 * write runs inside atomically(), so a collision with another workstation is retried as one unit.
 * addLine builds an insert from a shared column list plus per-kind columns, except that the
 * production issue folds a repeated material into its existing line. setIssueQuantity and
 * setIssuePrice update one issue line and reread its figures in the same transaction. totals sums
 * the owner's lines for the footer, adding cost only for kinds that have it.
 */
#include "documents/lines.h"

#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace mz::documents {

namespace {

// Only these two kinds have a 成本 column in their line table, so totals() selects it only for them.
bool hasCost(Kind kind) { return kind == Kind::Issue || kind == Kind::ReworkReturn; }

} // namespace

QStringList lineColumns(Kind kind)
{
    QStringList names;
    if (const schema::Table *t = schema::findTable(info(kind).detail)) {
        for (const schema::Column &c : t->columns)
            names << c.name;
    }
    return names;
}

void clearLines(Kind kind, const QString &owner)
{
    atomically([&] {
        // The table name is substituted from KindInfo into the text; only the owner is a bound
        // value.
        Sql(QStringLiteral("delete from %1 where owner = :w").arg(info(kind).lines)).bind("w", owner).exec();
    });
}

void addLine(Kind kind, const Material &m, const LineInput &in, const QString &owner)
{
    const KindInfo &k = info(kind);
    atomically([&] {
        // Issue only: an earlier line with the same material code takes the added quantity instead
        // of a new row being inserted.
        if (kind == Kind::Issue) {
            Sql existing(QStringLiteral("select id from sale where owner = :w and 编号 = :bh order by id"));
            existing.bind("w", owner).bind("bh", m.code).exec();
            // Example: a line with 数量 3 and 售价 5, plus 2 more of a material whose 进价 is 2, gives
            // 数量 5, 金额 25 and 成本 10. The right-hand sides see the row as it was before the update,
            // which is why 数量 + (:sl) is written out each time. The update's where clause covers
            // every row of this owner with that code.
            if (existing.next()) {
                // The line keeps its first price; the amount follows it.
                Sql(QStringLiteral("update sale set 数量 = 数量 + (:sl), 金额 = (数量 + (:sl)) * 售价, "
                                   "成本 = (数量 + (:sl)) * (:jj)"))
                    .add(QStringLiteral("where owner = :w and 编号 = :bh"))
                    .bind("sl", in.quantity)
                    .bind("jj", m.cost)
                    .bind("w", owner)
                    .bind("bh", m.code)
                    .exec();
                return;
            }
        }
        // Columns every kind shares. 金额 is quantity × price × discount, for example 2 × 10 × 0.9 =
        // 18, and the price goes into the kind's own price column.
        QStringList cols = {"编号", "名称", "型号", "规格", "单位", "备注", "单据编号", "折扣",
                            "数量", k.priceColumn, "金额", "owner"};
        QList<QVariant> values = {m.code, m.name, m.model, m.spec, m.unit, m.remark, in.number,
                                  in.discount, in.quantity, in.price,
                                  in.quantity * in.price * in.discount, owner};
        // The warehouse box means 仓库名称, except in a transfer, where it is the from-warehouse and
        // the partner box is the to-warehouse. The issue stores the material's own supplier, not
        // the partner box. Issue and rework return store cost as 进价 × quantity.
        switch (kind) {
        case Kind::Purchase:
        case Kind::PurchaseReturn:
            cols << "仓库名称" << "供应商";
            values << in.warehouse << in.partner;
            break;
        case Kind::Issue:
            cols << "仓库名称" << "供应商" << "成本";
            values << in.warehouse << m.supplier << m.cost * in.quantity;
            break;
        case Kind::ReworkReturn:
            cols << "仓库名称" << "客户" << "成本";
            values << in.warehouse << in.partner << m.cost * in.quantity;
            break;
        case Kind::Transfer:
            cols << "调出仓库" << "调入仓库";
            values << in.warehouse << in.partner;
            break;
        case Kind::Scrap:
            cols << "仓库名称";
            values << in.warehouse;
            break;
        }
        // Placeholders :v0, :v1, … are numbered by position, so values[i] binds to cols[i]. The
        // two lists must stay the same length and order.
        QStringList params;
        for (int i = 0; i < cols.size(); ++i)
            params << QStringLiteral(":v%1").arg(i);
        Sql q(QStringLiteral("insert into %1 (%2)").arg(k.lines, cols.join(QStringLiteral(", "))));
        q.add(QStringLiteral("values (%1)").arg(params.join(QStringLiteral(", "))));
        for (int i = 0; i < values.size(); ++i)
            q.bind(QStringLiteral("v%1").arg(i), values[i]);
        q.exec();
    });
}

bool deleteLine(Kind kind, qint64 id, const QString &owner)
{
    // rowsAffected shows whether the id was one of this owner's lines. Another owner's id deletes
    // nothing and returns false.
    return atomically([&] {
        Sql q(QStringLiteral("delete from %1 where id = :id and owner = :w").arg(info(kind).lines));
        q.bind("id", id).bind("w", owner).exec();
        return q.rowsAffected() > 0;
    });
}

namespace {

// Rereads the four edited figures after an update; returns nothing when the id is not this owner's
// line.
std::optional<IssueFigures> issueFigures(qint64 id, const QString &owner)
{
    Sql q(QStringLiteral("select 数量, 售价, 金额, 成本 from sale where id = :id and owner = :w"));
    q.bind("id", id).bind("w", owner).exec();
    if (!q.next())
        return std::nullopt;
    return IssueFigures{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                        q.value(3).toDouble()};
}

} // namespace

std::optional<IssueFigures> setIssueQuantity(qint64 id, double quantity, const QString &owner)
{
    return atomically([&]() -> std::optional<IssueFigures> {
        // Quantity and amount (售价 × new quantity) are set in the same statement as cost.
        Sql q(QStringLiteral("update sale set 数量 = :sl, 金额 = 售价 * (:sl),"));
        // Unit cost is the 进价 of the lowest-id goods row with the line's code. When no goods row
        // has that code, it is the line's own 成本 / 数量 from before the update, or 0 when that
        // quantity was 0. Example: 成本 12 on 数量 4, material gone, new quantity 6 → 成本 18.
        q.add(QStringLiteral("成本 = (:sl) * coalesce((select 进价 from goods where goods.编号 = sale.编号 "
                             "order by goods.id limit 1),"));
        q.add(QStringLiteral("case when 数量 <> 0 then 成本 / 数量 else 0 end)"));
        q.add(QStringLiteral("where id = :id and owner = :w"));
        q.bind("sl", quantity).bind("id", id).bind("w", owner).exec();
        // No row matched, meaning no such line for this owner, so no reread is done.
        if (q.rowsAffected() == 0)
            return std::nullopt;
        return issueFigures(id, owner);
    });
}

std::optional<IssueFigures> setIssuePrice(qint64 id, double price, const QString &owner)
{
    return atomically([&]() -> std::optional<IssueFigures> {
        // 成本 is not in the set list, so a price change alters 金额 and leaves cost as it was.
        Sql q(QStringLiteral("update sale set 售价 = :sj, 金额 = 数量 * (:sj)"));
        q.add(QStringLiteral("where id = :id and owner = :w"));
        q.bind("sj", price).bind("id", id).bind("w", owner).exec();
        if (q.rowsAffected() == 0)
            return std::nullopt;
        return issueFigures(id, owner);
    });
}

void loadIssueLines(const QString &number, const QString &owner)
{
    // The clear and the copy share one transaction, and clearLines' own atomically joins it.
    // Either both happen or neither does.
    atomically([&] {
        clearLines(Kind::ReworkReturn, owner);
        const QString cols = QStringLiteral("编号, 名称, 型号, 规格, 数量, 单位, 售价, 金额, 折扣, 单据编号, "
                                            "备注, 客户, 仓库名称, 成本");
        // Copies the posted detail rows of issue number :dbh in their id order and stamps each one
        // with the owner.
        Sql(QStringLiteral("insert into saleth (%1, owner)").arg(cols))
            .add(QStringLiteral("select %1, :w from saleD where 单据编号 = :dbh order by id").arg(cols))
            .bind("w", owner)
            .bind("dbh", number)
            .exec();
    });
}

Totals totals(Kind kind, const QString &owner)
{
    const bool cost = hasCost(kind);
    // 成本 is selected only when the kind has it, so value(2) is read only in that case.
    Sql q(QStringLiteral("select 数量, 金额%1 from %2 where owner = :w")
              .arg(cost ? QStringLiteral(", 成本") : QString(), info(kind).lines));
    q.bind("w", owner).exec();
    Totals t;
    fmt::FooterSum quantity, amount, costs;
    while (q.next()) {
        // Counts the lines while summing them.
        ++t.lines;
        quantity.add(q.value(0).toDouble());
        amount.add(q.value(1).toDouble());
        if (cost)
            costs.add(q.value(2).toDouble());
    }
    t.quantity = quantity.value();
    // Quantity is left unrounded; amount and cost are rounded to 2 places.
    t.amount = fmt::round(amount.value(), 2);
    t.cost = fmt::round(costs.value(), 2);
    return t;
}

} // namespace mz::documents
