#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace mz {

// The one source of "now" for the program. Tests pin it to a moment.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime time() { return now().time(); }

    // Fixes the clock at the given moment until reset(); for tests.
    static void set(const QDateTime &moment);
    // Moves a fixed clock on; a running clock is not affected.
    static void advance(qint64 msecs);
    static void reset();
};

} // namespace mz
