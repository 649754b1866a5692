#pragma once

#include <QString>
#include <QStringList>

// The workstation ids this user's copies of the program have made, kept in
// the user's settings (organisation and application "mozhou", on Linux
// ~/.config/mozhou/mozhou.conf): one key per id in the group
// "workstations", its value the moment it was made. Each id is a key of
// its own so that two copies adding one at the same moment both keep
// theirs (the settings merge what each process changed).
namespace mz::workstation {

// The saved ids, oldest first.
QStringList savedIds();

// Makes a new id, 128 random bits from the system's generator written as
// 26 letters and digits (Crockford's base 32, lower case: no i, l, o or u,
// so it reads back without doubt), and saves it. When the settings cannot
// be written the id still serves this run, and the log says so.
QString makeId();

// True for a text of the form makeId() gives.
bool isId(const QString &text);

} // namespace mz::workstation
