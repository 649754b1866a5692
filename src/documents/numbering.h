#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace mz::numbering {

// One numbered series: its prefix, its two columns in the one-row counter
// table `djno`, and the tables whose stored numbers it must stay above.
struct Series {
    QString prefix;       // "JH", "JT", ...; empty for work orders
    QString dateColumn;   // djno column holding the day of the last reset (yyyymmdd)
    QString numberColumn; // djno column holding the next sequence of that day
    QStringList tables;   // tables holding numbers of this series
    QString numberField = QStringLiteral("单据编号"); // their number column
};

// The series of the numbered document kinds and of work orders.
const Series &purchase();
const Series &purchaseReturn();
const Series &issue();
const Series &transfer();
const Series &scrap();
const Series &workOrder();

// yyyymmdd of the given day.
QString dateText(const QDate &day);

// Prefix + date + sequence, the sequence filled with zeros to five
// digits; sequences beyond 99 999 keep all their digits.
QString format(const Series &series, const QDate &day, qint64 sequence);

// The sequence of `number` when it belongs to `series` on `day`, or -1.
qint64 sequenceOf(const Series &series, const QDate &day, const QString &number);

// The number the next document of the series will carry today (the clock's
// day): 1 on a new day, otherwise one above the highest number stored
// today, or the counter when none is stored. Brings the counter row in line
// with that, as the shop's numbering always has; reserves nothing.
QString assign(const Series &series);

// The final number of a document being stored: the same rule as assign(),
// then the counter moves past it. Runs inside the caller's transaction
// (opens its own when there is none), and takes the write lock on the
// counter row first, so two workstations never get the same number.
QString take(const Series &series);

// Moves the counter one on, as posting does after storing a document.
void advance(const Series &series);

} // namespace mz::numbering
