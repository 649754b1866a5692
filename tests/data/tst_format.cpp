/*
 * Pins down the text forms and readers in fmt. These are fixed-decimal rounding of values as
 * typed, grouped and general display, exponent-free plain text that parseNumber reads back, the
 * four-decimal footer sum, the strict number parser, the rule-checked readNumber with its
 * messages, and the date helpers. Most checks are data-driven: each _data slot declares columns
 * and rows, and its partner slot fetches one row and compares a single call's result. One test
 * instead runs fmt::round against detail::roundByText over many generated values and fails on the
 * first disagreement.
 */
#include "data/format.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace mz;

// QTest::addColumn needs a registered metatype, so this lets NumberRule serve as the rule column
// in readNumber_data.
Q_DECLARE_METATYPE(mz::fmt::NumberRule)

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void fixedForms_data();
    void fixedForms();
    void quickRoundingAgreesWithTheText();
    void grouped_data();
    void grouped();
    void general_data();
    void general();
    void plain_data();
    void plain();
    void footerKeepsFourDecimals();
    void parseNumber_data();
    void parseNumber();
    void readNumber_data();
    void readNumber();
    void dates();
};

void TestFormat::fixedForms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // 2.25 * 3 is exactly 6.75 in binary, so this row checks that a true half rounds up to 6.8.
    QTest::newRow("work order line 2.25 x 3") << 2.25 * 3 << 1 << "6.8";
    QTest::newRow("half away from zero") << 0.25 << 1 << "0.3";
    QTest::newRow("negative half") << -0.25 << 1 << "-0.3";
    // The double nearest 1.005 lies just below it, so rounding the binary value would give 1.00.
    // Rounding the value as typed gives 1.01, and 2.675 behaves the same way.
    QTest::newRow("1.005 as typed") << 1.005 << 2 << "1.01";
    QTest::newRow("2.675 as typed") << 2.675 << 2 << "2.68";
    QTest::newRow("money") << 7.5 << 2 << "7.50";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
    // -0.004 rounds to zero, and the text must not keep the minus sign.
    QTest::newRow("no minus zero") << -0.004 << 2 << "0.00";
    QTest::newRow("big") << 123456789.125 << 2 << "123456789.13";
    // 0.1 + 0.2 is 0.30000000000000004 in binary. The excess must not change the two-decimal text.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 2 << "0.30";
    // Rounding carries into a new integer digit, so 9.999 becomes 10.00, one character longer.
    QTest::newRow("carry") << 9.999 << 2 << "10.00";
}

void TestFormat::fixedForms()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(fmt::fixed(value, decimals), text);
}

// Rounding decides most values from the binary value alone; whatever it
// decides must be what reading the value's 15-digit text gives.
void TestFormat::quickRoundingAgreesWithTheText()
{
    // A fixed seed makes a failure repeat with the same values.
    QRandomGenerator random(20261212);
    QList<double> values;
    for (int i = 0; i < 100000; ++i) {
        // bounded excludes its upper end, so magnitudes run from 10^-6 to 10^12. generateDouble -
        // 0.5 spreads the values over [-0.5, 0.5) of that magnitude, both signs included.
        const double magnitude = std::pow(10.0, random.bounded(-6, 13));
        values << (random.generateDouble() - 0.5) * magnitude;
    }
    // Values typed with one digit more than kept: halves in decimal, rarely
    // halves in binary.
    for (int i = 0; i < 20000; ++i) {
        const int decimals = random.bounded(0, 5);
        // units always ends in 5. For example, 123 * 10 + 5 = 1235, and with decimals = 2 the
        // division by 10^3 gives 1.235, a decimal half just past the kept places.
        const qint64 units = random.bounded(qint64(0), qint64(100000000)) * 10 + 5;
        values << double(units) / std::pow(10.0, decimals + 1);
        values << -double(units) / std::pow(10.0, decimals + 1);
        // Multiplying by 0.1 and then dividing adds two roundings of its own. Both methods must
        // still agree on the neighbour this produces.
        values << double(units) * 0.1 / std::pow(10.0, decimals); // not the nearest double
    }
    for (const double v : values) {
        // Every value is tried at every precision from 0 to 6 decimals.
        for (int decimals = 0; decimals <= 6; ++decimals) {
            const double quick = fmt::round(v, decimals);
            const double text = fmt::detail::roundByText(v, decimals);
            // Signs are compared as well, because == treats -0.0 and 0.0 as equal and would hide a
            // disagreement about a negative zero.
            if (quick != text || std::signbit(quick) != std::signbit(text))
                QFAIL(qPrintable(QStringLiteral("%1 to %2 places: %3 against %4")
                                     .arg(v, 0, 'g', 17).arg(decimals).arg(quick, 0, 'g', 17).arg(text, 0, 'g', 17)));
        }
    }
}

