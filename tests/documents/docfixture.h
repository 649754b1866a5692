/*
 * Shared helpers for the document tests: they insert a material with fixed 型号, 规格, 单位 and 供应商
 * values, read a material's stock, and read one integer from a query.
 */
#pragma once

#include "data/sql.h"

#include <QString>

namespace mz::test {

// A material row for document tests.
inline void addMaterial(const QString &code, const QString &name, double stock, double cost,
                        double price, const QString &barcode = {}, const QString &pinyin = {},
                        const QString &wubi = {})
{
    // 型号, 规格, 单位 and 供应商 are fixed, 备注 is empty, and barcode, pinyin and wubi default to empty
    // strings.
    Sql(QStringLiteral("insert into goods (编号, 名称, 仓库数量, 型号, 规格, 单位, 进价, 售价, 商品编码, "
                       "拼音码, 五笔码, 供应商, 备注)"))
        .add(QStringLiteral("values (:bh, :mc, :sl, 'M', 'S', '张', :jj, :sj, :tm, :py, :wb, '甲供应商', '')"))
        .bind("bh", code)
        .bind("mc", name)
        .bind("sl", stock)
        .bind("jj", cost)
        .bind("sj", price)
        .bind("tm", barcode)
        .bind("py", pinyin)
        .bind("wb", wubi)
        .exec();
}

inline double stockOf(const QString &code)
{
    // The code is bound, and the match follows the database's comparison rules for 编号.
    return Sql(QStringLiteral("select 仓库数量 from goods where 编号 = :bh")).bind("bh", code).scalar().toDouble();
}

inline int countOf(const QString &statement)
{
    // The statement text runs as given, with no parameters bound.
    return Sql(statement).scalar().toInt();
}

} // namespace mz::test
