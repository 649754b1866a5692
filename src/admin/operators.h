#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace mz::operators {

struct Operator {
    qint64 rowId = 0;
    QString id;       // 工号
    QString name;     // 姓名
    QString position; // 职务
    QHash<QString, bool> permissions; // by usertable permission column
};

// Every operator, ordered by 工号. Throws DbError.
QList<Operator> list();

// The permission columns of the permission grid with their titles, in grid
// order (会员资料 grants nothing and is not shown).
struct PermissionColumn {
    QString column;
    QString title;
};
const QList<PermissionColumn> &permissionGrid();

// The staff an operator is picked from, ordered by 编号. Throws DbError.
struct StaffMember {
    QString id;       // 编号
    QString name;     // 姓名
    QString position; // 职务
};
QList<StaffMember> staff();

// A new operator; the password is stored as a hash, permissions keep the
// table's defaults (none). Returns the new row's id. The login finds an
// operator by 工号 (blanks and letter case not counting) and must find
// exactly one, so an empty 工号 or one another operator has is refused
// (mz::Error); so it is by save(). Throws DbError.
qint64 add(const QString &id, const QString &name, const QString &position,
           const QString &password);

// Saves an operator's ID, name and position. The password changes only when
// one is given: saving a position change must not wipe a password nobody
// retyped. Throws DbError.
void save(qint64 rowId, const QString &id, const QString &name, const QString &position,
          const QString &password);

// Deletes an operator. Refuses (mz::Error) to delete the last operator who
// may open the system menu, since nobody could then manage operators.
void remove(qint64 rowId);

// Sets a new password after checking the old one against the stored hash;
// a wrong old password throws mz::Error "旧密码不正确，请确认！" and changes
// nothing.
void changePassword(qint64 rowId, const QString &oldPassword, const QString &newPassword);

// Writes the permission grid: ID, name, position and every permission of
// each row, in one transaction. Refuses (mz::Error) a grid that leaves no
// operator with 系统设置.
void savePermissions(const QList<Operator> &rows);

inline const QString kSystemPermission = QStringLiteral("系统设置");

} // namespace mz::operators