void TestFormat::grouped_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands") << 1234567.5 << "1,234,567.5";
    // 1234.125 is exact in binary, so 1,234.13 shows a true half rounding up at two decimals.
    QTest::newRow("two decimals") << 1234.125 << "1,234.13";
    // A whole value drops the decimal point entirely.
    QTest::newRow("whole") << 1000.0 << "1,000";
    QTest::newRow("small") << 7.5 << "7.5";
    QTest::newRow("below one") << 0.5 << "0.5";
    QTest::newRow("negative") << -98765.4 << "-98,765.4";
    QTest::newRow("zero") << 0.0 << "0";
    // 3.0 * 1.1 is 3.3000000000000003 in binary. The expected text shows none of that excess.
    QTest::newRow("unrounded amount") << 3.0 * 1.1 << "3.3";
}

void TestFormat::grouped()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(fmt::grouped(value), text);
}

void TestFormat::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("fraction") << 1.2346 << "1.2346";
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -3.5 << "-3.5";
    // Very large values switch to exponent form with a capital E. The plain rows expect the same
    // value written out in full.
    QTest::newRow("huge") << 1e20 << "1E20";
}

void TestFormat::general()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(fmt::general(value), text);
}

void TestFormat::plain_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("fraction") << 1.2346 << "1.2346";
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -3.5 << "-3.5";
    // This is the same value as general's huge row, written out digit by digit so that no exponent
    // reaches the reader.
    QTest::newRow("huge") << 1e20 << "100000000000000000000";
    QTest::newRow("tiny") << 1.5e-7 << "0.00000015";
    // Fifteen significant digits must survive unchanged.
    QTest::newRow("15 digits") << 123456789012.345 << "123456789012.345";
}

// What a grid or box shows, its reader takes back: no exponent.
void TestFormat::plain()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(fmt::plain(value), text);
    // Each row's text must also be accepted by parseNumber, the reader used for what plain
    // produces.
    double back = 0;
    QVERIFY(fmt::parseNumber(text, &back));
    // QCOMPARE on doubles compares fuzzily, so this row passes for 0.1 + 0.2 even though 0.3 read
    // back is a different double from the original.
    QCOMPARE(back, value);
}

void TestFormat::footerKeepsFourDecimals()
{
    // A single quantity of 1.23456 is kept to four decimals, so general shows 1.2346.
    fmt::FooterSum quantity;
    quantity.add(1.23456);
    QCOMPARE(fmt::general(quantity.value()), QStringLiteral("1.2346"));

    fmt::FooterSum amounts;
    for (int i = 0; i < 1000; ++i)
        amounts.add(0.1);
    QCOMPARE(amounts.value(), 100.0); // a plain double sum drifts off 100
    // After clear the sum is zero. money still shows two decimals, while general shows a bare 0.
    amounts.clear();
    QCOMPARE(fmt::money(amounts.value()), QStringLiteral("0.00"));
    QCOMPARE(fmt::general(amounts.value()), QStringLiteral("0"));
}

void TestFormat::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("blanks") << "  3 " << true << 3.0;
    // Commas are taken only as thousands separators in full groups of three before the point. The
    // rows that follow refuse every other placement.
    QTest::newRow("commas") << "1,234.5" << true << 1234.5;
    QTest::newRow("negative") << "-2" << true << -2.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("chinese") << "十二" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("comma as decimal point") << "12,5" << false << 0.0;
    QTest::newRow("comma in a group of two") << "1,23" << false << 0.0;
    QTest::newRow("comma after the point") << "1.234,5" << false << 0.0;
    QTest::newRow("leading comma") << ",123" << false << 0.0;
    QTest::newRow("two groups") << "1,234,567" << true << 1234567.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    // No exponent form is accepted, which fits plain never writing one.
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("only a point") << "." << false << 0.0;
    QTest::newRow("only a sign") << "-" << false << 0.0;
    // Neither digits before the point nor a plus sign is needed.
    QTest::newRow("fraction only") << ".5" << true << 0.5;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    // Full-width digits and a full-width full stop read as their ASCII forms.
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12\uFF0E\uFF15") << true << 12.5;
    // An ideographic full stop also serves as the decimal point.
    QTest::newRow("ideographic full stop") << QString::fromUtf8("3\u30025") << true << 3.5;
    // A full-width space is trimmed like a blank, and a full-width minus counts as a sign.
    QTest::newRow("full-width minus and space") << QString::fromUtf8("\u3000\uFF0D2") << true << -2.0;
}

