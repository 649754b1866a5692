/*
 * Runs the built program as a child process on SQLite files and checks its exit code, its messages
 * on standard error and what it leaves on disk, reading the files back with the sqlite3
 * command-line tool. run() starts and waits for each process, while the helpers set up its
 * environment, its user and the permissions of the files it touches. Each test case prepares a
 * file or folder, runs the program once or twice, then compares the result. initTestCase must pass
 * first: it skips the whole case on the PostgreSQL pass and fails when the program or the sqlite3
 * tool is missing.
 */
#include "support/sqlitefile.h"
#include "support/testdb.h"
#include "data/migrations.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace mz;

namespace {

// Result of one child process; exitCode -1 marks a run that did not finish within the wait, so it
// never matches the program's own 0 or 1.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

// Waits up to two minutes; an empty workDir keeps the test's own working directory, and the
// environment defaults to the test's own.
Run run(const QString &program, const QStringList &arguments, const QString &workDir = {},
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, arguments);
    if (!p.waitForFinished(120000))
        return {-1, {}, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Without MZ_DATABASE the program has to find its database by itself, so a value set in the test's
// environment cannot choose it.
QProcessEnvironment withoutDatabaseVariable()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MZ_DATABASE"));
    return env;
}

// Root may write anything: files and folders that the shop's user cannot
// write are tried as an ordinary user.
QStringList asOrdinaryUser(const QString &program, const QStringList &arguments)
{
    // Not running as root: the command is run unchanged. As root, setpriv runs it under a fixed
    // non-root user and group with no extra groups, so read-only files and folders really refuse
    // writes.
    if (::geteuid() != 0)
        return QStringList{program} + arguments;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                       QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), program}
        + arguments;
}

void openToEveryone(const QString &path, bool folder)
{
    // Qt's permission flags in hex: 0x7777 gives read, write and execute to owner, user, group and
    // others; 0x6666 gives read and write only.
    QFile::setPermissions(path, folder ? QFileDevice::Permissions(0x7777) : QFileDevice::Permissions(0x6666));
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // An empty array stands for a file that cannot be opened, so a missing file compares equal
    // before and after.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sqlite3 command-line tool's view of the file: table -> columns.
QString columnsBySqliteTool(const QString &file, const QString &table)
{
    // Column names in table order, joined by single spaces; a missing table gives an empty line.
    const Run r = run(QStringLiteral("sqlite3"),
                      {file, QStringLiteral("select group_concat(name, ' ') from pragma_table_info('%1')").arg(table)});
    return r.out.trimmed();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void version();
    void createsDatabaseBesideProgram();
    void databaseNamedByOptionOrEnvironment();
    void unusableDatabaseReported_data();
    void unusableDatabaseReported();
    void emptyFileSetUpByInit();
    void fileAloneHoldsEverythingAfterSignal();

private:
    QString m_program = QStringLiteral(MOZHOU_BIN);
};

void TestStartup::initTestCase()
{
    // SQLite-only: every test here relies on a database file and the sqlite3 tool.
    if (test::onPostgres())
        QSKIP("the program on an SQLite file; on a server, tst_serverstartup");
    QVERIFY(QFile::exists(m_program));
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QFAIL("the sqlite3 tool is missing; ./mz installs it");
}

void TestStartup::version()
{
    const Run r = run(m_program, {QStringLiteral("--version")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("mozhou ")));
}

void TestStartup::createsDatabaseBesideProgram()
{
    QTemporaryDir programDir;
    QTemporaryDir elsewhere;
    // A copy in its own folder, run from a different working directory, shows whether the default
    // file is placed beside the program or in the working directory.
    const QString copy = programDir.filePath(QStringLiteral("mozhou"));
    QVERIFY(QFile::copy(m_program, copy));
    // Gives the copy the permissions of the built program, so it can be executed.
    QFile::setPermissions(copy, QFile::permissions(m_program));

    const Run r = run(copy, {QStringLiteral("--init")}, elsewhere.path(), withoutDatabaseVariable());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString file = programDir.filePath(QStringLiteral("mzdb.mdb"));
    QVERIFY(QFile::exists(file));
    QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("mzdb.mdb"))));

    // Every table with every column, as the sqlite3 tool sees the file.
    for (const schema::Table &t : schema::tables()) {
        const QStringList expected = QStringList{QStringLiteral("id")} + schema::columnNames(t.name);
        // Expected "id" first, then the schema's columns in order, exactly as the tool lists them.
        QCOMPARE(columnsBySqliteTool(file, t.name), expected.join(QLatin1Char(' ')));
    }
    // A second start opens the same file and keeps its rows.
    QCOMPARE(run(QStringLiteral("sqlite3"), {file, QStringLiteral("insert into goods (编号) values ('K1')")}).exitCode, 0);
    // A second --init must open the existing file rather than replace it; the row inserted through
    // the tool must still be counted as 1.
    QCOMPARE(run(copy, {QStringLiteral("--init")}, elsewhere.path(), withoutDatabaseVariable()).exitCode, 0);
    QCOMPARE(run(QStringLiteral("sqlite3"), {file, QStringLiteral("select count(*) from goods")}).out.trimmed(),
             QStringLiteral("1"));
}

