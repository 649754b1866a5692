#pragma once

#include <QHash>
#include <QString>

namespace mz {

// Who is logged in, for the life of the process. Every screen reads it;
// only a successful login writes it (through SessionWriter), apart from the
// lock time and password hash the operator may change while logged in.
struct SessionData {
    QString operatorId;        // as typed at login, blanks included
    QString operatorName;
    qint64 operatorRowId = 0;  // usertable.id of the operator who logged in
    QString passwordHash;      // that operator's stored hash, for the screen lock
    QString lockTime;          // whole seconds as text, or empty for never
    QHash<QString, bool> permissions; // by usertable permission column
};

class Session {
public:
    static const Session &current();

    bool loggedIn() const { return m_loggedIn; }
    const QString &operatorId() const { return m_data.operatorId; }
    const QString &operatorName() const { return m_data.operatorName; }
    const QString &lockTime() const { return m_data.lockTime; }
    // Seconds of idle time before the screen locks; 0 for never (an empty
    // or non-numeric lock time never locks).
    int lockSeconds() const;
    bool may(const QString &permission) const { return m_data.permissions.value(permission); }
    qint64 operatorRowId() const { return m_data.operatorRowId; }
    // True when the typed text is the password the operator logged in with
    // (blanks around it dropped, letter case counting).
    bool passwordMatches(const QString &typed) const;

private:
    friend class SessionWriter;
    static Session &instance();
    SessionData m_data;
    bool m_loggedIn = false;
};

// The one door through which the session is written; the login uses it,
// and tests that need a logged-in operator.
class SessionWriter {
public:
    static void begin(const SessionData &data);
    static void setLockTime(const QString &lockTime);
    // The logged-in operator's password was changed: the screen lock asks
    // for the new one from now on. Other operators' rows change nothing.
    static void passwordChanged(qint64 operatorRowId, const QString &passwordHash);
    static void clear();
};

} // namespace mz
