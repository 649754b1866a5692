#include "masterdata/records.h"

#include "data/error.h"
#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"

#include <cmath>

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

QString cleanLabel(const QString &label)
{
    QString l = label.trimmed();
    while (l.endsWith(QLatin1Char(':')) || l.endsWith(QChar(0xFF1A)))
        l.chop(1);
    return l;
}

} // namespace

QVariant fromText(const QString &table, const QString &column, const QString &label,
                  const QString &text)
{
    const schema::Column *c = findColumn(table, column);
    switch (c->type) {
    case ColumnType::Double:
    case ColumnType::Currency:
    case ColumnType::Decimal:
    case ColumnType::Number:
    case ColumnType::Long: {
        if (text.trimmed().isEmpty())
            return {};
        double v = 0;
        if (!fmt::parseNumber(text, &v))
            throw Error(QStringLiteral("“%1”必须是数字，“%2”不是有效的数字。").arg(cleanLabel(label), text.trimmed()));
        if (c->type == ColumnType::Long) {
            if (v != std::floor(v) || std::fabs(v) > 2147483647.0)
                throw Error(QStringLiteral("“%1”必须是整数，“%2”不是有效的整数。").arg(cleanLabel(label), text.trimmed()));
            return QVariant(qlonglong(v));
        }
        return QVariant(v);
    }
    case ColumnType::Text:
        if (c->width > 0 && text.size() > c->width)
            throw Error(QStringLiteral("“%1”最多只能输入 %2 个字。").arg(cleanLabel(label)).arg(c->width));
        return text;
    default:
        return text;
    }
}

qint64 insert(const QString &table, const Values &values)
{
    QStringList columns;
    QStringList placeholders;
    for (qsizetype i = 0; i < values.size(); ++i) {
        columns << findColumn(table, values[i].first)->name;
        placeholders << QStringLiteral(":v%1").arg(i);
    }
    Sql q(QStringLiteral("insert into %1 (%2)").arg(knownTable(table).name, columns.join(QStringLiteral(", "))));
    q.add(QStringLiteral("values (%1)").arg(placeholders.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bind(QStringLiteral("v%1").arg(i), values[i].second);
    q.exec();
    return q.lastInsertId().toLongLong();
}

void update(const QString &table, qint64 rowId, const Values &values)
{
    if (values.isEmpty())
        return;
    QStringList sets;
    for (qsizetype i = 0; i < values.size(); ++i)
        sets << QStringLiteral("%1 = :v%2").arg(findColumn(table, values[i].first)->name).arg(i);
    Sql q(QStringLiteral("update %1 set %2").arg(knownTable(table).name, sets.join(QStringLiteral(", "))));
    q.add(QStringLiteral("where id = :id"));
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bind(QStringLiteral("v%1").arg(i), values[i].second);
    q.bind(QStringLiteral("id"), rowId).exec();
}

void remove(const QString &table, qint64 rowId)
{
    Sql q(QStringLiteral("delete from %1 where id = :id").arg(knownTable(table).name));
    q.bind(QStringLiteral("id"), rowId).exec();
}

} // namespace mz::records