void TestStartup::databaseNamedByOptionOrEnvironment()
{
    QTemporaryDir dir;
    // The folder "a" does not exist yet, so --database must also create the folders leading to the
    // file.
    const QString byOption = dir.filePath(QStringLiteral("a/shop.mdb"));
    Run r = run(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), byOption});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(byOption));

    const QString byEnvironment = dir.filePath(QStringLiteral("env.mdb"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MZ_DATABASE"), byEnvironment);
    // No --database here, so only MZ_DATABASE can name the file.
    r = run(m_program, {QStringLiteral("--init")}, {}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(byEnvironment));
}

// What the program is refused at start-up, and the words it uses. Files
// that exist are left exactly as they were.
void TestStartup::unusableDatabaseReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("not a database") << "letter" << "它不是数据库文件";
    QTest::newRow("damaged") << "damaged" << "文件已损坏";
    // Opens, and its tables' list is whole: only reading those pages
    // shows the damage.
    QTest::newRow("pages of the stock log damaged") << "damagedLog" << "文件已损坏，检查时发现了";
    QTest::newRow("materials table missing") << "noGoods" << "缺少本程序的数据表或列：goods";
    QTest::newRow("a column missing") << "noColumn" << "缺少本程序的数据表或列：purD.单据编号";
    QTest::newRow("stock log missing") << "noLog" << "缺少本程序的数据表或列：stocklog";
    QTest::newRow("older version, materials table missing") << "oldNoGoods" << "缺少本程序的数据表或列：goods";
    QTest::newRow("read-only") << "readonly" << "文件是只读的";
    QTest::newRow("locked") << "locked" << "另一个程序锁住了它";
    QTest::newRow("folder missing") << "nofolder" << "不存在，也无法建立";
    QTest::newRow("folder not writable") << "roFolder" << "不能写入";
    QTest::newRow("another program's tables") << "foreign" << "不是本程序的数据库";
    QTest::newRow("newer version") << "newer" << QString("版本 99 高于本程序支持的版本 %1")
                                                     .arg(schemaMigrations().last().version);
}

