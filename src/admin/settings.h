#pragma once

#include <QString>

// The shop's information and program-wide settings: the one row of SysSet.
namespace mz::settings {

struct Company {
    QString name;         // 公司名称
    QString address;      // 地址
    QString telephone;    // 电话
    QString receiptText;  // POS说明
    QString fax;          // 传真
    QString documentText; // 单据说明
    QString remarks;      // 备注
    QString salePrice;    // 使用价格: "零售价" or "批发价"
};

inline const QString kRetailPrice = QStringLiteral("零售价");
inline const QString kWholesalePrice = QStringLiteral("批发价");

// Throws DbError.
Company load();

// Writes every field into the one row (made if the row is missing, so a
// damaged table heals instead of silently keeping nothing). Throws DbError.
void save(const Company &company);

} // namespace mz::settings
