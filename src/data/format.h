#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

// Number, money, date and time texts, in the one form used everywhere:
// boxes, grids, prints and the database.
namespace mz::fmt {

// Rounds to `decimals` places, halves away from zero. The value is first
// read to 15 significant digits, so 1.005 rounds to 1.01 as a person
// reading "1.005" expects, not to 1.00 as its binary neighbour would.
double round(double value, int decimals);

namespace detail {
// The same rounding always through the 15-digit decimal text; round() takes
// it only where a value lies too near a half to decide from the binary value.
double roundByText(double value, int decimals);
} // namespace detail

QString fixed(double value, int decimals); // "0.00" with decimals = 2
inline QString money(double value) { return fixed(value, 2); }   // "0.00"
inline QString oneDecimal(double value) { return fixed(value, 1); } // "0.0"
QString grouped(double value);   // "##,###,###,###.##": 1234.5 -> "1,234.5"
QString general(double value);   // shortest form up to 15 significant digits

// Reads a number typed by a user: blanks around it, a sign, one decimal
// point and commas between groups of three digits of the whole part
// ("1,234.5"); full-width digits, point and minus from an input method
// count as their ASCII forms. Returns false for anything else, including
// an empty text, a misplaced comma ("12,5"), an exponent and NaN or
// infinity.
bool parseNumber(const QString &text, double *value);

// Column sums of grids: every value is taken to four decimal places and
// added as a whole number of ten-thousandths, so long columns add up to
// what the rows show (1.23456 adds as 1.2346).
class FooterSum {
public:
    void add(double value);
    void clear() { m_units = 0; }
    double value() const { return double(m_units) / 10000.0; }

private:
    qint64 m_units = 0;
};

// Dates, times and date-times as stored and shown: "yyyy-MM-dd",
// "HH:mm:ss", "yyyy-MM-dd HH:mm:ss"; dateKey is "yyyyMMdd".
QString dateText(const QDate &date);
QString timeText(const QTime &time);
QString dateTimeText(const QDateTime &moment);
QString dateKey(const QDate &date);
// Reads "yyyy-MM-dd" (also with one-digit month or day, or '/' or '.'
// between the parts). An invalid date for anything else.
QDate parseDate(const QString &text);

} // namespace mz::fmt
