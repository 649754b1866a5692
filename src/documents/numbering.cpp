#include "documents/numbering.h"

#include "data/clock.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <algorithm>

namespace mz::numbering {

namespace {

Series documentSeries(const char *prefix, const char *date, const char *number, const char *held,
                      const char *header)
{
    return {QString::fromUtf8(prefix), QString::fromUtf8(date), QString::fromUtf8(number),
            {QString::fromUtf8(held), QString::fromUtf8(header)}};
}

struct Counter {
    QString day;
    qint64 next = 1;
};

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
        return {};
    }
    return {q.value(0).toString(), q.value(1).isNull() ? 1 : q.value(1).toLongLong()};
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

// The highest sequence stored today in the series' tables, -1 for none.
// Compared as numbers: the longest number of the day is the highest, and
// among numbers of one length the text order is the numeric order.
qint64 highestToday(const Series &series, const QDate &day)
{
    const QString pattern = series.prefix + dateText(day) + QLatin1Char('%');
    qint64 highest = -1;
    for (const QString &table : series.tables) {
        Sql q(QStringLiteral("select %1 from %2").arg(series.numberField, table));
        q.add(QStringLiteral("where %1 like :p").arg(series.numberField));
        q.add(QStringLiteral("order by length(%1) desc, %1 desc").arg(series.numberField));
        q.bind("p", pattern);
        q.exec();
        while (q.next()) {
            // A number typed by hand into the table may not parse; the
            // next one down may.
            const qint64 seq = sequenceOf(series, day, q.value(0).toString());
            if (seq >= 0) {
                highest = std::max(highest, seq);
                break;
            }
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
    if (counter.next < 1) {
        writeCounter(series, nullptr, 1);
        return 1;
    }
    return counter.next;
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
    const qint64 seq = atomically([&] { return nextSequence(series); });
    return format(series, Clock::today(), seq);
}

QString take(const Series &series)
{
    const qint64 seq = atomically([&] {
        // Writing the row first takes its lock on every engine, so a second
        // workstation's numbering waits here until this transaction ends.
        Sql(QStringLiteral("update djno set %1 = %1").arg(series.numberColumn)).exec();
        const qint64 taken = nextSequence(series);
        writeCounter(series, nullptr, taken + 1);
        return taken;
    });
    return format(series, Clock::today(), seq);
}

void advance(const Series &series)
{
    atomically([&] {
        const Counter counter = readCounter(series);
        writeCounter(series, nullptr, counter.next + 1);
    });
}

} // namespace mz::numbering
