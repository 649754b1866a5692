#pragma once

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

// One row of a master-data table; the column names come from the program,
// never from what a user typed. Each throws DbError.
qint64 insert(const QString &table, const Values &values);
void update(const QString &table, qint64 rowId, const Values &values);
void remove(const QString &table, qint64 rowId);

} // namespace mz::records
