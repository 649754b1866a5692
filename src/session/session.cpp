/*
 * Keeps one Session in a function-local static. Screens read it through current() as const, while
 * the friend SessionWriter writes it through instance().
 */
#include "session/session.h"

#include "session/passwords.h"

namespace mz {

Session &Session::instance()
{
    static Session s;
    return s;
}

const Session &Session::current() { return instance(); }

int Session::lockSeconds() const
{
    bool ok = false;
    const int seconds = m_data.lockTime.trimmed().toInt(&ok);
    // "90" gives 90; "", "abc", "0" and "-5" all give 0, meaning never lock.
    return ok && seconds > 0 ? seconds : 0;
}

bool Session::passwordMatches(const QString &typed) const
{
    return m_loggedIn && passwords::verify(typed, m_data.passwordHash);
}

void SessionWriter::begin(const SessionData &data)
{
    Session &s = Session::instance();
    s.m_data = data;
    s.m_loggedIn = true;
}

void SessionWriter::setLockTime(const QString &lockTime) { Session::instance().m_data.lockTime = lockTime; }

void SessionWriter::passwordChanged(qint64 operatorRowId, const QString &passwordHash)
{
    Session &s = Session::instance();
    // Ignored while logged out, or when another operator's row changed.
    if (s.m_loggedIn && s.m_data.operatorRowId == operatorRowId)
        s.m_data.passwordHash = passwordHash;
}

void SessionWriter::clear()
{
    Session &s = Session::instance();
    s.m_data = {};
    s.m_loggedIn = false;
}

} // namespace mz
