#include "data/capitals.h"
#include "data/error.h"

#include <QTest>

using namespace mz;

class TestCapitals : public QObject {
    Q_OBJECT
private slots:
    void amounts_data();
    void amounts();
    void tooLargeRefused();
};

void TestCapitals::amounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("capitals");
    const struct {
        double amount;
        const char *text;
    } cases[] = {
        {0, "零圆整"},
        {0.05, "伍分"},
        {0.5, "伍角整"},
        {1, "壹圆整"},
        {10, "壹拾圆整"},
        {105, "壹佰零伍圆整"},
        {1010, "壹仟零壹拾圆整"},
        {100000, "壹拾万圆整"},
        {100005, "壹拾万零伍圆整"},
        {1000000.5, "壹佰万圆伍角整"},
        {100500000, "壹亿零伍拾万圆整"},
        {123456789.12, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖圆壹角贰分"},
        {1.05, "壹圆零伍分"},
        {1.25, "壹圆贰角伍分"},
        {1000000000000, "壹万亿圆整"},
        // edges
        {0.004, "零圆整"},
        {100000005, "壹亿零伍圆整"},
        {1.996, "贰圆整"},
        {9999.995, "壹万圆整"},
        {0.995, "壹圆整"},
        {-12.5, "负壹拾贰圆伍角整"},
        {-0.004, "零圆整"},
        {1001.01, "壹仟零壹圆零壹分"},
        {20000000.3, "贰仟万圆叁角整"},
        {9999999999999998.0, "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌圆整"},
    };
    for (const auto &c : cases)
        QTest::newRow(qPrintable(QString::number(c.amount, 'f', 3))) << c.amount << QString::fromUtf8(c.text);
}

void TestCapitals::amounts()
{
    QFETCH(double, amount);
    QFETCH(QString, capitals);
    QCOMPARE(amountInCapitals(amount), capitals);
}

void TestCapitals::tooLargeRefused()
{
    QVERIFY_THROWS_EXCEPTION(Error, amountInCapitals(1e16));
    QVERIFY_THROWS_EXCEPTION(Error, amountInCapitals(-2e16));
    QVERIFY_THROWS_EXCEPTION(Error, amountInCapitals(qQNaN()));
    try {
        amountInCapitals(1e17);
    } catch (const Error &e) {
        QVERIFY(!e.message().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
