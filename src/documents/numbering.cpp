#include "documents/numbering.h"

#include "data/clock.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mz::numbering {

namespace {

Series documentSeries(const char *prefix, const char *date, const char *number, const char *held,
                      const char *header)
{
    return {QString::fromUtf8(prefix), QString::fromUtf8(date), QString::fromUtf8(number),
            {QString::fromUtf8(held), QString::fromUtf8(header)}};
}

// The counter row's sequence for its day, when it is one the numbering can
// go on from: a whole number from 1 to a billion. A figure typed into the
// row by hand (negative, not a number, 19 digits) is not: the numbers
// stored that day say what comes next instead, so the numbering never
// produces a number of absurd length or wraps around.
constexpr qint64 kMostPerDay = 1000000000;

struct Counter {
    QString day;
    std::optional<qint64> next; // none when implausible
};

std::optional<qint64> plausibleSequence(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    qint64 next = 0;
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= double(kMostPerDay);
        next = ok ? qint64(d) : 0;
    } else {
        next = value.toString().trimmed().toLongLong(&ok);
    }
    if (!ok || next < 1 || next > kMostPerDay)
        return std::nullopt;
    return next;
}

// The counter row; a database that has lost it gets a fresh one, which
// starts every series at 1 on its next day.
Counter readCounter(const Series &series)
{
    Sql q(QStringLiteral("select %1, %2 from djno order by id").arg(series.dateColumn,
                                                                     series.numberColumn));
    q.exec();
    if (!q.next()) {
        Sql(QStringLiteral("insert into djno (进货日期, 进货编号, 进退日期, 进退编号, 销售日期, "
                           "销售编号, 调拨日期, 调拨编号, 报废日期, 报废编号, 业务单日期, 业务单号) "
                           "values ('', 1, '', 1, '', 1, '', 1, '', 1, '', 1)"))
            .exec();
        return {QString(), 1};
    }
    return {q.value(0).toString(), plausibleSequence(q.value(1))};
}

void writeCounter(const Series &series, const QString *day, qint64 next)
{
    Sql q(QStringLiteral("update djno set %1 = :n").arg(series.numberColumn));
    q.bind("n", next);
    if (day) {
        q.add(QStringLiteral(", %1 = :d").arg(series.dateColumn));
        q.bind("d", *day);
    }
    q.exec();
}

// The highest sequence with `digits` digits stored on the day `head`
// names (prefix and yyyymmdd) in `table`, -1 for none. The numbers of one
// length and day are a range of the index on (length, number), read from
// its top: the first that is a sequence of ours (not typed in by hand) is
// the highest. The range is said twice, once as a pair: alone, the plain
// conditions let the server's plan for the prepared statement take the
// unique index on the number instead, which holds the day's numbers of
// every length mixed and reads through all of them on a busy day.
qint64 highestWithDigits(const Series &series, const QString &table, const QDate &day, int digits)
{
    const QString head = series.prefix + dateText(day);
    QString high = head + QString(digits, QLatin1Char('9'));
    const QString low = head + (digits == 5 ? QStringLiteral("00000")
                                            : QLatin1Char('1') + QString(digits - 1, QLatin1Char('0')));
    const QString &n = series.numberField;
    constexpr int kPage = 16;
    for (bool first = true;; first = false) {
        const QString below = first ? QStringLiteral("<=") : QStringLiteral("<");
        Sql q(QStringLiteral("select %1 from %2").arg(n, table));
        q.add(QStringLiteral("where length(%1) = :len and %1 >= :lo and %1 %2 :hi").arg(n, below));
        q.add(QStringLiteral("and (length(%1), %1) >= (:len2, :lo2) and (length(%1), %1) %2 (:len3, :hi2)").arg(n, below));
        q.add(QStringLiteral("order by %1 desc limit %2").arg(n).arg(kPage));
        const qsizetype length = head.size() + digits;
        q.bind("len", length).bind("lo", low).bind("hi", high);
        q.bind("len2", length).bind("lo2", low).bind("len3", length).bind("hi2", high);
        q.exec();
        int rows = 0;
        while (q.next()) {
            ++rows;
            high = q.value(0).toString();
            const qint64 seq = sequenceOf(series, day, high);
            if (seq >= 0)
                return seq;
        }
        if (rows < kPage)
            return -1;
    }
}

