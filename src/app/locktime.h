#pragma once

#include "session/session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace mz::lock {

// The items of the lock-time settings, in the order the screen lists them,
// with the seconds stored for each ("" never locks).
struct Choice {
    QString caption;
    QString seconds;
};
const QList<Choice> &choices();

// Stores the lock time for every operator, or else for the logged-in one.
// Returns the number of operators changed. Throws DbError.
int saveLockTime(const QString &seconds, bool allOperators, const Session &session);

// Decides, tick by tick, when the idle time has reached the lock time.
// It fires once per idle spell: not again while the idle time keeps
// growing, and again only after input has brought the idle time back
// below the lock time. A tick that comes late (a busy moment) still fires.
class LockTrigger {
public:
    // lockSeconds 0 never locks.
    bool tick(qint64 idleSeconds, int lockSeconds);

private:
    bool m_fired = false;
};

} // namespace mz::lock

namespace mz {

// Time since the last keyboard or mouse input reached any window of the
// program, measured on the program's clock. Installed once on the
// application; every input restarts the count.
class IdleMonitor : public QObject {
    Q_OBJECT
public:
    explicit IdleMonitor(QObject *parent = nullptr);
    ~IdleMonitor() override;

    qint64 idleSeconds() const;
    void restart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDateTime m_lastInput;
};

} // namespace mz