void TestFormat::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double parsed = 0;
    // Whether parseNumber succeeds must match the row. What it leaves in parsed after a failure is
    // not checked.
    QCOMPARE(fmt::parseNumber(text, &parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

void TestFormat::readNumber_data()
{
    using Rule = fmt::NumberRule;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<QVariant>("value");  // null: an empty box left empty
    // With required set, an empty box is refused instead of being taken as empty.
    Rule required = Rule::notNegative();
    required.required = true;
    Rule own = Rule::count(1);
    // own's outOfRange text replaces the built-in message when the value falls below the count's
    // least of 1.
    own.outOfRange = QStringLiteral("换算比例必须是大于0的整数!");
    QTest::newRow("price") << "12.5" << Rule::notNegative() << "" << QVariant(12.5);
    QTest::newRow("empty may stay empty") << " " << Rule::notNegative() << "" << QVariant();
    QTest::newRow("empty required") << "" << required << "请输入进价!" << QVariant();
    // Messages quote the text as typed and name the field after the label passed to readNumber,
    // without its trailing colon.
    QTest::newRow("comma as decimal point") << "12,5" << Rule::any() << "“进价”必须是数字，“12,5”不是有效的数字。"
                                            << QVariant();
    QTest::newRow("negative price") << "-1" << Rule::notNegative() << "“进价”不能是负数。" << QVariant();
    // notNegative takes -0 and stores it as 0.
    QTest::newRow("minus zero is zero") << "-0" << Rule::notNegative() << "" << QVariant(0.0);
    QTest::newRow("rate 100") << "100" << Rule::percent() << "" << QVariant(100.0);
    QTest::newRow("rate above 100") << "100.01" << Rule::percent() << "“进价”必须在0到100之间。" << QVariant();
    QTest::newRow("negative rate") << "-5" << Rule::percent() << "“进价”必须在0到100之间。" << QVariant();
    // The limit is 10^12, excluded in both directions. Grouped text just below it is taken, while
    // 1000000000000 and its negative are refused.
    QTest::newRow("just below 10^12") << "999,999,999,999.99" << Rule::any() << "" << QVariant(999999999999.99);
    QTest::newRow("10^12") << "1000000000000" << Rule::any() << "“进价”的数值太大了，不能达到一万亿。" << QVariant();
    QTest::newRow("minus 10^12") << "-1000000000000" << Rule::any() << "“进价”的数值太大了，不能达到一万亿。"
                                 << QVariant();
    QTest::newRow("whole") << "12" << Rule::count() << "" << QVariant(12.0);
    QTest::newRow("not whole") << "1.5" << Rule::count() << "“进价”必须是整数，“1.5”不是有效的整数。" << QVariant();
    // count also keeps values within ±2147483647, the range of an integer column, and 3000000000
    // lies outside it.
    QTest::newRow("beyond an integer column") << "3000000000" << Rule::count()
                                              << "“进价”必须在-2147483647到2147483647之间。" << QVariant();
    // Rule{1.0} refuses 0 with a message naming 1 as the least value.
    QTest::newRow("below the least") << "0" << Rule{1.0} << "“进价”不能小于1。" << QVariant();
    QTest::newRow("the box's own words") << "0" << own << "换算比例必须是大于0的整数!" << QVariant();
    QTest::newRow("full-width") << QString::fromUtf8("\uFF11\uFF12\uFF0E\uFF15") << Rule::notNegative() << ""
                                << QVariant(12.5);
}

void TestFormat::readNumber()
{
    QFETCH(QString, text);
    QFETCH(fmt::NumberRule, rule);
    QFETCH(QString, message);
    QFETCH(QVariant, value);
    // read starts at -99, so a reader that left it untouched could not pass for one that stored a
    // value or emptied it.
    std::optional<double> read = -99.0;
    QCOMPARE(fmt::readNumber(text, rule, QStringLiteral("进价："), &read), message);
    // After a refusal, what read holds is not checked.
    if (!message.isEmpty())
        return;
    // A null expected value means an empty box under a non-required rule must empty the optional.
    QCOMPARE(read.has_value(), value.isValid());
    if (read)
        QCOMPARE(*read, value.toDouble());
}

void TestFormat::dates()
{
    // Single-digit month, day, hour, minute and second make the zero padding visible in every text
    // form.
    const QDateTime moment(QDate(2009, 4, 3), QTime(8, 5, 9));
    QCOMPARE(fmt::dateText(moment.date()), QStringLiteral("2009-04-03"));
    QCOMPARE(fmt::timeText(moment.time()), QStringLiteral("08:05:09"));
    QCOMPARE(fmt::dateTimeText(moment), QStringLiteral("2009-04-03 08:05:09"));
    QCOMPARE(fmt::dateKey(moment.date()), QStringLiteral("20090403"));
    // parseDate takes unpadded parts, slashes and surrounding blanks. It refuses an impossible day
    // such as 30 February and day-first order.
    QCOMPARE(fmt::parseDate(QStringLiteral("2009-4-3")), QDate(2009, 4, 3));
    QCOMPARE(fmt::parseDate(QStringLiteral(" 2009/04/13 ")), QDate(2009, 4, 13));
    QVERIFY(!fmt::parseDate(QStringLiteral("2009-02-30")).isValid());
    QVERIFY(!fmt::parseDate(QStringLiteral("13/04/2009")).isValid());
    // Zero-filled texts compare in calendar order.
    QVERIFY(fmt::dateText(QDate(2009, 9, 30)) < fmt::dateText(QDate(2009, 10, 1)));
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
