/*
 * The database side of operator management, all on usertable, plus read-only access to staff.
 * Writes run inside atomically(), and add() and changePassword() return values out of it.
 * checkId() keeps 工号 unique the way the login compares it, and it runs again inside each writing
 * transaction. remove() and savePermissions() refuse to leave no row with kSystemPermission.
 * Passwords are hashed with passwords::hash() before the transaction starts, and
 * SessionWriter::passwordChanged() is told only after a write succeeded.
 */
#include "admin/operators.h"

#include "session/passwords.h"
#include "session/session.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace mz::operators {

namespace {

const QString kLastAdmin = QStringLiteral("不能删除或取消最后一个有“系统设置”权限的操作员，"
                                          "否则将无人能管理操作员。");

// Reads the current row of q. Every column listed by schema::permissionColumns() becomes one bool
// entry in permissions, keyed by the column name.
Operator readOperator(const Sql &q)
{
    Operator o;
    o.rowId = q.value(QStringLiteral("id")).toLongLong();
    o.id = q.value(QStringLiteral("工号")).toString();
    o.name = q.value(QStringLiteral("姓名")).toString();
    o.position = q.value(QStringLiteral("职务")).toString();
    for (const QString &p : schema::permissionColumns())
        o.permissions.insert(p, q.value(p).toBool());
    return o;
}

// Counts the other rows holding kSystemPermission; the row rowId itself is never counted.
int administratorsBesides(qint64 rowId)
{
    Sql q(QStringLiteral("select count(*) from usertable"));
    q.add(QStringLiteral("where %1 = :yes and id <> :id").arg(kSystemPermission));
    return q.bind(QStringLiteral("yes"), true).bind(QStringLiteral("id"), rowId).scalar().toInt();
}

bool isAdministrator(qint64 rowId)
{
    Sql q(QStringLiteral("select %1 from usertable where id = :id").arg(kSystemPermission));
    return q.bind(QStringLiteral("id"), rowId).scalar().toBool();
}

// The login looks operators up with upper(trim(工号)); two rows it cannot
// tell apart would lock both out.
void checkId(const QString &id, qint64 exceptRowId)
{
    // A 工号 of blanks only is refused, just like an empty one.
    if (id.trimmed().isEmpty())
        throw Error(QStringLiteral("请输入工号!"));
    Sql q(QStringLiteral("select count(*) from usertable"));
    // Example: an existing " abc" clashes with a typed "ABC", since upper(trim(' abc')) and
    // upper('ABC') are both 'ABC'. exceptRowId keeps the row being saved out of the count, so
    // save() may keep its own 工号.
    q.add(QStringLiteral("where upper(trim(工号)) = upper(:gh) and id <> :id"));
    q.bind(QStringLiteral("gh"), id.trimmed()).bind(QStringLiteral("id"), exceptRowId);
    if (q.scalar().toInt() > 0)
        throw Error(QStringLiteral("工号“%1”已经有操作员使用，请换一个工号!").arg(id.trimmed()));
}

} // namespace

QList<StaffMember> staff()
{
    Sql q(QStringLiteral("select 编号, 姓名, 职务 from staff order by 编号"));
    q.exec();
    QList<StaffMember> result;
    while (q.next()) {
        result.append({q.value(QStringLiteral("编号")).toString(), q.value(QStringLiteral("姓名")).toString(),
                       q.value(QStringLiteral("职务")).toString()});
    }
    return result;
}

QList<Operator> list()
{
    Sql q(QStringLiteral("select * from usertable order by 工号"));
    q.exec();
    QList<Operator> result;
    while (q.next())
        result << readOperator(q);
    return result;
}

const QList<PermissionColumn> &permissionGrid()
{
    static const QList<PermissionColumn> grid = {
        {QStringLiteral("业务管理"), QStringLiteral("业务管理")},
        {QStringLiteral("商品销售"), QStringLiteral("制作下单")},
        {QStringLiteral("销售记录"), QStringLiteral("制作记录")},
        {QStringLiteral("销售退货"), QStringLiteral("退货返工")},
        {QStringLiteral("销售退货记录"), QStringLiteral("返工记录")},
        {QStringLiteral("商品采购"), QStringLiteral("材料采购")},
        {QStringLiteral("采购记录"), QStringLiteral("采购记录")},
        {QStringLiteral("采购退货"), QStringLiteral("材料退货")},
        {QStringLiteral("采购退货记录"), QStringLiteral("材料退货记录")},
        {QStringLiteral("商品调拨"), QStringLiteral("材料调拨")},
        {QStringLiteral("调拨记录"), QStringLiteral("调拨记录")},
        {QStringLiteral("商品报废"), QStringLiteral("材料报废")},
        {QStringLiteral("报废记录"), QStringLiteral("报废记录")},
        {QStringLiteral("库存盘点"), QStringLiteral("库存盘点")},
        {QStringLiteral("进货计划"), QStringLiteral("购货计划")},
        {QStringLiteral("统计报表"), QStringLiteral("统计报表")},
        {QStringLiteral("基础信息"), QStringLiteral("基础信息")},
        {QStringLiteral("系统设置"), QStringLiteral("系统设置")},
    };
    return grid;
}

