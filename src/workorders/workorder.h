#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace mz {
class Sql;
}

// The rules of a business work order that do not need a screen: amounts,
// the owed amount, the dates and the receipt texts, and the receipt and
// commission query.
namespace mz::workorder {

// Quantity × unit price to one decimal, an exact half away from zero
// (3 × 2.25 = 6.8).
double lineAmount(double quantity, double unitPrice);
// The sum of the line amounts there are, to one decimal.
double total(const QList<double> &lineAmounts);

// 欠款: the total less what was received and the deposit, each counted
// only when it is filled in.
double owed(double total, std::optional<double> received, std::optional<double> deposit);

// 2009年09月16日.
QString chineseDate(const QDate &date);

// The digit text a receipt places in its boxes 万 千 百 十 元 角: "￥" and the
// amount to one decimal without its point (1234.5 -> ￥12345, 80 -> ￥800),
// at most 15 digits.
QString receiptDigits(double amount);

// Conditions of the receipt and commission query; empty ones are left out
// (the dates only apply when both are given, as "yyyy-MM-dd").
struct Conditions {
    QString from;
    QString to;
    QString customer;
    QString taker; // 接单员
    QString maker; // 制作人
};

// Every column of the register but the picture, with 接单提成 and 制作提成
// computed as (收款金额 + 定金) × rate / 100 (an empty amount or rate counts
// as 0), newest first; only orders that still owe money when owingOnly.
void commissionQuery(Sql &q, const Conditions &conditions, bool owingOnly);

// The register's columns that a query shows (all but 附图 and the two
// commissions, which are computed).
const QStringList &shownColumns();

// The work order being entered: this workstation's one row of `ywd`.
using Values = QList<QPair<QString, QVariant>>; // column -> value

// The columns of the row on screen (every column of ywd but the number
// and the workstation's own).
const QStringList &orderColumns();

// Deletes what this workstation left in `ywd` and starts a new empty row
// dated `day`; gives its id.
qint64 startOrder(const QDate &day);
// Writes the boxes' values into this workstation's row.
void saveOrder(qint64 id, const Values &values);
// Registers the row: copies it into `ywdM` under the final number, taken
// inside the same transaction, and deletes it from `ywd`. Gives the number.
// Throws mz::Error when this workstation has no such row.
QString confirm(qint64 id);
// The company name printed on receipts and sheets.
QString companyName();

// A registered work order as the receipt screen loads it: every column of
// `ywdM` and its version.
struct Registered {
    QHash<QString, QVariant> values;
    qint64 version = 0;
};
std::optional<Registered> findOrder(const QString &number);
// The numbers of the orders that still owe money.
QStringList owingNumbers();

enum class ReceiptResult { Saved, Changed };
// Saves a receipt on the order loaded at `version`: 收款金额, 欠款 and
// 是否开发票, and one row of the receipt history, in one unit of work. The
// amount owed is computed there from the order's row as it reads it
// (制作金额 less the amount received and 定金), never taken from a screen.
// Changed, writing nothing, when the order was changed (or removed) since
// it was loaded.
ReceiptResult saveReceipt(const QString &number, qint64 version, std::optional<double> received,
                          const QString &invoiced);

struct Receipt {
    QString date, time, operatorId, invoiced;
    QVariant before, after, owed;
};
QList<Receipt> receiptsOf(const QString &number);

} // namespace mz::workorder
