#include "session/workstation.h"

#include "data/applog.h"
#include "data/database.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "session/workstationhold.h"
#include "session/workstationids.h"

#include <QSysInfo>

#include <memory>

namespace mz::workstation {

namespace {

struct State {
    QString id;
    QString database; // Db::path() of the database the id is held on
    std::unique_ptr<Hold> hold;
    QString testName;
    bool retakesOnReconnect = false;
};

State &state()
{
    static State s;
    return s;
}

// Workstations were once named by their computer's name and the slot a
// lock file in the temporary folder gave them ("shop-pc#1"). The copy that
// takes the n-th saved id takes over the rows of slot n of its computer's
// name, so what was being entered before the change (the expense lines
// above all, which stay until posted) stays with the copy that would have
// had it.
void adoptHostNameRows(const QString &id, int slot)
{
    const QString host = QSysInfo::machineHostName().isEmpty() ? QStringLiteral("pc")
                                                               : QSysInfo::machineHostName();
    const QString old = QStringLiteral("%1#%2").arg(host).arg(slot);
    QStringList tables = schema::workingLineTables();
    tables << QStringLiteral("ywd") << QStringLiteral("zcdj");
    // Looked for first, so that copies starting at once do not queue for
    // the write lock when, as nearly always, there is nothing to take over.
    QStringList holding;
    for (const QString &table : tables) {
        if (Sql(QStringLiteral("select count(*) from %1 where owner = :old").arg(table))
                .bind(QStringLiteral("old"), old)
                .scalar()
                .toInt()
            > 0)
            holding << table;
    }
    if (holding.isEmpty())
        return;
    atomically([&] {
        for (const QString &table : holding) {
            Sql(QStringLiteral("update %1 set owner = :id where owner = :old").arg(table))
                .bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("old"), old)
                .exec();
        }
    });
    applog::write(QStringLiteral("本工作站（标识 %1）接管了旧名称 %2 名下未过账的行。").arg(id, old));
}

void hold(const QString &id, std::unique_ptr<Hold> h, int slot)
{
    State &s = state();
    s.id = id;
    s.database = Db::path();
    s.hold = std::move(h);
    try {
        adoptHostNameRows(id, slot);
    } catch (const DbError &e) {
        // The id is held all the same; the old rows wait for the next start.
        applog::write(QStringLiteral("接管旧名称名下的行失败：%1").arg(e.message()));
    }
}

void letGo()
{
    State &s = state();
    if (s.hold && s.database == Db::path() && Db::isOpen())
        s.hold->release();
    s.hold.reset();
    s.id.clear();
    s.database.clear();
}

// Takes the first saved id that nobody holds (leaving out `avoid`), else
// makes a new one. Returns the saved ids found held by others.
QStringList takeFree(const QString &avoid = {})
{
    const QStringList saved = savedIds();
    QStringList busy;
    for (int i = 0; i < saved.size(); ++i) {
        if (saved[i] == avoid)
            continue;
        if (std::unique_ptr<Hold> h = tryHold(saved[i])) {
            hold(saved[i], std::move(h), i + 1);
            return busy;
        }
        busy << saved[i];
    }
    // Every saved id is in use: another copy under this user's settings,
    // or a computer that got these settings by copying. 128 random bits
    // make a new id that nobody else has.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString id = makeId();
        if (std::unique_ptr<Hold> h = tryHold(id)) {
            hold(id, std::move(h), int(saved.size()) + 1);
            return busy;
        }
    }
    throw DbError(QStringLiteral("无法在%1中为本工作站取得标识。").arg(Db::description()));
}

QString heldByOthers(const QStringList &ids)
{
    return QStringLiteral("工作站标识 %1 已被另一个正在运行的程序占用（同一用户的另一个副本，"
                          "或复制了同样设置的另一台电脑）")
        .arg(ids.join(QStringLiteral("、")));
}

// A server lets go of the advisory lock when the connection ends: once the
// connection is back, the id is taken again, unless another copy took it
// in the meantime; then this copy goes on under another id, and the lines
// it had entered stay with the copy that now holds theirs.
void retake()
{
    State &s = state();
    if (!s.hold || s.database != Db::path() || s.hold->held())
        return;
    const QString lost = s.id;
    s.hold.reset();
    if (std::unique_ptr<Hold> h = tryHold(lost)) {
        s.hold = std::move(h);
        applog::write(QStringLiteral("与数据库的连接重新建立后，本工作站重新占用了标识 %1（%2）。")
                          .arg(lost, Db::description()));
        return;
    }
    s.id.clear();
    takeFree(lost);
    applog::write(QStringLiteral("与数据库的连接重新建立后，%1；本工作站改用标识 %2（%3），"
                                 "之前以 %4 录入而未过账的行归占用它的程序。")
                      .arg(heldByOthers({lost}), s.id, Db::description(), lost));
}

} // namespace

QString claim()
{
    if (!Db::isOpen())
        throw DbError(QStringLiteral("数据库未打开"));
    State &s = state();
    if (s.hold && s.database == Db::path() && s.hold->held())
        return s.id;
    letGo();
    const QStringList busy = takeFree();
    if (!busy.isEmpty())
        applog::write(heldByOthers(busy) + QStringLiteral("。"));
    applog::write(QStringLiteral("本工作站的标识是 %1（%2）。").arg(s.id, Db::description()));
    if (!s.retakesOnReconnect) {
        s.retakesOnReconnect = true;
        Db::onReconnect(retake);
    }
    return s.id;
}

QString id()
{
    const State &s = state();
    if (!s.testName.isEmpty())
        return s.testName;
    if (s.hold && s.database == Db::path())
        return s.id;
    return claim();
}

void release() { letGo(); }

void setIdForTest(const QString &name) { state().testName = name; }

} // namespace mz::workstation
