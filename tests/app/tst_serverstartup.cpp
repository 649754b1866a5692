// The program started on a PostgreSQL server's database, as the shop's
// workstations start it: --init builds the schema there, and a server
// that cannot be used is reported by its name and the reason, the program
// ending by itself and the database left as it was. Needs the test server
// (MZ_TEST_POSTGRESQL, set by ./mz test's PostgreSQL pass); skipped on
// the SQLite pass.
#include "data/database.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/sql.h"
#include "support/testdb.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mz;

namespace {

struct Run {
    QProcess::ExitStatus status;
    int exitCode;
    QString out;
    QString err;
};

Run run(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MOZHOU_BIN), arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {QProcess::CrashExit, -1, {}, QStringLiteral("timed out")};
    }
    return {p.exitStatus(), p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The workstation's environment: no database named by the variable, and
// the password only where a case gives one.
QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MZ_DATABASE"));
    return env;
}

ServerAddress testAddress(const QString &database = {})
{
    ServerAddress a;
    ServerAddress::parse(test::testServer(), &a, nullptr);
    if (!database.isEmpty())
        a.database = database;
    return a;
}

// What a database on the test server holds, seen through the test
// server's own user.
struct Contents {
    QStringList tables;
    int version = -1; // -1: no schema_version table
    bool citext = false;
};

Contents contentsOf(const QString &database)
{
    Contents c;
    Db::open(testAddress(database).url());
    c.tables = Db::tableNames();
    if (c.tables.contains(QStringLiteral("schema_version")))
        c.version = schemaVersion();
    c.citext = Sql(QStringLiteral("select count(*) from pg_extension where extname = 'citext'")).scalar().toInt() > 0;
    Db::close();
    return c;
}

bool databaseExists(const QString &name)
{
    Db::open(testAddress().url());
    const bool exists = Sql(QStringLiteral("select count(*) from pg_database where datname = :n"))
                            .bind("n", name)
                            .scalar()
                            .toInt()
        > 0;
    Db::close();
    return exists;
}

// Runs statements in `database` as the test server's own user.
void administerIn(const QString &database, const QStringList &statements)
{
    Db::open(testAddress(database).url());
    for (const QString &s : statements)
        Db::run(s);
    Db::close();
}

// A TCP port on this machine where nothing listens.
int closedPort()
{
    // A port the system hands out and that is given back at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0;
    ::close(fd);
    return ok ? ntohs(a.sin_port) : 1;
}

} // namespace

class TestServerStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void versionWithoutServer();
    void initBuildsSchema();
    void unusableServerReported_data();
    void unusableServerReported();

private:
    // A user of the test server with a password, reached over TCP.
    QString m_clerk;
    QString m_clerkPassword = QStringLiteral("Zhang-3f9a");
    bool m_passwordsChecked = false;
};

void TestServerStartup::initTestCase()
{
    if (!test::onPostgres())
        return;
    m_clerk = QStringLiteral("mzt_%1_clerk").arg(QCoreApplication::applicationPid());
    QVERIFY(test::ServerDatabase::administer(
        QStringLiteral("create role %1 login password '%2'").arg(m_clerk, m_clerkPassword)));
    // A server that lets the user in whatever password it gives (trust in
    // pg_hba.conf for this host) cannot show a wrong password.
    ServerAddress a = testAddress();
    if (a.host.isEmpty() || a.host.startsWith(QLatin1Char('/')))
        a.host = QStringLiteral("localhost");
    QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("probe"));
    a.user = m_clerk;
    a.applyTo(probe);
    probe.setPassword(QStringLiteral("not-the-password"));
    m_passwordsChecked = !probe.open();
    probe.close();
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
}

void TestServerStartup::cleanupTestCase()
{
    if (!m_clerk.isEmpty())
        test::ServerDatabase::administer(QStringLiteral("drop role if exists %1").arg(m_clerk));
}

void TestServerStartup::init()
{
    if (!test::onPostgres())
        QSKIP("needs a PostgreSQL test server (MZ_TEST_POSTGRESQL; ./mz test's second pass sets it)");
}

// --version says what it is without reaching for the database.
void TestServerStartup::versionWithoutServer()
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("MZ_DATABASE"),
               QStringLiteral("postgresql://nobody@127.0.0.1:%1/shop").arg(closedPort()));
    const Run r = run({QStringLiteral("--version")}, env);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("mozhou ")));
}

