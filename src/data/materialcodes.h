#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mz::materialcodes {

// A material code (goods.编号) names one material: every stock change and
// every document line finds its material by it. A unique index keeps codes
// single, comparing them as the column does (without regard to ASCII
// letter case); the empty code, which names nothing, is left out of it.
//
// A database kept before the index may hold a code twice. It still opens:
// the index waits, the material screen lists the repeated codes and asks
// the shop to change them, and the next start makes the index once none
// repeats.

// True when the unique index is there.
bool indexed();

// At start, after the schema's steps: makes the unique index when it is
// missing and no code repeats. Gives whether the index is there
// afterwards. A failure to make it (another copy made it or stored a
// repeated code at that moment, a database user without the right to
// create indexes) is written to the log, and the program goes on: the
// next start tries again.
bool makeUnique();

// A code that more than one material has, with their names in the order
// they were added.
struct Repeated {
    QString code;
    QStringList names;
};
// Every repeated code, in code order (none while the index is there).
QList<Repeated> repeated();

// The name of a material other than row `exceptRowId` (0: any) whose code
// is `code` as codes compare; none for the empty code or when no other
// material has it.
std::optional<QString> holder(const QString &code, qint64 exceptRowId);

} // namespace mz::materialcodes
