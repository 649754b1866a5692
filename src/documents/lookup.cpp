/*
 * Builds goods queries for finding materials and reads a goods row into a Material. searchLines
 * fills the caller's Sql with the select, its conditions and the bound '%text%' patterns, but does
 * not execute it; the caller runs it. materialForLine runs its own queries: first an exact code
 * match, then, unless `exactly` is set, the first code that contains the text.
 */
#include "documents/lookup.h"

#include "data/database.h"
#include "data/sql.h"

namespace mz::documents {

namespace {

void searchLines(Sql &q, const QString &text, SearchColumns columns, bool indexed)
{
    q.add(QStringLiteral("select * from goods"));
    // Empty text adds no conditions: every material, in id order.
    if (text.isEmpty()) {
        q.add(QStringLiteral("order by id"));
        return;
    }
    QString candidates;
    QString value;
    // The dialect may return a condition that narrows rows through the substring index, plus a
    // value to bind to :fts. An empty condition means the index cannot serve this text, and the
    // plain scan is used.
    if (indexed) {
        candidates = Db::dialect().substringCandidates(QStringLiteral("goods"), text,
                                                       QStringLiteral("fts"), &value);
    }
    // Each contains() condition names its own placeholder; all of them are bound below to the same
    // pattern.
    const Dialect &d = Db::dialect();
    QStringList any = {d.contains(QStringLiteral("编号"), QStringLiteral("bh"))};
    if (columns == SearchColumns::WithBarcode)
        any << d.contains(QStringLiteral("商品编码"), QStringLiteral("spbm"));
    any << d.contains(QStringLiteral("名称"), QStringLiteral("mc"))
        << d.contains(QStringLiteral("拼音码"), QStringLiteral("pym"))
        << d.contains(QStringLiteral("五笔码"), QStringLiteral("wbm"));
    const QString anyColumn = any.join(QStringLiteral(" or "));
    if (candidates.isEmpty()) {
        q.add(QStringLiteral("where ") + anyColumn);
    } else {
        q.add(QStringLiteral("where ") + candidates).bind(QStringLiteral("fts"), value);
        q.add(QStringLiteral("and (") + anyColumn + QLatin1Char(')'));
    }
    q.add(QStringLiteral("order by id"));
    // The text is wrapped in %, so "12" becomes "%12%".
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    q.bind("bh", pattern).bind("mc", pattern).bind("pym", pattern).bind("wbm", pattern);
    // spbm is bound only when its condition was added above.
    if (columns == SearchColumns::WithBarcode)
        q.bind("spbm", pattern);
}

} // namespace

void materialSearch(Sql &q, const QString &text, SearchColumns columns)
{
    searchLines(q, text, columns, true);
}

void materialScan(Sql &q, const QString &text, SearchColumns columns)
{
    searchLines(q, text, columns, false);
}

Material materialFrom(const Sql &q)
{
    Material m;
    m.id = q.value(QStringLiteral("id")).toLongLong();
    m.code = q.value(QStringLiteral("编号")).toString();
    m.name = q.value(QStringLiteral("名称")).toString();
    m.model = q.value(QStringLiteral("型号")).toString();
    m.spec = q.value(QStringLiteral("规格")).toString();
    m.unit = q.value(QStringLiteral("单位")).toString();
    m.remark = q.value(QStringLiteral("备注")).toString();
    m.supplier = q.value(QStringLiteral("供应商")).toString();
    m.cost = q.value(QStringLiteral("进价")).toDouble();
    m.price = q.value(QStringLiteral("售价")).toDouble();
    return m;
}

std::optional<Material> materialForLine(const QString &text, bool exactly)
{
    {
        // The code as typed: through the index on 编号.
        Sql q(QStringLiteral("select * from goods"));
        // Exact match first, lowest id first. Example: with codes "A1" and "XA1", the text "A1"
        // returns "A1" here and never reaches the contains search.
        q.add(QStringLiteral("where 编号 = :bh order by id")).bind("bh", text).exec();
        if (q.next())
            return materialFrom(q);
    }
    if (exactly)
        return std::nullopt;
    // Fallback: the lowest-id material whose code contains the text anywhere.
    Sql q(QStringLiteral("select * from goods"));
    q.add(QStringLiteral("where %1 order by id").arg(Db::dialect().contains(QStringLiteral("编号"), QStringLiteral("bh"))));
    q.bind("bh", QLatin1Char('%') + text + QLatin1Char('%')).exec();
    if (q.next())
        return materialFrom(q);
    return std::nullopt;
}

} // namespace mz::documents
