/*
 * Holds the lock-time choices, the update that stores one for the operators, and the two pieces
 * that decide when to lock. IdleMonitor filters every application event and restarts its clock on
 * any input. A caller polls idleSeconds and passes it with the lock time to LockTrigger::tick,
 * which returns true once per idle spell.
 */
#include "app/locktime.h"

#include "data/clock.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QCoreApplication>
#include <QEvent>

namespace mz::lock {

const QList<Choice> &choices()
{
    static const QList<Choice> c = {
        {QStringLiteral("5 分钟"), QStringLiteral("300")},   {QStringLiteral("1 小时"), QStringLiteral("3600")},
        {QStringLiteral("20 分钟"), QStringLiteral("1200")}, {QStringLiteral("2 小时"), QStringLiteral("7200")},
        {QStringLiteral("30 分钟"), QStringLiteral("1800")}, {QStringLiteral("不锁定"), QString(QLatin1String(""))},
    };
    return c;
}

int saveLockTime(const QString &seconds, bool allOperators, const Session &session)
{
    return atomically([&] {
        Sql q(QStringLiteral("update usertable set 锁定时间=:sj"));
        // A null QString is replaced by an empty one, so it is stored the same as the 不锁定 choice.
        q.bind(QStringLiteral("sj"), seconds.isNull() ? QString(QLatin1String("")) : seconds);
        if (!allOperators) {
            // The row the login matched, not the ID as typed: blanks typed
            // around the ID would otherwise match no row at all.
            q.add(QStringLiteral("where id=:rid")).bind(QStringLiteral("rid"), session.operatorRowId());
        }
        q.exec();
        // The count comes from inside atomically, so it reports the rows the committed update
        // changed.
        return q.rowsAffected();
    });
}

bool LockTrigger::tick(qint64 idleSeconds, int lockSeconds)
{
    // For a lock time of 300: idle 299 gives false and rearms; idle 300 gives true; idle 301 gives
    // false; and after input, a late tick at idle 310 fires again. A lock time of 0 or less always
    // gives false.
    if (lockSeconds <= 0 || idleSeconds < lockSeconds) {
        m_fired = false;
        return false;
    }
    if (m_fired)
        return false;
    m_fired = true;
    return true;
}

} // namespace mz::lock

namespace mz {

IdleMonitor::IdleMonitor(QObject *parent)
    : QObject(parent), m_lastInput(Clock::now())
{
    // Without an application nothing is filtered, so the idle time only grows until restart is
    // called.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

IdleMonitor::~IdleMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

qint64 IdleMonitor::idleSeconds() const
{
    const qint64 ms = m_lastInput.msecsTo(Clock::now());
    // A negative gap, as after the clock moved back, counts as 0. Whole seconds round down, so
    // 1999 ms gives 1.
    return ms > 0 ? ms / 1000 : 0;
}

void IdleMonitor::restart() { m_lastInput = Clock::now(); }

bool IdleMonitor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        restart();
        break;
    default:
        break;
    }
    // The base result is returned, so input is only noted and still reaches its window.
    return QObject::eventFilter(watched, event);
}

} // namespace mz
