#pragma once

#include "data/error.h"
#include "data/format.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace mz::records {

using Values = QList<QPair<QString, QVariant>>; // column -> value

// What the box of a numeric column takes: prices, costs and amounts are
// not negative, commission rates lie between 0 and 100, limits and counts
// are whole numbers that fit their column, and nothing reaches 10^12.
fmt::NumberRule numberRule(const QString &table, const QString &column);
bool isNumeric(const QString &table, const QString &column);

// The value to store for what a user typed into the box of a column:
// numbers for numeric columns (blank is empty) read by the column's rule,
// text for the rest. Throws mz::Error naming the column's label when a
// number is refused or a text is longer than the column holds.
QVariant fromText(const QString &table, const QString &column, const QString &label,
                  const QString &text);

// A value the table cannot take from this row, with the column it is in,
// so the screen can put the cursor into its box.
class ValueRefused : public Error {
public:
    ValueRefused(const QString &column, const QString &message) : Error(message), m_column(column) {}
    const QString &column() const noexcept { return m_column; }

private:
    QString m_column;
};

// One row of a master-data table; the column names come from the program,
// never from what a user typed. Each throws DbError.
//
// A material's code is stored without the blanks around it, and one that
// another material has is refused (ValueRefused naming that material,
// codeInUse), checked in the same unit of work as the write; a material
// that keeps its code is not refused.
qint64 insert(const QString &table, const Values &values);
void update(const QString &table, qint64 rowId, const Values &values);
void remove(const QString &table, qint64 rowId);

// "编号(条码)“A-001”已经是材料“铝板”的编号，请换一个编号!"
QString codeInUse(const QString &code, const QString &material);

} // namespace mz::records
