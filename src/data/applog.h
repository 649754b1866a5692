#pragma once

#include <QString>

namespace mz::applog {

// The program's log: what went wrong in the words of the database, the
// driver or the system, for whoever looks after the shop's computers. The
// user reads our own messages; the original texts go here.
//
// The file is mozhou.log in the user's data folder (~/.local/share/mozhou/),
// or where the environment variable MZ_LOG names. Each line carries the date
// and time and the process id. When it grows past a few megabytes it is
// moved aside to mozhou.log.1 (replacing the older one) and begun again.
// Writing never throws and never shows anything: a log that cannot be
// written is silently skipped.
void write(const QString &text);

// Where the log is written.
QString path();

} // namespace mz::applog
