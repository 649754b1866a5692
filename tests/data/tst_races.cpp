// Two workstations doing the same thing at the same moment: each writing
// unit of work that checks before it writes (points left, the last
// administrator, a code already there, the stock figure it replaces, the
// order it receives money for) is run by two copies of the program that
// are made to collide for certain (support/collide.h), and the database
// must then hold what running them one after the other gives.
#include "admin/operators.h"
#include "app/logincheck.h"
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/posting.h"
#include "masterdata/members.h"
#include "masterdata/records.h"
#include "session/passwords.h"
#include "session/workstation.h"
#include "sheets/import.h"
#include "sheets/writer.h"
#include "support/collide.h"
#include "support/testdb.h"
#include "workorders/workorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace mz;

namespace {

using Outcomes = QHash<QString, QString>; // role -> outcome line

// One race scenario, shared by the test process and by every copy. The test runs prepare and
// check, while each copy looks up the same Case by name and runs only act. Because the copies are
// separate processes, only strings pass between them: the given text from prepare, and the outcome
// line each copy prints.
struct Case {
    QString name;
    QStringList gated; // the tables whose changes wait at the gate
    // On the fresh database, before the copies start; gives what the
    // copies are told (a row id, a file).
    std::function<QString(const test::TestDatabase &)> prepare;
    // Each role becomes one copy. The role is passed to act and becomes the key of that copy's
    // entry in the outcomes check receives.
    QStringList roles;
    // Start the next copy only once the one before waits at the gate.
    bool inTurn = false;
    // In a copy: the unit of work; gives "ok" or "ok:" with what it did.
    std::function<QString(const QString &role, const QString &given)> act;
    // In the test, once every copy has ended.
    std::function<void(const Outcomes &)> check;
};

// Reads the first column of the statement's result as an int. It serves both for counts and for
// whole-number columns.
int count(const QString &statement) { return Sql(statement).scalar().toInt(); }

// A copy whose unit of work threw an Error reports this as its outcome, with the message after the
// prefix.
QString refused(const QString &message) { return QStringLiteral("refused:") + message; }

// Drops the roles and sorts the outcomes, so a check can compare results without knowing which
// copy won the race.
QStringList sorted(const Outcomes &outcomes)
{
    QStringList all = outcomes.values();
    all.sort();
    return all;
}

// The role whose outcome is `outcome`, when exactly one has it.
QString whoseOutcome(const Outcomes &outcomes, const QString &outcome)
{
    // keys(outcome) lists every role with that outcome. The empty string covers both none and more
    // than one, which the goods case treats as failure.
    const QStringList roles = outcomes.keys(outcome);
    return roles.size() == 1 ? roles.first() : QString();
}

// Binds value to :v and returns the first column of the result as a row id.
qint64 idOf(const QString &statement, const QString &value)
{
    return Sql(statement).bind(QStringLiteral("v"), value).scalar().toLongLong();
}

// Adds 01 and 02 with 系统设置 and 03 without, so 01 and 02 are the only administrators. Removing or
// demoting either one alone is allowed, but doing both would leave none.
void addOperators()
{
    const std::pair<const char *, bool> rows[] = {{"01", true}, {"02", true}, {"03", false}};
    for (const auto &[id, admin] : rows) {
        Sql q(QStringLiteral("insert into usertable (工号, 姓名, 密码, 系统设置) values (:gh, :xm, 'x', :admin)"));
        q.bind(QStringLiteral("gh"), QString::fromLatin1(id))
            .bind(QStringLiteral("xm"), QStringLiteral("操作员") + QString::fromLatin1(id))
            .bind(QStringLiteral("admin"), admin)
            .exec();
    }
}

int administrators()
{
    return Sql(QStringLiteral("select count(*) from usertable where 系统设置 = :yes"))
        .bind(QStringLiteral("yes"), true)
        .scalar()
        .toInt();
}

// The refusal both administrator cases expect from the copy that loses.
const QString kLastAdmin = QStringLiteral("不能删除或取消最后一个有“系统设置”权限的操作员，否则将无人能管理操作员。");

// Writes a one-row workbook in the column layout of kind. Only 编号 and 名称 are filled, 名称 being
// built from code, and every other column is null. The sheet is named after the file without its
// extension, and the returned full path is what the copies import.
QString workbook(const test::TestDatabase &db, sheets::ImportKind kind, const QString &file, const QString &code)
{
    QVariantList header;
    QVariantList row;
    for (const QString &c : sheets::importColumns(kind)) {
        header << c;
        row << (c == QStringLiteral("编号") ? QVariant(code)
                : c == QStringLiteral("名称") ? QVariant(QStringLiteral("表中的") + code)
                                             : QVariant());
    }
    const QString path = QDir(db.folder()).filePath(file);
    sheets::writeWorkbook(path, QFileInfo(path).completeBaseName(), {header, row});
    return path;
}

// Reduces the import result to its two counts, so the two copies' outcomes differ only in who
// added the row and who skipped it.
QString imported(sheets::ImportKind kind, const QString &path)
{
    const sheets::ImportResult r = sheets::importFile(kind, path);
    return QStringLiteral("ok:added=%1 skipped=%2").arg(r.added).arg(r.skipped);
}

const QList<Case> &cases()
{
    // The list is built once and shared. The test and each copy must see identical cases to find
    // one by name.
    static const QList<Case> all = {
        {QStringLiteral("gift exchange on one card"), {QStringLiteral("member")},
         [](const test::TestDatabase &) {
             // 1000 spent at 10 a point: 100 points, enough for one gift of 60.
             Sql(QStringLiteral("insert into member (会员卡号, 姓名, 累计金额, 换算金额, 已用积分) "
                                "values ('M001', '张三', 1000, 10, 0)"))
                 .exec();
             // The member's row id, as text, is what each copy receives.
             return QString::number(idOf(QStringLiteral("select id from member where 会员卡号 = :v"),
                                         QStringLiteral("M001")));
         },
         {QStringLiteral("a"), QStringLiteral("b")}, false,
         [](const QString &, const QString &card) {
             // Both copies ask for 60 of the 100 points. Only one can be served, so 已用积分 must end
             // at 60, not 120.
             members::exchange(card.toLongLong(), 60);
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok"), refused(QStringLiteral("该会员剩余积分不够兑换礼品!"))}));
             QCOMPARE(count(QStringLiteral("select 已用积分 from member")), 60);
         }},

        {QStringLiteral("deleting the two administrators"), {QStringLiteral("usertable")},
         [](const test::TestDatabase &) {
             addOperators();
             return QString();
         },
         {QStringLiteral("01"), QStringLiteral("02")}, false,
         [](const QString &role, const QString &) {
             // Each copy deletes the operator whose 工号 is its own role, so the copies remove
             // different administrators.
             operators::remove(idOf(QStringLiteral("select id from usertable where 工号 = :v"), role));
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok"), refused(kLastAdmin)}));
             // Exactly one administrator must remain after both attempts.
             QCOMPARE(administrators(), 1);
         }},

        {QStringLiteral("taking 系统设置 from the two administrators"), {QStringLiteral("usertable")},
         [](const test::TestDatabase &) {
             addOperators();
             return QString();
         },
         {QStringLiteral("01"), QStringLiteral("02")}, false,
         [](const QString &role, const QString &) {
             // As the permission grid saves the one row it changed.
             for (operators::Operator o : operators::list()) {
                 // Each copy demotes only the operator matching its role and saves that one row,
                 // as the permission grid does.
                 if (o.id == role) {
                     o.permissions[operators::kSystemPermission] = false;
                     operators::savePermissions({o});
                 }
             }
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok"), refused(kLastAdmin)}));
             QCOMPARE(administrators(), 1);
         }},

        {QStringLiteral("the first operator at two workstations"), {QStringLiteral("usertable")},
         [](const test::TestDatabase &) { return QString(); },
         {QStringLiteral("01"), QStringLiteral("02")}, false,
         [](const QString &role, const QString &) {
             // Both copies try to create the first operator in an empty usertable. The loser must
             // be refused and one row must remain.
             login::createFirstOperator(role, QStringLiteral("店主"), QStringLiteral("secret"));
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok"),
                                              refused(QStringLiteral("已经有操作员了，请用已有的工号登录。"))}));
             QCOMPARE(count(QStringLiteral("select count(*) from usertable")), 1);
         }},

        {QStringLiteral("two operators with one 工号"), {QStringLiteral("usertable")},
         [](const test::TestDatabase &) {
             addOperators();
             return QString();
         },
         {QStringLiteral("a"), QStringLiteral("b")}, false,
         [](const QString &role, const QString &) {
             // Both copies use 工号 007 with their role as the name, and the check allows only one
             // row with that 工号.
             operators::add(QStringLiteral("007"), role, QString(), QStringLiteral("secret"));
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok"),
                                              refused(QStringLiteral("工号“007”已经有操作员使用，请换一个工号!"))}));
             QCOMPARE(count(QStringLiteral("select count(*) from usertable where 工号 = '007'")), 1);
         }},

        {QStringLiteral("one material code typed at two workstations"), {QStringLiteral("goods")},
         [](const test::TestDatabase &) { return QString(); },
         {QStringLiteral("铝板"), QStringLiteral("灯管")}, false,
         [](const QString &role, const QString &) {
             // Both copies insert code A-001 with their role as 名称, so the check can tell the
             // winner from the loser.
             records::insert(QStringLiteral("goods"),
                             {{QStringLiteral("编号"), QStringLiteral("A-001")}, {QStringLiteral("名称"), role}});
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             // The winner is found by its plain ok outcome. The loser's refusal must be exactly
             // the message records::codeInUse builds for A-001 and the winner.
             const QString saved = whoseOutcome(o, QStringLiteral("ok"));
             // If no single copy succeeded, the failure shows every outcome joined by '|'.
             QVERIFY2(!saved.isEmpty(), qPrintable(sorted(o).join(QLatin1Char('|'))));
             const QString other = saved == QStringLiteral("铝板") ? QStringLiteral("灯管") : QStringLiteral("铝板");
             QCOMPARE(o.value(other), refused(records::codeInUse(QStringLiteral("A-001"), saved)));
             QCOMPARE(count(QStringLiteral("select count(*) from goods where 编号 = 'A-001'")), 1);
         }},

        {QStringLiteral("one material code imported at two workstations"), {QStringLiteral("goods")},
         [](const test::TestDatabase &db) {
             // Each copy imports this workbook, so the file is written into the database's folder
             // before any copy starts.
             return workbook(db, sheets::ImportKind::Materials, QStringLiteral("材料.xlsx"), QStringLiteral("A-001"));
         },
         {QStringLiteral("a"), QStringLiteral("b")}, false,
         [](const QString &, const QString &file) { return imported(sheets::ImportKind::Materials, file); },
         [](const Outcomes &o) {
             // One import adds the row, and the other finds it already there and skips it.
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok:added=0 skipped=1"),
                                              QStringLiteral("ok:added=1 skipped=0")}));
             QCOMPARE(count(QStringLiteral("select count(*) from goods where 编号 = 'A-001'")), 1);
         }},

        // Customer codes have no unique index: the unit of work alone keeps them single.
        {QStringLiteral("one customer code imported at two workstations"), {QStringLiteral("cust")},
         [](const test::TestDatabase &db) {
             return workbook(db, sheets::ImportKind::Customers, QStringLiteral("客户.xlsx"), QStringLiteral("K-001"));
         },
         {QStringLiteral("a"), QStringLiteral("b")}, false,
         [](const QString &, const QString &file) { return imported(sheets::ImportKind::Customers, file); },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok:added=0 skipped=1"),
                                              QStringLiteral("ok:added=1 skipped=0")}));
             QCOMPARE(count(QStringLiteral("select count(*) from cust where 编号 = 'K-001'")), 1);
         }},

        // The material screen replaces the stock figure while a purchase of
        // the material is being posted: the stock log must still add up.
        {QStringLiteral("stock typed while a purchase posts"), {QStringLiteral("goods")},
         [](const test::TestDatabase &) {
             // Stock starts at 10, so 10 plus the logged changes must equal the final 仓库数量.
             Sql(QStringLiteral("insert into goods (编号, 名称, 仓库数量, 进价, 单位) values ('A', '铝板', 10, 2, '张')")).exec();
             return QString::number(idOf(QStringLiteral("select id from goods where 编号 = :v"), QStringLiteral("A")));
         },
         {QStringLiteral("posting"), QStringLiteral("screen")}, true,
         [](const QString &role, const QString &material) {
             // This case runs in turn: the posting copy is waiting at the gate before the screen
             // copy starts.
             if (role == QStringLiteral("screen")) {
                 // The screen sets 仓库数量 to 20, replacing the figure instead of adding to it.
                 records::update(QStringLiteral("goods"), material.toLongLong(), {{QStringLiteral("仓库数量"), 20.0}});
                 return QStringLiteral("ok");
             }
             // A purchase line of 5 at a price of 2 for material A is added first, and then the
             // header with the same number, partner and warehouse posts it.
             documents::LineInput in;
             in.number = QStringLiteral("JH2026031500001");
             in.warehouse = QStringLiteral("一号库");
             in.partner = QStringLiteral("甲");
             in.quantity = 5;
             in.price = 2;
             // Each copy passes the workstation id that runCopy set from its role.
             documents::addLine(documents::Kind::Purchase, *documents::materialForLine(QStringLiteral("A"), true), in,
                                workstation::id());
             documents::HeaderInput h;
             h.number = in.number;
             h.date = QStringLiteral("2026-03-15");
             h.partner = in.partner;
             h.warehouse = in.warehouse;
             documents::post(documents::Kind::Purchase, h, workstation::id());
             return QStringLiteral("ok");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok"), QStringLiteral("ok")}));
             const double stock = Sql(QStringLiteral("select 仓库数量 from goods where 编号 = 'A'")).scalar().toDouble();
             const double logged =
                 Sql(QStringLiteral("select sum(变动数量) from stocklog where 编号 = 'A'")).scalar().toDouble();
             // Typed after the purchase was posted, 20 it is; typed before,
             // the purchase adds 5 to it. Either way the log tells each
             // change as it was.
             QVERIFY2(stock == 20.0 || stock == 25.0, qPrintable(QString::number(stock)));
             QCOMPARE(10 + logged, stock);
             // If the screen copy goes last, the purchase logs 10 to 15 as +5 and the typed 20
             // logs another +5, giving two rows of 5. If it goes first, the logs are +10 and then
             // +5 up to 25, giving one row of 5.
             QCOMPARE(count(QStringLiteral("select count(*) from stocklog where 编号 = 'A' and 变动数量 = 5")),
                      stock == 20.0 ? 2 : 1);
         }},

        {QStringLiteral("two receipts for one order"), {QStringLiteral("ywdM")},
         [](const test::TestDatabase &) {
             // A fresh order of 500 with all 500 still owing. The confirmed order's number is what
             // the copies receive.
             const qint64 id = workorder::startOrder(QDate(2026, 3, 15));
             workorder::saveOrder(id, {{QStringLiteral("制作金额"), 500.0}, {QStringLiteral("欠款"), 500.0}});
             return workorder::confirm(id);
         },
         {QStringLiteral("a"), QStringLiteral("b")}, false,
         [](const QString &role, const QString &number) {
             const auto order = workorder::findOrder(number);
             const double received = role == QStringLiteral("a") ? 100 : 200;
             // Each copy saves against the version it read. The check expects exactly one Saved
             // and one other result, and a single ywsk row.
             const auto result = workorder::saveReceipt(number, order->version, received, QString());
             return result == workorder::ReceiptResult::Saved ? QStringLiteral("ok:saved")
                                                               : QStringLiteral("ok:changed");
         },
         [](const Outcomes &o) {
             QCOMPARE(sorted(o), (QStringList{QStringLiteral("ok:changed"), QStringLiteral("ok:saved")}));
             QCOMPARE(count(QStringLiteral("select count(*) from ywsk")), 1);
             const double received = Sql(QStringLiteral("select 收款金额 from ywdM")).scalar().toDouble();
             // Whichever amount was saved, 100 or 200, 欠款 must be 500 minus it.
             QCOMPARE(Sql(QStringLiteral("select 欠款 from ywdM")).scalar().toDouble(), 500 - received);
         }},
    };
    return all;
}

