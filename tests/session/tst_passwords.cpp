/*
 * These tests check password hashing. Hashes are salted argon2id strings. verify ignores blanks
 * around both the stored and the typed password but keeps letter case and inner blanks. Stored
 * values that did not come from hash, such as plain text, truncated hashes or other algorithms,
 * match nothing. programCostHashIsArgon2id is declared first, so it runs before the slots that
 * call useMinimumCostForTests.
 */
#include "session/passwords.h"

#include <QTest>

using namespace mz;

class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    void programCostHashIsArgon2id();
    void verify_data();
    void verify();
    void saltedEachTime();
    void foreignValuesMatchNothing_data();
    void foreignValuesMatchNothing();
};

// One hash at the cost the shop's program uses, to show it is argon2id with
// the interactive limits and checks as it should.
void TestPasswords::programCostHashIsArgon2id()
{
    const QString h = passwords::hash(QStringLiteral("abc123"));
    // In the standard encoding, m is memory in KiB and t is the pass count. The parallelism, salt
    // and digest that follow are not pinned.
    QVERIFY2(h.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,")), qPrintable(h));
    QVERIFY(passwords::isHash(h));
    QVERIFY(passwords::verify(QStringLiteral("abc123"), h));
    QVERIFY(!passwords::verify(QStringLiteral("abc124"), h));
}

void TestPasswords::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "Secret1" << "Secret1" << true;
    // Blanks around either side are dropped before comparing, as the next row shows too.
    QTest::newRow("blanks typed around") << "Secret1" << "  Secret1 " << true;
    QTest::newRow("blanks stored around") << " Secret1  " << "Secret1" << true;
    QTest::newRow("other letter case") << "Secret1" << "secret1" << false;
    QTest::newRow("inner blank counts") << "Sec ret1" << "Secret1" << false;
    QTest::newRow("chinese") << "招牌123" << "招牌123" << true;
    QTest::newRow("chinese differs") << "招牌123" << "招牌124" << false;
    QTest::newRow("quote") << "a'b\"c" << "a'b\"c" << true;
    // An empty password still hashes and verifies against itself.
    QTest::newRow("empty") << "" << "" << true;
    QTest::newRow("empty against text") << "" << "x" << false;
}

void TestPasswords::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    passwords::useMinimumCostForTests();
    QCOMPARE(passwords::verify(typed, passwords::hash(stored)), matches);
}

void TestPasswords::saltedEachTime()
{
    passwords::useMinimumCostForTests();
    const QString a = passwords::hash(QStringLiteral("001"));
    const QString b = passwords::hash(QStringLiteral("001"));
    // Equal input gives different strings because each hash carries its own salt, yet both verify.
    QVERIFY(a != b);
    QVERIFY(passwords::verify(QStringLiteral("001"), a));
    QVERIFY(passwords::verify(QStringLiteral("001"), b));
}

void TestPasswords::foreignValuesMatchNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain text") << "001" << "001";
    // Unlike the verify row "empty", which stored hash(""), an empty stored value is not a hash
    // and matches even an empty typed password.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("truncated hash") << "$argon2id$v=19$m=65536" << "";
    // A well-formed hash of the argon2i variant is still rejected.
    QTest::newRow("other algorithm") << "$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaA" << "x";
}

void TestPasswords::foreignValuesMatchNothing()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QVERIFY(!passwords::verify(typed, stored));
}

QTEST_GUILESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
