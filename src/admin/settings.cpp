/*
 * Reads and writes the one row of sysset. load() maps columns onto Company fields. save() first
 * makes the row when the table is empty, then overwrites every field in the same transaction.
 */
#include "admin/settings.h"

#include "data/sql.h"
#include "data/transaction.h"

namespace mz::settings {

Company load()
{
    Sql q(QStringLiteral("select * from sysset"));
    q.exec();
    Company c;
    // An empty table gives a Company whose fields are all empty strings, salePrice included.
    if (!q.next())
        return c;
    auto text = [&q](const char *column) { return q.value(QString::fromUtf8(column)).toString(); };
    c.name = text("公司名称");
    c.address = text("地址");
    c.telephone = text("电话");
    c.receiptText = text("POS说明");
    c.fax = text("传真");
    c.documentText = text("单据说明");
    c.remarks = text("备注");
    c.salePrice = text("使用价格");
    return c;
}

void save(const Company &c)
{
    atomically([&] {
        // A missing row is inserted with the retail price so the update below has a row to write
        // into.
        if (Sql(QStringLiteral("select count(*) from sysset")).scalar().toInt() == 0)
            Sql(QStringLiteral("insert into sysset (使用价格) values (:jg)")).bind(QStringLiteral("jg"), kRetailPrice).exec();
        // The update has no where clause, so it writes every row of sysset.
        Sql q(QStringLiteral("update sysset set 公司名称 = :gsmc, 地址 = :dz, 电话 = :dh, POS说明 = :pos,"));
        q.add(QStringLiteral("传真 = :cz, 单据说明 = :djsm, 备注 = :bz, 使用价格 = :syjg"));
        q.bind(QStringLiteral("gsmc"), c.name)
            .bind(QStringLiteral("dz"), c.address)
            .bind(QStringLiteral("dh"), c.telephone)
            .bind(QStringLiteral("pos"), c.receiptText)
            .bind(QStringLiteral("cz"), c.fax)
            .bind(QStringLiteral("djsm"), c.documentText)
            .bind(QStringLiteral("bz"), c.remarks)
            .bind(QStringLiteral("syjg"), c.salePrice)
            .exec();
    });
}

} // namespace mz::settings