// --init on an empty server database builds every table with every
// column, the case-insensitive text type and the schema's version; a
// second start keeps the rows. MZ_DATABASE names the server as well as
// --database does.
void TestServerStartup::initBuildsSchema()
{
    test::ServerDatabase shop;
    Run r = run({QStringLiteral("--init"), QStringLiteral("--database"), shop.url()}, environment());
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), shop.url());

    const Contents c = contentsOf(shop.name());
    QCOMPARE(c.version, schemaMigrations().last().version);
    QVERIFY(c.citext);
    Db::open(shop.url());
    const auto lower = [](const QStringList &names) { return names.join(QLatin1Char(' ')).toLower(); };
    for (const schema::Table &t : schema::tables())
        QCOMPARE(lower(Db::columnNames(t.name)), lower(QStringList{QStringLiteral("id")} + schema::columnNames(t.name)));
    Sql(QStringLiteral("insert into goods (编号) values ('K1')")).exec();
    Db::close();

    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("MZ_DATABASE"), shop.url());
    r = run({QStringLiteral("--init")}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    Db::open(shop.url());
    QCOMPARE(Sql(QStringLiteral("select count(*) from goods where 编号 = 'k1'")).scalar().toInt(), 1);
    Db::close();
}

// What the program is refused at start-up on a server, and the words it
// uses; each names the server and the database, and the database is left
// as it was.
void TestServerStartup::unusableServerReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("no answer") << "closed" << "没有响应";
    QTest::newRow("wrong password") << "wrongPassword" << "用户名或密码不对";
    QTest::newRow("no password") << "noPassword" << "服务器要求密码";
    QTest::newRow("no such database") << "missing" << "服务器上没有数据库";
    QTest::newRow("newer version") << "newer" << QString("版本 99 高于本程序支持的版本 %1")
                                                     .arg(schemaMigrations().last().version);
    QTest::newRow("another program's tables") << "foreign" << "不是本程序的数据库";
    QTest::newRow("materials table missing") << "noGoods" << "缺少本程序的数据表或列：goods";
    QTest::newRow("may not create tables") << "noTables" << "没有建立数据表的权限";
    QTest::newRow("may not add citext") << "noExtension" << "没有建立数据表的权限";
}

void TestServerStartup::unusableServerReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    std::unique_ptr<test::ServerDatabase> shop;
    ServerAddress address = testAddress();
    QProcessEnvironment env = environment();
    const bool asClerk = kind == QLatin1String("wrongPassword") || kind == QLatin1String("noPassword")
        || kind == QLatin1String("noTables") || kind == QLatin1String("noExtension");
    if (asClerk) {
        if (!m_passwordsChecked)
            QSKIP("the test server lets users in without checking their password (trust in pg_hba.conf)");
        if (address.host.isEmpty() || address.host.startsWith(QLatin1Char('/')))
            address.host = QStringLiteral("localhost");
        address.user = m_clerk;
        env.insert(QStringLiteral("PGPASSWORD"), m_clerkPassword);
        env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent/pgpass"));
    }
    if (kind == QLatin1String("closed")) {
        address.host = QStringLiteral("127.0.0.1");
        address.port = closedPort();
        address.database = QStringLiteral("shop");
    } else if (kind == QLatin1String("missing")) {
        address.database = QStringLiteral("mzt_%1_missing").arg(QCoreApplication::applicationPid());
    } else {
        shop = std::make_unique<test::ServerDatabase>();
        address.database = shop->name();
    }
    if (kind == QLatin1String("wrongPassword")) {
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("not-the-password"));
    } else if (kind == QLatin1String("noPassword")) {
        env.remove(QStringLiteral("PGPASSWORD"));
    } else if (kind == QLatin1String("newer")) {
        administerIn(shop->name(),
                     {QStringLiteral("create table schema_version (id integer primary key, version integer)"),
                      QStringLiteral("insert into schema_version values (1, 99)")});
    } else if (kind == QLatin1String("foreign")) {
        administerIn(shop->name(), {QStringLiteral("create table 客户 (名称 text)"),
                                    QStringLiteral("insert into 客户 values ('张三')")});
    } else if (kind == QLatin1String("noGoods")) {
        Db::open(testAddress(shop->name()).url());
        migrate();
        Db::run(QStringLiteral("drop table goods"));
        Db::close();
    } else if (kind == QLatin1String("noTables")) {
        // Before version 15 everybody may create tables in public.
        administerIn(shop->name(), {QStringLiteral("revoke create on schema public from public")});
    } else if (kind == QLatin1String("noExtension")) {
        // Tables, but not the extension the text columns need (that takes
        // the right to create in the database itself).
        administerIn(shop->name(), {QStringLiteral("revoke create on schema public from public"),
                                    QStringLiteral("grant create on schema public to %1").arg(m_clerk)});
    }
    const Contents before = shop ? contentsOf(shop->name()) : Contents{};

    const Run r = run({QStringLiteral("--init"), QStringLiteral("--database"), address.url()}, env);
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(QStringLiteral("数据库服务器 %1 上的数据库 %2").arg(address.server(), address.database)),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("permission denied")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("Sanitizer")) && !r.err.contains(QStringLiteral("runtime error")),
             qPrintable(r.err));

    if (shop) {
        const Contents after = contentsOf(shop->name());
        QCOMPARE(after.tables, before.tables);
        QCOMPARE(after.version, before.version);
        QCOMPARE(after.citext, before.citext);
    } else if (kind == QLatin1String("missing")) {
        QVERIFY(!databaseExists(address.database));
    }
}

QTEST_GUILESS_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
