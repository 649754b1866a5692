/*
 * add() raises the stock of every goods row with the code and reads each new figure back through
 * `returning`. It then writes one stocklog row per changed row. recordSet() logs a figure that was
 * set directly as the difference between after and before. write() stamps each log row with the
 * operator from Session and with the date and time from Clock, stored as text.
 */
#include "data/stocklog.h"

#include "data/clock.h"
#include "data/format.h"
#include "data/sql.h"
#include "session/session.h"

#include <QVarLengthArray>

namespace mz::stocklog {

namespace {

void write(const QString &code, double change, double after, const Source &source)
{
    // The clock is read once, so the date and time columns come from the same moment.
    const QDateTime now = Clock::now();
    Sql(QStringLiteral("insert into stocklog (编号, 变动数量, 结存数量, 来源, 单据编号, 工号, 日期, 时间)"))
        .add(QStringLiteral("values (:bh, :bd, :jc, :ly, :dj, :gh, :rq, :sj)"))
        .bind("bh", code)
        .bind("bd", change)
        .bind("jc", after)
        .bind("ly", source.what)
        .bind("dj", source.number)
        .bind("gh", Session::current().operatorId())
        .bind("rq", fmt::dateText(now.date()))
        .bind("sj", fmt::timeText(now.time()))
        .exec();
}

} // namespace

int add(const QString &code, double change, const Source &source)
{
    // The code column is compared as stored (codes are stored trimmed), so
    // the update finds its rows through the index.
    Sql q(QStringLiteral("update goods set 仓库数量 = coalesce(仓库数量, 0) + (:sl)"));
    q.add(QStringLiteral("where 编号 = :bh"));
    q.add(QStringLiteral("returning 仓库数量"));
    q.bind("sl", change).bind("bh", code).exec();
    // Every new figure is read out before any log row is inserted; a code shared by two rows gives
    // two log rows and returns 2.
    QVarLengthArray<double, 2> after;
    while (q.next())
        after.append(q.value(0).toDouble());
    for (const double figure : after)
        write(code, change, figure, source);
    return int(after.size());
}

void recordSet(const QString &code, double before, double after, const Source &source)
{
    // Exact comparison: only identical figures skip logging.
    if (before == after)
        return;
    // Before 10 and after 7 logs a change of -3 with a resulting figure of 7.
    write(code, after - before, after, source);
}

} // namespace mz::stocklog
