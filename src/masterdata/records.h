#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace mz::records {

using Values = QList<QPair<QString, QVariant>>; // column -> value

// The value to store for what a user typed into the box of a column:
// numbers for numeric columns (blank is empty), text for the rest. Throws
// mz::Error naming the column's label when a number is not a number or a
// text is longer than the column holds.
QVariant fromText(const QString &table, const QString &column, const QString &label,
                  const QString &text);

// One row of a master-data table; the column names come from the program,
// never from what a user typed. Each throws DbError.
qint64 insert(const QString &table, const Values &values);
void update(const QString &table, qint64 rowId, const Values &values);
void remove(const QString &table, qint64 rowId);

} // namespace mz::records
