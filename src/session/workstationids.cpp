/*
 * Keeps the list of workstation ids in the user's settings and makes new ones. randomId draws 128
 * bits and spells them as 26 characters of kAlphabet. makeId stores each new id as a key of its
 * own, with its UTC creation time as the value. savedIds reads those keys back in order of that
 * time, and isId filters out any key that is not of that form.
 */
#include "session/workstationids.h"

#include "data/applog.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace mz::workstation {

namespace {

constexpr char kAlphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";
// 26 characters of 5 bits give 130 bit positions; positions 128 and 129 read as zero, so the last
// character's value is always a multiple of four.
constexpr int kLength = 26; // ceil(128 / 5)
const QString kGroup = QStringLiteral("workstations");

QSettings settings() { return QSettings(QStringLiteral("mozhou"), QStringLiteral("mozhou")); }

QString randomId()
{
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    QString text;
    text.reserve(kLength);
    // Five bits a character, from the high end of the 128; the last
    // character carries the remaining three.
    for (int i = 0; i < kLength; ++i) {
        const int at = i * 5;
        unsigned value = 0;
        for (int b = 0; b < 5; ++b) {
            const int bit = at + b;
            value <<= 1;
            if (bit < 128)
                value |= unsigned((bits[bit / 64] >> (63 - bit % 64)) & 1U);
        }
        text += QLatin1Char(kAlphabet[value]);
    }
    return text;
}

} // namespace

bool isId(const QString &text)
{
    if (text.size() != kLength)
        return false;
    const QLatin1String alphabet(kAlphabet);
    return std::all_of(text.cbegin(), text.cend(), [&](QChar c) { return alphabet.contains(c); });
}

QStringList savedIds()
{
    QSettings s = settings();
    s.beginGroup(kGroup);
    QList<std::pair<QString, QString>> made; // when, id
    for (const QString &key : s.childKeys()) {
        // A key edited by hand into something else is no id of ours.
        if (isId(key))
            made.append({s.value(key).toString(), key});
    }
    // The values are ISO times in UTC with milliseconds, so sorting the text sorts by age; ids
    // made in the same millisecond fall back to the id's order.
    std::sort(made.begin(), made.end());
    QStringList ids;
    for (const auto &m : made)
        ids << m.second;
    return ids;
}

QString makeId()
{
    const QString id = randomId();
    QSettings s = settings();
    s.beginGroup(kGroup);
    s.setValue(id, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    s.sync();
    // The status is read after sync(), so a failed write is logged now and not at some later
    // flush.
    if (s.status() != QSettings::NoError) {
        applog::write(QStringLiteral("无法把新的工作站标识 %1 写入设置文件 %2：这次运行照常使用它，"
                                     "但下次启动时找不到它，它名下未过账的行将留在数据库里。")
                          .arg(id, s.fileName()));
    }
    return id;
}

} // namespace mz::workstation