void TestStartup::unusableDatabaseReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // Both folders are opened to everyone because, under root, the program runs as an ordinary
    // user who must reach and write them.
    openToEveryone(dir.path(), true);
    const QString folder = dir.filePath(QStringLiteral("shop"));
    QVERIFY(QDir().mkpath(folder));
    openToEveryone(folder, true);
    QString path = QDir(folder).filePath(QStringLiteral("mzdb.mdb"));

    // Ours, kept in the file itself (no journal beside it).
    const auto ourDatabase = [&] {
        QCOMPARE(run(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), path}).exitCode, 0);
        // Delete journal mode keeps every change in the file itself, so comparing its bytes before
        // and after covers the whole database.
        test::onSqliteFile(path, {QStringLiteral("pragma journal_mode=delete")});
        openToEveryone(path, false);
    };
    QSqlDatabase holder;
    std::unique_ptr<QSqlQuery> holding;
    if (kind == QLatin1String("letter")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is a letter, not a database\n");
        f.close();
        openToEveryone(path, false);
    } else if (kind == QLatin1String("damaged")) {
        ourDatabase();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 400 bytes of 0xff overwrite the table list, so the file no longer opens as a usable
        // database.
        f.seek(100); // the table list, right after the file header
        f.write(QByteArray(400, '\xff'));
        f.close();
    } else if (kind == QLatin1String("damagedLog")) {
        ourDatabase();
        // 3000 rows give the stock log many pages; damaging some of them leaves the table list
        // whole, so only a check that reads those pages finds the damage.
        test::fillStockLog(path, 3000);
        test::damageTable(path, QStringLiteral("stocklog"), 4);
    } else if (kind == QLatin1String("noGoods")) {
        ourDatabase();
        test::onSqliteFile(path, {QStringLiteral("drop table goods")});
    } else if (kind == QLatin1String("noLog")) {
        ourDatabase();
        test::onSqliteFile(path, {QStringLiteral("drop table stocklog")});
    } else if (kind == QLatin1String("noColumn")) {
        ourDatabase();
        // SQLite refuses to drop a column that an index uses, so the index goes first.
        test::onSqliteFile(path, {QStringLiteral("drop index ix_purD_单据编号"),
                                  QStringLiteral("alter table purD drop column 单据编号")});
    } else if (kind == QLatin1String("oldNoGoods")) {
        ourDatabase();
        // The program's table is missing while the version says 3, an older schema; the report
        // must still name goods rather than trying to upgrade it.
        test::onSqliteFile(path, {QStringLiteral("drop table goods"),
                                  QStringLiteral("update schema_version set version = 3")});
    } else if (kind == QLatin1String("readonly")) {
        ourDatabase();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    } else if (kind == QLatin1String("locked")) {
        ourDatabase();
    } else if (kind == QLatin1String("nofolder")) {
        // 0x5555 leaves read and execute without write, so the subfolder "new" cannot be created.
        QFile::setPermissions(folder, QFileDevice::Permissions(0x5555));
        path = QDir(folder).filePath(QStringLiteral("new/mzdb.mdb"));
    } else if (kind == QLatin1String("roFolder")) {
        ourDatabase();
        QFile::setPermissions(folder, QFileDevice::Permissions(0x5555));
    } else if (kind == QLatin1String("foreign")) {
        // A file made without --init holds only a table the program does not know.
        test::onSqliteFile(path, {QStringLiteral("create table 客户 (名称 text)"),
                          QStringLiteral("insert into 客户 values ('张三')")});
        openToEveryone(path, false);
    } else if (kind == QLatin1String("newer")) {
        // The version row claims 99, above any version this program has.
        test::onSqliteFile(path, {QStringLiteral("create table schema_version (id integer primary key, version integer)"),
                          QStringLiteral("insert into schema_version (version) values (99)")});
        openToEveryone(path, false);
    }
    // Taken before the run: the program must leave the file's bytes and its existence as they are.
    const QByteArray before = contents(path);
    const bool existed = QFile::exists(path);
    // Taken after reading the file: closing any handle on the file would
    // let go of the lock (POSIX locks belong to the process).
    if (kind == QLatin1String("locked")) {
        holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        holding = std::make_unique<QSqlQuery>(holder);
        // Exclusive locking mode plus an exclusive transaction keep the lock held for as long as
        // this query lives.
        QVERIFY(holding->exec(QStringLiteral("pragma locking_mode=exclusive")));
        QVERIFY(holding->exec(QStringLiteral("begin exclusive")));
    }

    const QStringList command = asOrdinaryUser(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), path});
    const Run r = run(command.first(), command.mid(1));
    // Lets go of the lock only after the program has ended: the query first, then the connection,
    // which has to be unused before removeDatabase.
    if (holder.isValid()) {
        holding.reset();
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
    // Restores write access before any check can end the test early, so the temporary folder can
    // still be removed.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
    // Every report names the file; for "nofolder" that is the path inside the missing subfolder.
    QVERIFY2(r.err.contains(path), qPrintable(r.err));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QCOMPARE(QFile::exists(path), existed);
    QCOMPARE(contents(path), before);
}

// An empty file named for --init is made the program's database: that is
// what --init is for (a normal start asks first: tst_programstart).
void TestStartup::emptyFileSetUpByInit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const Run r = run(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    for (const schema::Table &t : schema::tables())
        QVERIFY2(!columnsBySqliteTool(path, t.name).isEmpty(), qPrintable(t.name));
}

// The program ended by a signal (a shutdown) closes its database as it
// does at a normal end: the file alone, copied elsewhere, holds every
// table and the initial rows it wrote. So does the file after --init.
void TestStartup::fileAloneHoldsEverythingAfterSignal()
{
    QTemporaryDir dir;
    QTemporaryDir backup;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    const QString copy = backup.filePath(QStringLiteral("mzdb.mdb"));
    // Copies the database file alone, without any -wal or -shm beside it, and expects one row in
    // djno, one in SysSet and the latest schema version, e.g. "1 1 N".
    const auto checkCopy = [&] {
        QFile::remove(copy);
        QVERIFY(QFile::copy(path, copy));
        for (const schema::Table &t : schema::tables())
            QVERIFY2(!columnsBySqliteTool(copy, t.name).isEmpty(), qPrintable(t.name));
        const Run rows = run(QStringLiteral("sqlite3"),
                             {copy, QStringLiteral("select (select count(*) from djno) || ' ' || "
                                                   "(select count(*) from SysSet) || ' ' || "
                                                   "(select max(version) from schema_version)")});
        QCOMPARE(rows.out.trimmed(),
                 QStringLiteral("1 1 %1").arg(schemaMigrations().last().version));
    };

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program show its first screen without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(m_program, {QStringLiteral("--database"), path});
    // The journal's index appears once the database is open, after the
    // program has taken over the signals; the first-operator screen waits.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(path + QStringLiteral("-shm")); }, 120000));
    // terminate() sends SIGTERM; the program must still exit normally with code 0.
    program.terminate();
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // No write-ahead log left beside the file means everything was written back into the file
    // before the end.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    checkCopy();

    QVERIFY(QFile::remove(path));
    // Same check for a file that --init made from nothing.
    QCOMPARE(run(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), path}).exitCode, 0);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    checkCopy();
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
