/*
 * Spells an amount in financial capitals. The amount is rounded to fen and split into yuan and
 * fen. The yuan are cut into four groups of four digits; groupText writes each group, and the loop
 * joins them with 万/亿/万/圆. The fraction then adds 角 and 分, or 整 when it is empty.
 */
#include "data/capitals.h"

#include "data/error.h"
#include "data/format.h"

#include <QStringList>

#include <cmath>

namespace mz {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kPlaces = QStringLiteral("仟佰拾"); // thousands, hundreds, tens
// Four groups of four digits hold at most 9999999999999999 yuan, just under this limit.
constexpr double kLimit = 1e16;

QChar digit(int d) { return kDigits.at(d); }

// leadsWithZero tells the caller to write a 零 before this group when a higher group was already
// written.
struct GroupText {
    QString text;
    bool leadsWithZero = false;
};

// Four digits, thousands first: runs of zeros inside the group give one
// 零, trailing zeros none.
GroupText groupText(int group)
{
    GroupText g;
    // For example, 1005 gives {1, 0, 0, 5}: 壹仟, then the pending zero becomes 零, then 伍, giving
    // 壹仟零伍. For 50, the leading zeros are dropped and the trailing one is never written, giving
    // 伍拾.
    const int digits[4] = {group / 1000, group / 100 % 10, group / 10 % 10, group % 10};
    g.leadsWithZero = digits[0] == 0;
    bool seenNonZero = false;
    bool pendingZero = false;
    for (int i = 0; i < 4; ++i) {
        if (digits[i] == 0) {
            if (seenNonZero)
                pendingZero = true;
            continue;
        }
        if (pendingZero)
            g.text += digit(0);
        pendingZero = false;
        seenNonZero = true;
        g.text += digit(digits[i]);
        if (i < 3)
            g.text += kPlaces.at(i);
    }
    return g;
}

} // namespace

QString amountInCapitals(double amount)
{
    if (!std::isfinite(amount))
        throw Error(QStringLiteral("金额不是有效的数字"));
    const double rounded = fmt::round(amount, 2);
    if (std::fabs(rounded) >= kLimit)
        throw Error(QStringLiteral("金额太大，无法转换为大写（须小于一亿亿元）"));

    const double size = std::fabs(rounded);
    long long whole = static_cast<long long>(size);
    // The fen come from what remains after the whole yuan: 12.34 gives whole 12 and fen 34.
    const int fen = int(std::llround((size - double(whole)) * 100.0));
    if (whole == 0 && fen == 0)
        return QStringLiteral("零圆整");
    const QString sign = rounded < 0 ? QStringLiteral("负") : QString();

    // G0 (10^12..10^15) .. G3 (units..thousands)
    int groups[4] = {0, 0, 0, 0};
    for (int k = 3; k >= 0 && whole > 0; --k) {
        groups[k] = int(whole % 10000);
        whole /= 10000;
    }
    static const QString names[4] = {QStringLiteral("万"), QStringLiteral("亿"),
                                     QStringLiteral("万"), QStringLiteral("圆")};

    QString result;
    bool written = false;
    for (int k = 0; k < 4; ++k) {
        if (groups[k] != 0) {
            const GroupText g = groupText(groups[k]);
            // 10005 gives groups {0, 0, 1, 5}. The units group 伍 leads with zero, so the result is
            // 壹万零伍圆整.
            if (written && g.leadsWithZero)
                result += digit(0);
            result += g.text + names[k];
            written = true;
        } else if (written && (k == 1 || k == 3)) {
            result += names[k];
        }
    }

    const int tenths = fen / 10;
    const int hundredths = fen % 10;
    QString fraction;
    bool fractionLeadsWithZero = false;
    const QString hundredthsText =
        hundredths > 0 ? QString(digit(hundredths)) + QStringLiteral("分") : QString();
    if (tenths > 0) {
        // With 角 and no 分 the text ends with 整: 1.5 gives 壹圆伍角整.
        fraction = QString(digit(tenths)) + QStringLiteral("角")
            + (hundredths > 0 ? hundredthsText : QStringLiteral("整"));
    } else if (hundredths > 0) {
        fraction = hundredthsText;
        // Fen alone after yuan need a 零: 1.05 gives 壹圆零伍分. With no yuan written, 0.05 gives only
        // 伍分.
        fractionLeadsWithZero = true;
    }

    if (fraction.isEmpty()) {
        result += QStringLiteral("整");
    } else {
        if (written && fractionLeadsWithZero)
            result += digit(0);
        result += fraction;
    }
    return sign + result;
}

} // namespace mz
