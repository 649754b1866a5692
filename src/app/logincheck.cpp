/*
 * Serves the login path against the operator table: it lists operators, detects an empty table,
 * creates the first operator, checks a typed ID and password, and appends a login-log row. Writes
 * run inside atomically. createFirstOperator repeats the emptiness test inside the same block as
 * its insert, so a table that gained a row after the caller's own check makes it throw rather than
 * insert. check yields a session only when exactly one row's stored hash accepts the password.
 */
#include "app/logincheck.h"

#include "session/passwords.h"
#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace mz::login {

QList<OperatorEntry> operatorList()
{
    QList<OperatorEntry> list;
    // Ordering by 工号 gives the login screen's list in ID order rather than insertion order.
    Sql q(QStringLiteral("select id, 工号, 姓名 from usertable order by 工号"));
    q.exec();
    while (q.next())
        list.append({q.value(QStringLiteral("id")).toLongLong(), q.value(QStringLiteral("工号")).toString(),
                     q.value(QStringLiteral("姓名")).toString()});
    return list;
}

bool needsFirstOperator()
{
    // A count of zero is the first start; any row at all, even a locked one, makes this false.
    return Sql(QStringLiteral("select count(*) from usertable")).scalar().toLongLong() == 0;
}

void createFirstOperator(const QString &id, const QString &name, const QString &password)
{
    // Hashing takes a moment; do it before holding the write lock.
    const QString hashed = passwords::hash(password);
    atomically([&] {
        // The caller's earlier check may be stale by now, so emptiness is tested again where the
        // insert will happen.
        if (!needsFirstOperator())
            throw Error(QStringLiteral("已经有操作员了，请用已有的工号登录。"));
        // Columns and placeholders grow in step, so entry i of one pairs with entry i of the
        // other; three permission columns add :p0, :p1 and :p2 after the four fixed ones.
        QStringList columns = {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("密码"),
                               QStringLiteral("锁定时间")};
        QStringList values = {QStringLiteral(":gh"), QStringLiteral(":xm"), QStringLiteral(":mm"),
                              QStringLiteral(":sd")};
        const QStringList &permissions = schema::permissionColumns();
        for (qsizetype i = 0; i < permissions.size(); ++i) {
            columns << permissions[i];
            values << QStringLiteral(":p%1").arg(i);
        }
        Sql q(QStringLiteral("insert into usertable (%1)").arg(columns.join(QStringLiteral(", "))));
        q.add(QStringLiteral("values (%1)").arg(values.join(QStringLiteral(", "))));
        q.bind(QStringLiteral("gh"), id.trimmed())
            .bind(QStringLiteral("xm"), name.trimmed())
            .bind(QStringLiteral("mm"), hashed)
            .bind(QStringLiteral("sd"), QString(QLatin1String("")));
        for (qsizetype i = 0; i < permissions.size(); ++i)
            q.bind(QStringLiteral("p%1").arg(i), true);
        q.exec();
    });
}

std::optional<SessionData> check(const QString &typedId, const QString &typedPassword)
{
    // The typed texts only ever reach the database as parameters: a quote
    // in either simply matches nothing. A function's result compares
    // case-sensitively, hence upper() on both sides; the operator table is
    // a handful of rows, so the scan costs nothing.
    Sql q(QStringLiteral("select * from usertable"));
    // The stored ID is trimmed in SQL and the typed one in C++, so a stored " ab " and a typed "AB
    // " both compare as "AB".
    q.add(QStringLiteral("where upper(trim(工号))=upper(:gh)")).bind(QStringLiteral("gh"), typedId.trimmed());
    q.exec();
    std::optional<SessionData> found;
    int matches = 0;
    while (q.next()) {
        const QString stored = q.value(QStringLiteral("密码")).toString();
        // Rows whose hash rejects the password are skipped, so several rows sharing an ID are told
        // apart by password alone.
        if (!passwords::verify(typedPassword, stored))
            continue;
        // Two operators sharing an ID and a password cannot be told apart.
        if (++matches > 1)
            return std::nullopt;
        SessionData d;
        // The untrimmed typed text is kept, not the stored 工号.
        d.operatorId = typedId;
        d.operatorName = q.value(QStringLiteral("姓名")).toString();
        d.operatorRowId = q.value(QStringLiteral("id")).toLongLong();
        d.passwordHash = stored;
        d.lockTime = q.value(QStringLiteral("锁定时间")).toString();
        for (const QString &p : schema::permissionColumns())
            d.permissions.insert(p, q.value(p).toBool());
        found = d;
    }
    // Empty when no row matched.
    return found;
}

void writeLoginLog(const Session &session)
{
    atomically([&] {
        Sql q(QStringLiteral("insert into logintime (工号, 姓名, 登录时间)"));
        q.add(QStringLiteral("values (:gh, :xm, :sj)"))
            .bind(QStringLiteral("gh"), session.operatorId())
            .bind(QStringLiteral("xm"), session.operatorName())
            .bind(QStringLiteral("sj"), fmt::dateTimeText(Clock::now()));
        q.exec();
    });
}

} // namespace mz::login
