/*
 * Test fixture for screen tests: it sets up a test database, records shown messages, installs the
 * screen keys and clears the session on both construction and destruction, so each test starts and
 * ends logged out. addOperator writes a usertable row directly, with a hashed password and one
 * boolean per permission column.
 */
#pragma once

#include "session/passwords.h"
#include "session/session.h"
#include "data/schema.h"
#include "data/sql.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "support/testdb.h"

#include <QStringList>

#include <memory>

namespace mz::test {

// A database with operators, the message recorder, cheap password hashes.
struct ShellFixture {
    ShellFixture()
    {
        passwords::useMinimumCostForTests();
        installScreenKeys();
        SessionWriter::clear();
    }
    ~ShellFixture() { SessionWriter::clear(); }

    // Adds an operator holding the given permissions (every one when
    // `permissions` is {"*"}).
    static void addOperator(const QString &id, const QString &name, const QString &password,
                            const QStringList &permissions = {QStringLiteral("*")},
                            const QString &lockTime = QString())
    {
        QStringList columns = {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("密码"),
                               QStringLiteral("锁定时间")};
        QStringList values = {QStringLiteral(":gh"), QStringLiteral(":xm"), QStringLiteral(":mm"),
                              QStringLiteral(":sd")};
        // One column and one :pN placeholder per permission, in the same order, so the binding
        // loop below can reuse the index.
        const QStringList &all = schema::permissionColumns();
        for (qsizetype i = 0; i < all.size(); ++i) {
            columns << all[i];
            values << QStringLiteral(":p%1").arg(i);
        }
        Sql q(QStringLiteral("insert into usertable (%1)").arg(columns.join(QStringLiteral(", "))));
        q.add(QStringLiteral("values (%1)").arg(values.join(QStringLiteral(", "))));
        q.bind(QStringLiteral("gh"), id).bind(QStringLiteral("xm"), name);
        q.bind(QStringLiteral("mm"), passwords::hash(password)).bind(QStringLiteral("sd"), lockTime);
        for (qsizetype i = 0; i < all.size(); ++i)
            q.bind(QStringLiteral("p%1").arg(i),
                   permissions.contains(QStringLiteral("*")) || permissions.contains(all[i]));
        q.exec();
    }

    // Declared before messages, so the database is built first and destroyed last.
    TestDatabase db;
    MessageRecorder messages;
};

} // namespace mz::test