// The highest sequence stored on `day` in the series' tables, -1 for none.
// Compared as numbers: the longest number of the day is the highest, and
// among numbers of one length the text order is the numeric order. A few
// index lookups whatever the number of documents, that day or before.
qint64 highestToday(const Series &series, const QDate &day)
{
    // Ten digits and more would be past a billion documents a day: typed
    // in by hand, not ours to go on from.
    constexpr int kMostDigits = 9;
    qint64 highest = -1;
    for (const QString &table : series.tables) {
        for (int digits = 5; digits <= kMostDigits; ++digits) {
            const qint64 seq = highestWithDigits(series, table, day, digits);
            if (seq < 0 && digits > 5)
                break;
            highest = std::max(highest, seq);
        }
    }
    return highest;
}

// The shop's numbering rule; leaves the counter at the returned sequence.
qint64 nextSequence(const Series &series)
{
    const QDate today = Clock::today();
    const QString day = dateText(today);
    const Counter counter = readCounter(series);
    const qint64 highest = highestToday(series, today);
    if (counter.day.trimmed() != day) {
        // A new day starts at 1, unless the counter was restored from an
        // older copy after documents of today were stored.
        const qint64 first = highest >= 0 ? highest + 1 : 1;
        writeCounter(series, &day, first);
        return first;
    }
    if (highest >= 0) {
        writeCounter(series, nullptr, highest + 1);
        return highest + 1;
    }
    if (!counter.next) {
        writeCounter(series, nullptr, 1);
        return 1;
    }
    return *counter.next;
}

} // namespace

const Series &purchase()
{
    static const Series s = documentSeries("JH", "进货日期", "进货编号", "purgd", "purM");
    return s;
}

const Series &purchaseReturn()
{
    static const Series s = documentSeries("JT", "进退日期", "进退编号", "purthgd", "purthM");
    return s;
}

const Series &issue()
{
    static const Series s = documentSeries("XS", "销售日期", "销售编号", "salegd", "saleM");
    return s;
}

const Series &transfer()
{
    static const Series s = documentSeries("DB", "调拨日期", "调拨编号", "movegd", "moveM");
    return s;
}

const Series &scrap()
{
    static const Series s = documentSeries("BF", "报废日期", "报废编号", "badgd", "badM");
    return s;
}

const Series &workOrder()
{
    static const Series s = {QString(), QStringLiteral("业务单日期"), QStringLiteral("业务单号"),
                             {QStringLiteral("ywdM")}, QStringLiteral("业务单号")};
    return s;
}

QString dateText(const QDate &day) { return day.toString(QStringLiteral("yyyyMMdd")); }

QString format(const Series &series, const QDate &day, qint64 sequence)
{
    return series.prefix + dateText(day) + QStringLiteral("%1").arg(sequence, 5, 10, QLatin1Char('0'));
}

qint64 sequenceOf(const Series &series, const QDate &day, const QString &number)
{
    const QString head = series.prefix + dateText(day);
    if (!number.startsWith(head, Qt::CaseInsensitive))
        return -1;
    const QStringView tail = QStringView(number).mid(head.size());
    // Five digits at least; more only beyond 99 999, never with a leading zero.
    if (tail.size() < 5 || tail.size() > 15 || (tail.size() > 5 && tail.front() == QLatin1Char('0')))
        return -1;
    for (const QChar c : tail) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    return tail.toLongLong();
}

QString assign(const Series &series)
{
    // Atomically: brought in line, the counter row is written, which may
    // collide with another workstation writing it.
    const qint64 seq = atomically([&] { return nextSequence(series); });
    return format(series, Clock::today(), seq);
}

QString take(const Series &series)
{
    Transaction t;
    // Writing the row first takes its lock on every engine, so a second
    // workstation's numbering waits here until this transaction ends.
    Sql(QStringLiteral("update djno set %1 = %1").arg(series.numberColumn)).exec();
    const qint64 seq = nextSequence(series);
    writeCounter(series, nullptr, seq + 1);
    t.commit();
    return format(series, Clock::today(), seq);
}

void advance(const Series &series)
{
    Transaction t;
    const Counter counter = readCounter(series);
    const qint64 next = counter.next ? *counter.next : nextSequence(series);
    writeCounter(series, nullptr, next + 1);
    t.commit();
}

} // namespace mz::numbering