const Case &findCase(const QString &name)
{
    for (const Case &c : cases()) {
        if (c.name == name)
            return c;
    }
    // An unknown name ends the process at once; qFatal does not return.
    qFatal("no such case: %s", qPrintable(name));
}

// A copy of the program: --copy CASE ROLE DATABASE GIVEN
int runCopy(const QStringList &args)
{
    // The arguments are the program, --copy, case, role, database path and given; main runs a copy
    // only when all six are present.
    const Case &c = findCase(args[2]);
    const QString role = args[3];
    QString outcome;
    try {
        Db::Options options;
        options.busyTimeoutMs = 60000; // the gate may keep it waiting
        Db::open(args[4], options);
        // Each copy gets its own workstation id, pc- followed by its role.
        workstation::setIdForTest(QStringLiteral("pc-") + role);
        passwords::useMinimumCostForTests();
        // stdout is buffered when it is a pipe, so the ready line is flushed at once. The test
        // waits for each copy before starting the next or going on.
        std::printf("ready\n");
        std::fflush(stdout);
        try {
            outcome = c.act(role, args[5]);
        } catch (const DbError &) {
            throw;
        } catch (const Error &e) {
            // Any other Error is the rule refusal the cases expect from the losing copy.
            outcome = refused(e.message());
        }
        Db::close();
    } catch (const Error &e) {
        // When setup or the database fails, the message goes to stderr and no outcome line is
        // printed.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%s\n", qPrintable(outcome));
    return 0;
}

} // namespace