qint64 add(const QString &id, const QString &name, const QString &position, const QString &password)
{
    // Refused before the hash, which takes a moment; and checked again
    // where the row is written, where no other workstation can add the
    // same 工号 in between.
    checkId(id, 0);
    const QString hashed = passwords::hash(password);
    // atomically() passes on the lambda's return value, here the new row id.
    return atomically([&] {
        checkId(id, 0);
        Sql q(QStringLiteral("insert into usertable (工号, 姓名, 职务, 密码)"));
        q.add(QStringLiteral("values (:gh, :xm, :zw, :mm)"));
        q.bind(QStringLiteral("gh"), id)
            .bind(QStringLiteral("xm"), name)
            .bind(QStringLiteral("zw"), position)
            .bind(QStringLiteral("mm"), hashed)
            .exec();
        return q.lastInsertId().toLongLong();
    });
}

void save(qint64 rowId, const QString &id, const QString &name, const QString &position,
          const QString &password)
{
    checkId(id, rowId);
    // A password of blanks only counts as none given: no hash is made and the 密码 column is left
    // out of the update.
    const QString hashed = password.trimmed().isEmpty() ? QString() : passwords::hash(password);
    atomically([&] {
        checkId(id, rowId);
        Sql q(QStringLiteral("update usertable set 工号 = :gh, 姓名 = :xm, 职务 = :zw"));
        if (!hashed.isEmpty())
            q.add(QStringLiteral(", 密码 = :mm")).bind(QStringLiteral("mm"), hashed);
        q.add(QStringLiteral("where id = :id"));
        q.bind(QStringLiteral("gh"), id)
            .bind(QStringLiteral("xm"), name)
            .bind(QStringLiteral("zw"), position)
            .bind(QStringLiteral("id"), rowId)
            .exec();
    });
    // The session is told only once the update has run without throwing, and only if the password
    // actually changed.
    if (!hashed.isEmpty())
        SessionWriter::passwordChanged(rowId, hashed);
}

void remove(qint64 rowId)
{
    // The check and the delete share one transaction. Example: with administrators A and B,
    // deleting A succeeds because one other remains; deleting B afterwards finds none besides it
    // and throws kLastAdmin.
    atomically([&] {
        if (isAdministrator(rowId) && administratorsBesides(rowId) == 0)
            throw Error(kLastAdmin);
        Sql(QStringLiteral("delete from usertable where id = :id")).bind(QStringLiteral("id"), rowId).exec();
    });
}

void changePassword(qint64 rowId, const QString &oldPassword, const QString &newPassword)
{
    // The old password is verified against the stored hash before any write. The same stored hash
    // then guards the update.
    Sql q(QStringLiteral("select 密码 from usertable where id = :id"));
    const QString stored = q.bind(QStringLiteral("id"), rowId).scalar().toString();
    if (!passwords::verify(oldPassword, stored))
        throw Error(QStringLiteral("旧密码不正确，请确认！"));
    const QString hashed = passwords::hash(newPassword);
    // Only over the password just checked: one changed meanwhile (at
    // another workstation) is no longer the old password typed here.
    const int changed = atomically([&] {
        Sql update(QStringLiteral("update usertable set 密码 = :mm where id = :id and 密码 = :old"));
        update.bind(QStringLiteral("mm"), hashed)
            .bind(QStringLiteral("id"), rowId)
            .bind(QStringLiteral("old"), stored)
            .exec();
        return update.rowsAffected();
    });
    // No row changed means the stored hash differed from the one verified, so the user gets the
    // same message as for a wrong old password.
    if (changed == 0)
        throw Error(QStringLiteral("旧密码不正确，请确认！"));
    SessionWriter::passwordChanged(rowId, hashed);
}

void savePermissions(const QList<Operator> &rows)
{
    // Placeholders are numbered by column position: the third permission column is bound as :p2.
    QStringList sets = {QStringLiteral("工号 = :gh"), QStringLiteral("姓名 = :xm"),
                        QStringLiteral("职务 = :zw")};
    const QStringList &permissions = schema::permissionColumns();
    for (qsizetype i = 0; i < permissions.size(); ++i)
        sets << QStringLiteral("%1 = :p%2").arg(permissions[i]).arg(i);
    atomically([&] {
        for (const Operator &o : rows) {
            Sql q(QStringLiteral("update usertable set ") + sets.join(QStringLiteral(", ")));
            q.add(QStringLiteral("where id = :id"));
            q.bind(QStringLiteral("gh"), o.id)
                .bind(QStringLiteral("xm"), o.name)
                .bind(QStringLiteral("zw"), o.position)
                .bind(QStringLiteral("id"), o.rowId);
            for (qsizetype i = 0; i < permissions.size(); ++i)
                q.bind(QStringLiteral("p%1").arg(i), o.permissions.value(permissions[i]));
            q.exec();
        }
        // The 工号 checks run after every row is updated, so they see the final grid; two rows that
        // swap 工号 pass, where a check before each update would refuse them.
        for (const Operator &o : rows)
            checkId(o.id, o.rowId);
        // The count covers the whole table after the updates, including rows not in the grid.
        Sql left(QStringLiteral("select count(*) from usertable where %1 = :yes").arg(kSystemPermission));
        if (left.bind(QStringLiteral("yes"), true).scalar().toInt() == 0)
            throw Error(kLastAdmin);
    });
}

} // namespace mz::operators
