#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <optional>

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
// The shortest form up to 15 significant digits without an exponent, as a
// person types a number: 1E20 is "100000000000000000000", 1.5E-7 is
// "0.00000015". Grids and boxes show numbers this way, so what a box shows
// is what its reader takes back.
QString plain(double value);

// Reads a number typed by a user: blanks around it, a sign, one decimal
// point and commas between groups of three digits of the whole part
// ("1,234.5"); full-width digits, point and minus from an input method
// count as their ASCII forms. Returns false for anything else, including
// an empty text, a misplaced comma ("12,5"), an exponent and NaN or
// infinity.
bool parseNumber(const QString &text, double *value);

// What a number box takes besides being a number: its range (both ends
// included), whole numbers only, whether it may stay empty. Every number
// typed by a user is also kept below 10^12 in size: beyond that it is a
// slip of the finger, not a price or a quantity of this shop.
struct NumberRule {
    double minimum = -kLimit;
    double maximum = kLimit;
    bool whole = false;
    bool required = false;
    // Said instead of the usual text when the number is out of range
    // (the box's own wording); empty for the usual text.
    QString outOfRange = {};

    static constexpr double kLimit = 1e12; // every number stays below it in size
    static NumberRule any() { return {}; }
    static NumberRule notNegative() { return {0.0}; }
    static NumberRule percent() { return {0.0, 100.0}; }
    // A whole number that fits an integer column.
    static NumberRule count(double minimum = -2147483647.0) { return {minimum, 2147483647.0, true}; }
};

// Reads what was typed into a box labelled `label` ("进价：", the colon is
// dropped in messages) by its rule. Returns an empty text when the text is
// taken: *value holds the number, or nothing for an empty box that may
// stay empty. Otherwise returns the message that says what is wrong.
QString readNumber(const QString &text, const NumberRule &rule, const QString &label,
                   std::optional<double> *value);
// The label as messages name it: blanks and the trailing colon dropped.
QString labelName(const QString &label);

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
