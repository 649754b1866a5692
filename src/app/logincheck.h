#pragma once

#include "session/session.h"

#include <QList>
#include <QString>

#include <optional>

namespace mz::login {

// One row of the operator list the login screen offers.
struct OperatorEntry {
    qint64 rowId = 0;
    QString id;   // 工号
    QString name; // 姓名
};

// Every operator, ordered by 工号. Throws DbError.
QList<OperatorEntry> operatorList();

// True when usertable holds no operator at all: the first start, when the
// first operator must be created before anyone can log in.
bool needsFirstOperator();

// Creates the first operator with every permission. Refuses (mz::Error)
// when an operator exists already, so this can never add a second door.
void createFirstOperator(const QString &id, const QString &name, const QString &password);

// The check of the login screen: the typed ID and password, blanks around
// them dropped, must match exactly one operator. The ID compares without
// regard to letter case, the password with it. On success the session
// data is filled from that operator's row, with the ID as typed.
// Throws DbError.
std::optional<SessionData> check(const QString &typedId, const QString &typedPassword);

// Adds the row of the login log for the logged-in operator. Throws DbError.
void writeLoginLog(const Session &session);

} // namespace mz::login
