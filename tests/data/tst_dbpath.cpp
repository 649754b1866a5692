/*
 * Checks which database file databasePath picks from the program's arguments, an environment value
 * and whether the program folder is writable. Each row builds a DatabaseLocation whose program
 * folder and per-user data folder stay fixed, so only the row's inputs vary. The rows fix an order
 * of preference: a --database option, spaced or joined with '=', beats the environment value. The
 * environment value beats the program folder, and the per-user folder is used when the program
 * folder is read-only.
 */
#include "data/dbpath.h"

#include <QTest>

using namespace mz;

class TestDbPath : public QObject {
    Q_OBJECT
private slots:
    void location_data();
    void location();
};

void TestDbPath::location_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("expected");
    const QStringList plain = {"/opt/mz/mozhou"};
    QTest::newRow("beside the program") << plain << "" << true << "/opt/mz/mzdb.mdb";
    QTest::newRow("program folder read-only") << plain << "" << false << "/home/u/.local/share/mozhou/mzdb.mdb";
    QTest::newRow("environment") << plain << "/data/shop.mdb" << false << "/data/shop.mdb";
    QTest::newRow("option wins over environment")
        << QStringList{"/opt/mz/mozhou", "--database", "/srv/a.mdb"} << "/data/shop.mdb" << true
        << "/srv/a.mdb";
    QTest::newRow("option with equals")
        << QStringList{"/opt/mz/mozhou", "--database=/srv/b.mdb"} << "" << true << "/srv/b.mdb";
}

void TestDbPath::location()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(bool, writable);
    QFETCH(QString, expected);
    // Arguments follow the struct's order. The program folder /opt/mz is why the 'beside the
    // program' row expects /opt/mz/mzdb.mdb.
    const DatabaseLocation where{arguments, environment, QStringLiteral("/opt/mz"), writable,
                                 QStringLiteral("/home/u/.local/share/mozhou")};
    QCOMPARE(databasePath(where), expected);
}

QTEST_GUILESS_MAIN(TestDbPath)
#include "tst_dbpath.moc"
