/*
 * Clock::now returns the pinned moment while g_fixed is valid, and the system time otherwise. set,
 * advance and reset all change that one shared moment.
 */
#include "data/clock.h"

namespace mz {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &moment) { g_fixed = moment; }

void Clock::advance(qint64 msecs)
{
    if (g_fixed.isValid())
        g_fixed = g_fixed.addMSecs(msecs);
}

void Clock::reset() { g_fixed = QDateTime(); }

} // namespace mz
