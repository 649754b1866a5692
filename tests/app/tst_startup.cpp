#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace mz;

namespace {

struct Run {
    int exitCode;
    QString out;
    QString err;
};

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

QProcessEnvironment withoutDatabaseVariable()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MZ_DATABASE"));
    return env;
}

// The sqlite3 command-line tool's view of the file: table -> columns.
QString columnsBySqliteTool(const QString &file, const QString &table)
{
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
    void unusableDatabaseReported();

private:
    QString m_program = QStringLiteral(MOZHOU_BIN);
};

void TestStartup::initTestCase()
{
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
    const QString copy = programDir.filePath(QStringLiteral("mozhou"));
    QVERIFY(QFile::copy(m_program, copy));
    QFile::setPermissions(copy, QFile::permissions(m_program));

    const Run r = run(copy, {QStringLiteral("--init")}, elsewhere.path(), withoutDatabaseVariable());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString file = programDir.filePath(QStringLiteral("mzdb.mdb"));
    QVERIFY(QFile::exists(file));
    QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("mzdb.mdb"))));

    // Every table with every column, as the sqlite3 tool sees the file.
    for (const schema::Table &t : schema::tables()) {
        QStringList expected = {QStringLiteral("id")};
        for (const schema::Column &c : t.columns)
            expected << c.name;
        QCOMPARE(columnsBySqliteTool(file, t.name), expected.join(QLatin1Char(' ')));
    }
    // A second start opens the same file and keeps its rows.
    QCOMPARE(run(QStringLiteral("sqlite3"), {file, QStringLiteral("insert into goods (编号) values ('K1')")}).exitCode, 0);
    QCOMPARE(run(copy, {QStringLiteral("--init")}, elsewhere.path(), withoutDatabaseVariable()).exitCode, 0);
    QCOMPARE(run(QStringLiteral("sqlite3"), {file, QStringLiteral("select count(*) from goods")}).out.trimmed(),
             QStringLiteral("1"));
}

void TestStartup::databaseNamedByOptionOrEnvironment()
{
    QTemporaryDir dir;
    const QString byOption = dir.filePath(QStringLiteral("a/shop.mdb"));
    Run r = run(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), byOption});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(byOption));

    const QString byEnvironment = dir.filePath(QStringLiteral("env.mdb"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MZ_DATABASE"), byEnvironment);
    r = run(m_program, {QStringLiteral("--init")}, {}, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(byEnvironment));
}

void TestStartup::unusableDatabaseReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is a letter, not a database\n");
    f.close();
    const Run r = run(m_program, {QStringLiteral("--init"), QStringLiteral("--database"), path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("not a database")), qPrintable(r.err));
    // The file is left as it was.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("this is a letter, not a database\n"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
