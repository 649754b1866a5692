#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace mz {
class Sql;
}

// The expense register: lines entered into the working list `zcdj` (this
// workstation's own lines only) and posted into `zcdjM`.
namespace mz::expenses {

// 日期, 供应商, 支出项目, 支出金额, 支出帐户, 支出人, 备注.
const QStringList &columns();

struct Line {
    qint64 id = 0;
    QVariantList values; // in the order of columns()
};

// This workstation's working lines, in the order they were added.
QList<Line> workingLines();
// Appends an empty line and gives its id.
qint64 addLine();
// Writes one column of one of this workstation's lines.
void setValue(qint64 id, const QString &column, const QVariant &value);
void removeLine(qint64 id);

// Copies every working line of this workstation into the register and
// empties the list, in one transaction. Returns the lines posted.
int post();

// The value to store for what was typed into a column: a date as
// "yyyy-MM-dd" (also typed 2026-3-5 or 2026/3/5), the amount as a number,
// blank as empty, other texts as typed. Throws mz::Error naming the column
// when a date or an amount is not one.
QVariant fromText(const QString &column, const QString &text);

// The register query: lines of which any of the six text columns holds
// `keyword` (every line with one of them filled, for an empty keyword),
// within from..to (both "yyyy-MM-dd", both ends included) when both are
// given, newest first.
void registerQuery(Sql &q, const QString &keyword, const QString &from, const QString &to);

} // namespace mz::expenses
