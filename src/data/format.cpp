#include "data/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace mz::fmt {

namespace {

constexpr int kSignificant = 15;

// Above this the value has no fraction worth rounding at any place we use.
constexpr double kNoFraction = 1e15;

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

} // namespace

// Most values are nowhere near a half at the place rounded to: then reading
// them to 15 digits cannot change which way they round, and the result is
// the whole number of units divided by the power of ten (a division of exact
// numbers, so the double nearest the decimal, as reading its text gives).
// Footer sums round every value of a list, so this path has to be quick.
double round(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0 || std::fabs(value) >= kNoFraction)
        return value;
    if (decimals >= 0 && decimals < int(std::size(kPowersOfTen))) {
        const double scale = kPowersOfTen[decimals];
        const double units = std::fabs(value) * scale;
        if (units < 1e13) {
            const double whole = std::floor(units);
            const double fraction = units - whole;
            // What reading to 15 digits and the multiplication may move.
            const double doubt = units * 1e-14 + 1e-12;
            if (std::fabs(fraction - 0.5) > doubt) {
                const double kept = fraction > 0.5 ? whole + 1 : whole;
                if (kept == 0.0)
                    return 0.0;
                const double rounded = kept / scale;
                return value < 0 ? -rounded : rounded;
            }
        }
    }
    return detail::roundByText(value, decimals);
}

double detail::roundByText(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0 || std::fabs(value) >= kNoFraction)
        return value;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", kSignificant - 1, std::fabs(value));
    // buf is "d.dddddddddddddde[+-]XX"
    char digits[kSignificant + 2];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, kSignificant - 1);
    digits[kSignificant] = '\0';
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);

    const int keep = exponent + 1 + decimals; // significant digits to keep
    if (keep >= kSignificant)
        return value;
    if (keep < 0)
        return 0.0;
    long long kept = 0;
    for (int i = 0; i < keep; ++i)
        kept = kept * 10 + (digits[i] - '0');
    if (digits[keep] >= '5')
        ++kept;
    // kept * 10^(exponent + 1 - keep) == kept / 10^decimals
    std::snprintf(buf, sizeof buf, "%llde%d", kept, exponent + 1 - keep);
    const double rounded = std::strtod(buf, nullptr);
    if (rounded == 0.0)
        return 0.0;
    return value < 0 ? -rounded : rounded;
}

QString fixed(double value, int decimals)
{
    double r = round(value, decimals);
    if (r == 0.0)
        r = 0.0; // no "-0.00"
    return QString::number(r, 'f', decimals);
}

QString grouped(double value)
{
    QString text = fixed(value, 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

QString general(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', kSignificant);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E20, 1.5e-07 -> 1.5E-7
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + QLatin1Char('E') + QString::number(exponent);
    }
    return text;
}

QString plain(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? QStringLiteral("0") : QString::number(value);
    QString text = QString::number(value, 'g', kSignificant);
    if (!text.contains(QLatin1Char('e')))
        return text;
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    if (exponent >= 0)
        return QString::number(value, 'f', 0);
    // 15 significant digits after the leading zeros, then the zeros that
    // carry no digit dropped.
    text = QString::number(value, 'f', std::min(kSignificant - 1 - exponent, 330));
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

namespace {

// What an input method may send for the characters of a number: full-width
// digits, point, minus and comma, the ideographic full stop typed for "."
// and the ideographic space. Everything else stays as it is.
QString asciiNumberText(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            t += QChar(char16_t(u'0' + (u - 0xFF10)));
        else if (u == 0xFF0E || u == 0x3002)
            t += QLatin1Char('.');
        else if (u == 0xFF0D || u == 0x2212)
            t += QLatin1Char('-');
        else if (u == 0xFF0B)
            t += QLatin1Char('+');
        else if (u == 0xFF0C)
            t += QLatin1Char(',');
        else if (u == 0x3000)
            t += QLatin1Char(' ');
        else
            t += c;
    }
    return t;
}

} // namespace

bool parseNumber(const QString &text, double *value)
{
    // A sign, the whole part either plain or grouped by threes with commas
    // ("1,234,567"), and an optional fraction. A comma anywhere else would
    // change what was typed ("12,5" is not 125), so it is refused.
    static const QRegularExpression pattern(QStringLiteral(
        "^[+-]?(?:\\d+|\\d{1,3}(?:,\\d{3})+)?(?:\\.\\d*)?$"));
    QString t = asciiNumberText(text).trimmed();
    if (t.isEmpty() || !pattern.match(t).hasMatch())
        return false;
    t.remove(QLatin1Char(','));
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

QString labelName(const QString &label)
{
    QString l = label.trimmed();
    while (l.endsWith(QLatin1Char(':')) || l.endsWith(QChar(0xFF1A)))
        l.chop(1);
    return l.trimmed();
}

QString readNumber(const QString &text, const NumberRule &rule, const QString &label,
                   std::optional<double> *value)
{
    const QString name = labelName(label);
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        if (rule.required)
            return QStringLiteral("请输入%1!").arg(name);
        if (value)
            value->reset();
        return {};
    }
    double v = 0;
    if (!parseNumber(typed, &v)) {
        return rule.whole ? QStringLiteral("“%1”必须是整数，“%2”不是有效的整数。").arg(name, typed)
                          : QStringLiteral("“%1”必须是数字，“%2”不是有效的数字。").arg(name, typed);
    }
    if (rule.whole && v != std::floor(v))
        return QStringLiteral("“%1”必须是整数，“%2”不是有效的整数。").arg(name, typed);
    constexpr double limit = NumberRule::kLimit;
    if (v < rule.minimum || v > rule.maximum || std::fabs(v) >= limit) {
        if (!rule.outOfRange.isEmpty())
            return rule.outOfRange;
        if (std::fabs(v) >= limit)
            return QStringLiteral("“%1”的数值太大了，不能达到一万亿。").arg(name);
        const bool low = rule.minimum > -limit, high = rule.maximum < limit;
        if (low && high)
            return QStringLiteral("“%1”必须在%2到%3之间。").arg(name, plain(rule.minimum), plain(rule.maximum));
        if (rule.minimum == 0.0)
            return QStringLiteral("“%1”不能是负数。").arg(name);
        return v < rule.minimum ? QStringLiteral("“%1”不能小于%2。").arg(name, plain(rule.minimum))
                                : QStringLiteral("“%1”不能大于%2。").arg(name, plain(rule.maximum));
    }
    if (value)
        *value = v == 0.0 ? 0.0 : v; // no "-0" from a typed "-0"
    return {};
}

void FooterSum::add(double value)
{
    if (std::isfinite(value))
        m_units += std::llround(round(value, 4) * 10000.0);
}

QString dateText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
QString timeText(const QTime &time) { return time.toString(QStringLiteral("HH:mm:ss")); }
QString dateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
QString dateKey(const QDate &date) { return date.toString(QStringLiteral("yyyyMMdd")); }

QDate parseDate(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\s*$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace mz::fmt