class TestRaces : public QObject {
    Q_OBJECT
private slots:
    void collide_data();
    void collide();
};

void TestRaces::collide_data()
{
    QTest::addColumn<QString>("name");
    // Each case becomes one test row named after it.
    for (const Case &c : cases())
        QTest::newRow(qPrintable(c.name)) << c.name;
}

void TestRaces::collide()
{
    QFETCH(QString, name);
    const Case &c = findCase(name);
    test::TestDatabase db;
    // prepare runs in the test process on the fresh database before any copy exists.
    const QString given = c.prepare(db);
    std::vector<std::unique_ptr<test::Copy>> copies;
    {
        // The gate lives only for this block, and the copies are finished after it ends.
        test::CommitGate gate(db, c.gated);
        for (const QString &role : c.roles) {
            copies.push_back(std::make_unique<test::Copy>(
                QStringList{QStringLiteral("--copy"), c.name, role, db.path(), given}));
            // Each copy must report ready before the next one is started.
            QVERIFY(copies.back()->waitReady());
            // In turn, the test also waits until this many copies are held at the gate, so the
            // earlier copy has checked and written first.
            if (c.inTurn)
                QVERIFY(gate.waitForWaiting(int(copies.size())));
        }
        // Every copy has checked and written; none has committed.
        QVERIFY(gate.waitForWaiting(int(copies.size())));
        // Only now may the held changes commit.
        gate.open();
    }
    Outcomes outcomes;
    // Outcomes follow start order, so copies[i] belongs to roles[i]. An empty outcome fails the
    // row and shows the copy's error text.
    for (size_t i = 0; i < copies.size(); ++i) {
        QString errors;
        const QString outcome = copies[i]->finish(&errors);
        QVERIFY2(!outcome.isEmpty(), qPrintable(errors));
        outcomes.insert(c.roles[qsizetype(i)], outcome);
    }
    c.check(outcomes);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Only the six-argument --copy form runs as a copy; anything else runs the tests with QTest's
    // own arguments.
    if (args.size() == 6 && args[1] == QStringLiteral("--copy"))
        return runCopy(args);
    TestRaces t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_races.moc"
